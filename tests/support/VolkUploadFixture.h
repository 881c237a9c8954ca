#pragma once

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DriverFolder.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "platform/os/CodePage.h"
#include "platform/os/Screen.h"
#include "support/RegSandbox.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"
#include "ui/TimeoutDialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace test {

// A declaration upload with the real VolkLink plug-in, talking over a pseudo-terminal to the
// emulated Volkslogger: the pilot's settings, the one port the recorder is on, and the edited
// task "EditTask" Buochs - Brienz - Gurnigel - Buochs. Needs ZEL_VOLKLINK (the plug-in's path).
class VolkUploadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        ASSERT_TRUE(m_device.Ok());
        m_settings.loger.pilot.Add(L"Jane Doe");
        m_settings.loger.regNum.Add(L"D-1234");
        m_settings.loger.cid.Add(L"JD");
        m_settings.system.polar.name = L"ASW 24";
        m_settings.hardware.devDefDevice = L"Volkslogger";
        m_settings.hardware.autoCloseUpload = false;
        // The automatic search covers the one port the recorder is on.
        m_settings.ports.Add(plat::AnsiToWide(m_device.Path()));

        for (const wchar_t* c : {L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                                 L"C4644000N00727600EGurnigel", L"C4658450N00823950EBuochs"}) {
            m_task.AddPoint(false)->ParseIgcC(c);
        }
        m_task.takeoff.ParseIgcC(L"C4658450N00823950EBuochs");
        m_task.Recalculate();
        m_folder.Add("VolkLink.so", "", ZEL_VOLKLINK);
        m_list.Scan(m_folder.WidePath());
    }
    void TearDown() override {
        CDevDriver::SetDriverFolder(std::wstring());
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::RegSandbox m_registry;
    test::VolkEmulator m_recorder;
    test::PtyDevice m_device{m_recorder};
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CDevDriverList m_list;
    ScopedGlobal m_globalList{m_list};
    test::DriverFolder m_folder;
    CTask m_task{L"EditTask"};
    ScopedGlobal m_globalTask{m_task};
};

} // namespace test
