// ctest-labels: threads
#include "ui/task/DlgTask.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DriverFolder.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "platform/os/CodePage.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "support/VolkUploadFixture.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

// The task dialog's Upload button with the real VolkLink plug-in, talking over a pseudo-terminal
// to the emulated Volkslogger: the edited task ends up as the recorder's declaration. The
// position comes from a serial reader on the same port, which must let go of it for the upload
// and have it back afterwards.

namespace {

// The upload dialog's line about the declaration.
std::wstring UploadStatus(QWidget* window) {
    return test::LabelStartingWith(window, L"Declaration");
}

using test::When;

// The program as the dialog sees it: the position comes from the serial reader.
class SerialReaderLinks : public AppLinks {
public:
    int ReaderKind() override { return CReaderThread::kModeSerial; }
};

class DlgTaskUploadTest : public test::VolkUploadFixture {};

TEST_F(DlgTaskUploadTest, UploadDeclaresTheEditedTaskWhileTheSerialReaderLetsGoOfThePort) {
    ASSERT_EQ(m_list.GetCount(), 1);
    SerialReaderLinks links;
    ScopedInstall<AppLinks> useLinks(links);
    // The reader's thread does not run: the test looks at its reader itself.
    ReaderServices services;
    const std::wstring port = plat::AnsiToWide(m_device.Path());
    services.settings = [port] {
        ReaderSettings s;
        s.reader = CReaderThread::kModeSerial;
        s.comParams = port + L":9600,N,8,1";
        return s;
    };
    CReaderThread readerThread(L"ReaderThread", 0, 3, services);
    ScopedGlobal globalReader(readerThread);
    ASSERT_TRUE(readerThread.SetMode(CReaderThread::kModeSerial, false));
    auto readerOpen = [&] {
        CBaseReader* reader = readerThread.LockReader();
        const bool open = reader != nullptr && reader->IsOpen();
        readerThread.UnlockReader();
        return open;
    };
    ASSERT_TRUE(readerOpen());

    CDlgTask dlg(nullptr);
    std::wstring status;
    bool openDuringUpload = true;
    bool childFlag = false;
    bool openAfter = false;
    test::Later([&] {
        dlg.Post(plat::WM_COMMAND, plat::MakeWParam(CDlgTask::kUploadId, 0), 0);
        When(
            [&] {
                const std::wstring s = UploadStatus(QApplication::activeModalWidget());
                return s == L"Declaration uploaded." || s.starts_with(L"Declaration not");
            },
            [&] {
                QWidget* upload = QApplication::activeModalWidget();
                status = UploadStatus(upload);
                openDuringUpload = readerOpen();
                childFlag = dlg.IsChildOpen();
                EXPECT_TRUE(test::Click(upload, QStringLiteral("Close")));
                When([&] { return QApplication::activeModalWidget() == dlg.Widget(); },
                     [&] {
                         openAfter = readerOpen();
                         dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
                     });
            });
    });
    // A recorder that never answers must not keep the test waiting for ever.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal != dlg.Widget()) {
            modal->close();
        }
        dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
    });
    guard.start(120000);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(status, L"Declaration uploaded.");
    EXPECT_FALSE(openDuringUpload);
    EXPECT_TRUE(childFlag);
    EXPECT_TRUE(openAfter);

    CVolkDatabase db;
    ASSERT_TRUE(UnpackVolkDatabase(m_recorder.Database(), db));
    const CVolkDeclaration& d = db.declaration;
    EXPECT_EQ(d.pilot, "JANE DOE");
    EXPECT_EQ(d.gliderId, "D-1234");
    EXPECT_EQ(d.takeoff.point.name, "BUOCHS");
    EXPECT_EQ(d.start.point.name, "BUOCHS");
    ASSERT_EQ(d.turnpoints.size(), 2u);
    EXPECT_EQ(d.turnpoints[0].point.name, "BRIENZ");
    EXPECT_EQ(d.turnpoints[1].point.name, "GURNIG");
    EXPECT_EQ(d.finish.point.name, "BUOCHS");
    EXPECT_EQ(m_recorder.Writes(), 1);
}

} // namespace
