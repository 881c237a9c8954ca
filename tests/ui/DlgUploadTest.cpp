// ctest-labels: threads
#include "ui/DlgUpload.h"

#include "navdata/task/Task.h"
#include "platform/gui/dialog/ComboBox.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"
#include "support/UploadDialogFixture.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>

// The Upload dialog offscreen, with the scripted driver plug-in behind it: the declaration goes
// through the request thread into the plug-in, whose log shows what arrived.

namespace {

using test::Count;

// The script that the plug-in runs by. In the info line the backslashes are doubled, so the file
// contains the characters \r\n as text and the entry stays on one line. Its dev and sn values are
// what the dialog shows as device and serial number.
constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps,19200bps\n"
                             "intf=AUTO,COMx\ndefintf=COM3:\ndefparam=9600bps\n"
                             "info=dev=Colibri\\r\\nsn=C123\\r\\n\n";

using test::When;

class DlgUploadTest : public test::UploadDialogFixture {
protected:
    // These values come back in the plug-in's log: the registration number, competition ID and
    // glider type in the declaration's header, the ports as the autointf list. The recorder's name
    // is in small letters on purpose, as the driver must be found in any case.
    void SetUp() override {
        SetUpUpload(L"script recorder");
        m_settings.loger.regNum.Add(L"D-1234");
        m_settings.loger.cid.Add(L"JD");
        m_settings.system.polar.name = L"ASW 24";
        m_settings.ports.Add(L"COM1:");
        m_settings.ports.Add(L"COM2:");
        SetTask({L"C4658450N00823950EBuochs", L"C4644700N00802633EBrienz",
                 L"C4644000N00727600EGurnigel", L"C4658450N00823950EBuochs"});
    }

