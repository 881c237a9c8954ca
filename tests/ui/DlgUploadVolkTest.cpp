/*
 * Runs the Upload dialog modally against an emulated recorder, then reads back the database the
 * emulator holds. A polled condition waits inside the modal loop for a final status text, copies
 * what the dialog shows and posts IDOK to end it. The copies live in locals, because they are
 * compared only after DoModal has returned.
 */
#include "ui/DlgUpload.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "drivers/volklink/format/VolkDatabase.h"
#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DriverFolder.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskPoint.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/os/CodePage.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "support/Snapshot.h"
#include "support/VolkUploadFixture.h"
#include "support/emulators/PtyDevice.h"
#include "support/emulators/VolkEmulator.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>

// The Upload dialog offscreen with the real VolkLink plug-in, talking over a pseudo-terminal
// to the emulated Volkslogger: the pilot's declaration ends up in the recorder's database.

namespace {

using test::When;

class DlgUploadVolkTest : public test::VolkUploadFixture {};

TEST_F(DlgUploadVolkTest, TheDeclarationReachesTheRecorder) {
    ASSERT_EQ(m_list.GetCount(), 1);
    CDlgUpload dlg(&m_task, nullptr);
    dlg.SetStepMs(10);
    std::wstring status;
    std::wstring device;
    std::wstring serial;
    bool snapped = false;
    When(
        [&] {
            // Success and failure both end the wait, so a refused upload closes the dialog at once
            // and fails the status check below.
            const std::wstring s = dlg.GetItemText(CDlgUpload::kStatus);
            return s == L"Declaration uploaded." || s.starts_with(L"Declaration not");
        },
        [&] {
            status = dlg.GetItemText(CDlgUpload::kStatus);
            device = dlg.GetItemText(CDlgUpload::kDeviceName);
            serial = dlg.GetItemText(CDlgUpload::kSerialNumber);
            const QImage picture = dlg.Widget()->grab().toImage();
            snapped = test::WriteSnapshot(picture, "DlgUploadVolkslogger");
            // The full progress bar is the picture's colour.
            EXPECT_GT(test::ColouredPixels(picture, picture.rect()), 1000);
            // Posted, so this callback can return before the dialog acts on IDOK.
            dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
        });
    // A recorder that never answers must not keep the test waiting for ever.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout,
                     [&] { dlg.Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0); });
    // Two minutes. The guard posts the same IDOK, so DoModal's result cannot tell a hang from
    // success; the empty status and the false snapped do.
    guard.start(120000);
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_EQ(status, L"Declaration uploaded.");
    EXPECT_TRUE(snapped);
    EXPECT_EQ(device, L"Device: Volkslogger 2.3 Build (00042)");
    EXPECT_EQ(serial, L"Serial number: 0RS");
    EXPECT_EQ(dlg.GetProgress(), 100);

    CVolkDatabase db;
    // Asserted, since the checks below mean something only if unpacking succeeded.
    ASSERT_TRUE(UnpackVolkDatabase(m_recorder.Database(), db));
    const CVolkDeclaration& d = db.declaration;
    EXPECT_EQ(d.pilot, "JANE DOE");
    EXPECT_EQ(d.gliderType, "ASW 24");
    EXPECT_EQ(d.gliderId, "D-1234");
    EXPECT_EQ(d.competitionId, "JD");
    EXPECT_EQ(d.takeoff.point.name, "BUOCHS");
    EXPECT_EQ(d.start.point.name, "BUOCHS");
    // The size must hold before the two elements are indexed.
    ASSERT_EQ(d.turnpoints.size(), 2u);
    EXPECT_EQ(d.turnpoints[0].point.name, "BRIENZ");
    EXPECT_EQ(d.turnpoints[1].point.name, "GURNIG");
    EXPECT_EQ(d.finish.point.name, "BUOCHS");
    // The whole declaration takes a single write; a repeated one would give 2.
    EXPECT_EQ(m_recorder.Writes(), 1);
}

} // namespace
