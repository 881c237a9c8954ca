/*
 * Drives the go-to list from inside while RunGoto blocks: a queued callback finds the open dialog,
 * reads or changes its sort, then clicks Cancel so that RunGoto returns. Each test starts from the
 * pilot's sort -4 and reference course 0.25, and compares them with what stands after the list has
 * closed.
 */
#include "app/ProgramDialogs.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "support/DialogDriving.h"
#include "support/RegSandbox.h"
#include "ui/TimeoutDialog.h"
#include "ui/lists/WpListCtrl.h"
#include "ui/waypoints/DlgGoto.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

// The program's go-to list opened by a swipe: sorted by the swipe's course for that opening,
// while the pilot's own sort comes back afterwards unless the pilot chose another one there.

namespace {

using navtest::AddWaypoint;

class ProgramDialogsGoto : public ::testing::Test {
protected:
    void SetUp() override {
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        waypoints.AllocSlots(4);
        AddWaypoint(waypoints, L"Alpha", 47.0, 8.0);
        AddWaypoint(waypoints, L"Bravo", 47.1, 8.1);
        settings->dlgGoto.sort = kPilotSort;
        // Differs from the 1.5 the tests swipe with, so a course that is not put back shows up.
        CWpListCtrl::SetReferenceCourse(0.25);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // No event loop is left to carry out deferred deletions, so they are sent here, while the
        // fixture's containers still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A swipe's opening of the list; `inside` runs in it, then Cancel ends it.
    int Swipe(double course, const std::function<void(CDlgGoto&)>& inside) {
        // Has to be queued before RunGoto, which does not return until the dialog ends.
        test::Later([inside] {
            auto* dialog = dynamic_cast<CDlgGoto*>(CTimeoutDialog::TimedDialog());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no go-to list";
                return;
            }
            inside(*dialog);
            // Reached even if an ASSERT inside the callback returns early, since that leaves only
            // the callback; the list still closes.
            dialog->SoftKeyFor(plat::IDCANCEL)->click();
        });
        CTargetData chosen;
        return dialogs.RunGoto(nullptr, course, chosen);
    }

    static constexpr int kPilotSort = -4; // farthest first

    test::RegSandbox sandbox;
    navtest::ScriptedUser user;
    navtest::ScopedSettings settings;
    // Each container is declared before its ScopedGlobal: members are destroyed in reverse, so the
    // registration ends before the container it refers to.
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal waypointsGlobal{waypoints};
    CTargetContainer history{L"TargetContainer"};
    ScopedGlobal historyGlobal{history};
    CProgramDialogs dialogs;
};

TEST_F(ProgramDialogsGoto, TheSwipesCourseSortLastsOneOpening) {
    int keyInside = 0;
    double courseInside = 0.0;
    EXPECT_EQ(Swipe(1.5,
                    [&](CDlgGoto& dialog) {
                        // Both values are read while the list is open, as closing it puts the
                        // earlier ones back.
                        keyInside = dialog.List().GetSortKey();
                        courseInside = CWpListCtrl::GetReferenceCourse();
                    }),
              plat::IDCANCEL);
    EXPECT_EQ(keyInside, CWpListCtrl::kSortCourse);
    EXPECT_DOUBLE_EQ(courseInside, 1.5);
    EXPECT_EQ(settings->dlgGoto.sort, kPilotSort);
    EXPECT_DOUBLE_EQ(CWpListCtrl::GetReferenceCourse(), 0.25);
}

TEST_F(ProgramDialogsGoto, ASortThePilotChoseInTheOpeningIsKept) {
    EXPECT_EQ(Swipe(1.5, [](CDlgGoto& dialog) { dialog.List().SetSortKey(2); }), plat::IDCANCEL);
    // The sort set in the list replaces -4 even though the list was cancelled; the swipe's course
    // is still undone.
    EXPECT_EQ(settings->dlgGoto.sort, 2);
    EXPECT_DOUBLE_EQ(CWpListCtrl::GetReferenceCourse(), 0.25);
}

} // namespace
