#pragma once

#include "platform/os/CodePage.h"
#include "support/UploadDialogFixture.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

namespace test {

// A declaration upload with the real VolkLink plug-in, talking over a pseudo-terminal to the
// emulated Volkslogger: the pilot's settings, the one port the recorder is on, and the edited
// task "EditTask" Buochs - Brienz - Gurnigel - Buochs. Needs ZEL_VOLKLINK (the plug-in's path).
class VolkUploadFixture : public UploadDialogFixture {
protected:
    void SetUp() override {
        SetUpUpload(L"Volkslogger");
        ASSERT_TRUE(m_device.Ok());
        m_settings.loger.regNum.Add(L"D-1234");
        m_settings.loger.cid.Add(L"JD");
        m_settings.system.polar.name = L"ASW 24";
        // The automatic search covers the one port the recorder is on.
        m_settings.ports.Add(plat::AnsiToWide(m_device.Path()));

        SetTask({L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                 L"C4644000N00727600EGurnigel", L"C4658450N00823950EBuochs"});
        m_task.takeoff.ParseIgcC(L"C4658450N00823950EBuochs");
        m_task.Recalculate();
        m_folder.Add("VolkLink.so", "", ZEL_VOLKLINK);
        m_list.Scan(m_folder.WidePath());
    }

    test::VolkEmulator m_recorder;
    test::PtyDevice m_device{m_recorder};
    ScopedGlobal m_globalTask{m_task};
};

} // namespace test