    // The plug-in has to be in the folder before the scan, which fills the list the dialog offers.
    // The script lines given here are appended to the common ones.
    void AddRecorder(const std::string& script) {
        m_folder.Add("RecLink.so", std::string(kRecorder) + script);
        m_list.Scan(m_folder.WidePath());
    }
    std::string Log() const { return m_folder.Log("RecLink.so"); }
};

TEST_F(DlgUploadTest, UploadsTheTasksDeclarationShowingItsProgress) {
    AddRecorder("decl.steps=4\ndecl.stepms=100\n");
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    bool snapped = false;
    // Stays at -1 if the upload is never caught halfway, which then fails the check for at least
    // 50.
    int midway = -1;
    std::wstring device;
    std::wstring serial;
    // The upper bound leaves out the finished state, so the picture and the labels come from an
    // upload still under way. The scripted steps with their pauses give time to see it.
    When([&] { return dlg.GetProgress() >= 50 && dlg.GetProgress() < 100; },
         [&] {
             midway = dlg.GetProgress();
             device = dlg.GetItemText(CDlgUpload::kDeviceName);
             serial = dlg.GetItemText(CDlgUpload::kSerialNumber);
             snapped = test::WriteSnapshot(dlg.Widget()->grab().toImage(), "DlgUploadProgress");
         });
    When([&] { return dlg.GetItemText(CDlgUpload::kStatus) == L"Declaration uploaded."; },
         [&] {
             EXPECT_EQ(dlg.GetProgress(), 100);
             test::WriteSnapshot(dlg.Widget()->grab().toImage(), "DlgUploadDone");
             // The check box is clear: the dialog stays until the pilot closes it.
             dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
         });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_TRUE(snapped);
    EXPECT_GE(midway, 50);
    EXPECT_EQ(device, L"Device: Colibri");
    EXPECT_EQ(serial, L"Serial number: C123");

    const std::string log = Log();
    // Interface and parameter are the driver's own defaults, COM3: and 9600bps, as the test chose
    // nothing else; autointf joins the two configured ports with a comma.
    EXPECT_NE(log.find("DevOpen intf=COM3:;param=9600bps;autointf=COM1:,COM2:\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("DevWriteDecl HPPLTPILOT:Jane Doe\\r\\nHPGTYGLIDERTYPE:ASW 24\\r\\n"
                       "HPGIDGLIDERID:D-1234\\r\\nHPCIDCOMPETITIONID:JD\\r\\n"),
              std::string::npos)
        << log;
    // The task's C records, its zones as "OZ" lines and its options as the "TSK" line.
    EXPECT_NE(log.find("C4644000N00727600EGurnigel\\r\\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\\r\\nOZ=0,"), std::string::npos) << log;
    EXPECT_NE(log.find("\\r\\nTSK,TaskTime="), std::string::npos) << log;
    // The H is the first letter of the declaration's first record, so this counts declarations
    // handed over and not other DevWriteDecl lines in the log.
    EXPECT_EQ(Count(log, "DevWriteDecl H"), 1);
    // Closing unloads the plug-in, which closes the device; the choice is kept.
    EXPECT_TRUE(log.ends_with("DevClose\n")) << log;
    // The setting started as "script recorder" and now has the spelling of the driver's desc
    // entry.
    EXPECT_EQ(m_settings.hardware.devDefDevice, L"Script Recorder");
}

TEST_F(DlgUploadTest, ARefusedDeclarationShowsItsFailureAndCode) {
    AddRecorder("decl.result=-19\n");
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    std::wstring status;
    // Waits for the beginning of the text alone, so a wrong code still closes the dialog and shows
    // up in the comparison instead of leaving the test waiting.
    When([&] { return dlg.GetItemText(CDlgUpload::kStatus).starts_with(L"Declaration not"); },
         [&] {
             status = dlg.GetItemText(CDlgUpload::kStatus);
             test::WriteSnapshot(dlg.Widget()->grab().toImage(), "DlgUploadRefused");
             dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
         });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(status, L"Declaration not uploaded (-19)");
    // Refused once, not retried.
    EXPECT_EQ(Count(Log(), "DevWriteDecl H"), 1);
}

TEST_F(DlgUploadTest, ClosesByItselfWhenAskedTo) {
    AddRecorder("");
    // Nothing in this test closes the dialog, so DoModal() returns only if the finished upload
    // does it.
    m_settings.hardware.autoCloseUpload = true;
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(Count(Log(), "DevWriteDecl H"), 1);
    EXPECT_TRUE(m_settings.hardware.autoCloseUpload);
}

TEST_F(DlgUploadTest, ClosingWhileTheRecorderKeepsItWaitingCancelsTheConnection) {
    AddRecorder("open.busy=1\n");
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    // Waits for the plug-in's own log line, so the dialog is closed while the open call is really
    // pending. The plug-in must then report the cancellation and receive no declaration.
    When([&] { return Count(Log(), "DevOpen waiting") == 1; },
         [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    const std::string log = Log();
    EXPECT_NE(log.find("DevOpen cancelled"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "DevWriteDecl"), 0);
}

TEST_F(DlgUploadTest, ATypedInterfaceThatWouldAddKeysIsRefused) {
    // With opening made to fail, no upload starts and the dialog remains usable for a second and
    // third attempt.
    AddRecorder("open.result=-10\n");
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    std::wstring status;
    When([&] { return Count(Log(), "DevOpen intf=COM3:") >= 1; },
         [&] {
             // The connection string separates its keys with semicolons, so this text would pass
             // as an interface plus a timeout key of its own. The log must therefore not contain
             // "timeout" anywhere.
             dlg.GetCombo(CDlgUpload::kInterface).SetWindowText(L"com4;timeout=1");
             dlg.Post(CDlgUpload::kMsgConnect, 1, 0);
             // Nested so that the steps follow one another: the good name is typed after the
             // refusal has appeared, and the dialog is closed after the plug-in has seen "com4:".
             When([&] { return dlg.GetItemText(CDlgUpload::kStatus) == L"Invalid interface"; },
                  [&] {
                      status = dlg.GetItemText(CDlgUpload::kStatus);
                      // A plain port name typed afterwards connects, with its colon.
                      dlg.GetCombo(CDlgUpload::kInterface).SetWindowText(L"com4");
                      dlg.Post(CDlgUpload::kMsgConnect, 1, 0);
                      When([&] { return Count(Log(), "DevOpen intf=com4:;") >= 1; },
                           [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
                  });
         });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(status, L"Invalid interface");
    const std::string log = Log();
    EXPECT_EQ(Count(log, "timeout"), 0) << log;
    EXPECT_NE(log.find("DevOpen intf=com4:;param=9600bps;autointf=COM1:,COM2:"), std::string::npos)
        << log;
}

TEST_F(DlgUploadTest, WithoutDriversTheCombosStayEmptyAndNothingConnects) {
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    // Starts at -1, so a sum of 0 proves that the lambda ran and read the combos. Its condition is
    // true from the start, since no driver means no event to wait for.
    int counts = -1;
    When([] { return true; },
         [&] {
             counts = dlg.GetCombo(CDlgUpload::kDevice).GetCount() +
                      dlg.GetCombo(CDlgUpload::kInterface).GetCount() +
                      dlg.GetCombo(CDlgUpload::kParam).GetCount();
             dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
         });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(counts, 0);
}

} // namespace
