/*
 * Runs the stored task dialog modally over a container of three routes and checks what OK, Cancel
 * and Delete do to the choice and to the container. SetUp fills the container, which is registered
 * as a global. Run queues a test's steps before the modal loop starts, and the steps then drive
 * the dialog by taps, soft keys and commands. Results are read after the loop ends, while
 * deletions are checked inside it, since they reach the container at once. Answers to the message
 * box must be queued before the command that asks.
 */
#include "ui/task/DlgTaskCopy.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The stored task list offscreen over a real route container.

namespace {

using D = CDlgTaskCopy;

// Positions in a route are kept in radians; Add writes them in degrees times this factor.
constexpr double kDeg = kRadiansPerDegree;

class DlgTaskCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        m_routes.Reset();
        Add(L"Triangle", {L"Home", L"Alpnach", L"Brienz", L"Gurnigel", L"Home"});
        Add(L"Out and return", {L"Home", L"Grimsel", L"Home"});
        // A route without a name must get a row like the others.
        Add(L"", {L"Home", L"Pilatus", L"Titlis", L"Home"});
        // Cleared after the routes are added, so that the flag tells only of what the dialog does.
        m_routes.SetModified(false);
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        // Qt holds back widgets marked for later deletion until the event loop runs; sending those
        // events here ends them with their own test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CRte* Add(const wchar_t* name, const std::vector<const wchar_t*>& points) {
        CRte* route = m_routes.AddNew();
        route->SetName(name);
        // The count comes first, because the points are then filled in by index.
        route->SetCount(static_cast<int>(points.size()));
        for (int i = 0; i < static_cast<int>(points.size()); ++i) {
            CWp* point = route->NewOwnPoint(i);
            point->name.Assign(points[static_cast<std::size_t>(i)]);
            // The position follows the index and not the name: the first Home of the triangle lies
            // at 46.80, 8.00 and the last at 46.93, 8.00.
            point->lat = (46.8 + 0.13 * (i % 3)) * kDeg;
            point->lon = (8.0 + 0.21 * (i % 4)) * kDeg;
        }
        return route;
    }
    // Names in container order, so a comparison covers the order as well as the content.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < m_routes.GetCount(); ++i) {
            names.push_back(m_routes.GetAt(i)->name);
        }
        return names;
    }
    static int Run(D& dlg, const std::function<void()>& steps) {
        // DoModal blocks until the dialog closes, so the steps must be queued first. The captured
        // references stay valid because this function is still waiting in DoModal when they run.
        test::Later([&] {
            (void)QTest::qWaitForWindowActive(dlg.Widget(), 10000);
            steps();
            // The steps may have closed the dialog already. One left open is cancelled, or DoModal
            // would not return.
            if (dlg.IsCreated() && dlg.Widget()->isVisible()) {
                dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
            }
        });
        return dlg.DoModal();
    }
    static void Command(D& dlg, int id) {
        dlg.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(id), 0), 0);
    }
    static void Tap(D& dlg, int row) {
        ScreenRect r;
        // The row needs a rectangle to be tapped; on failure only Tap is left and the caller's
        // steps go on.
        ASSERT_TRUE(dlg.List().GetItemRect(row, r));
        QTest::mouseClick(dlg.List().Widget(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }

    // Each registration is declared after its object, so it is destroyed first and no global
    // outlasts what it points to.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_globalSettings{m_settings};
    CRteContainer m_routes;
    ScopedGlobal m_globalRoutes{m_routes};
    plat::ScriptedMessageBoxService m_boxes;
    plat::ScopedMessageBoxService m_useBoxes{m_boxes};
};

TEST_F(DlgTaskCopyTest, OkChoosesTheSelectedStoredTask) {
    D dlg(nullptr);
    EXPECT_EQ(dlg.GetSelectedTask(), nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.List().GetItemCount(), 3);
        EXPECT_EQ(dlg.List().GetSelectedRoute(), m_routes.GetAt(0)); // the first to start with
        Tap(dlg, 1);
        dlg.SoftKeyFor(plat::IDOK)->click();
    });
    EXPECT_EQ(result, plat::IDOK);
    // The very route of the container is handed out, not a copy. Rows follow the container's
    // order, so row 1 is route 1.
    EXPECT_EQ(dlg.GetSelectedTask(), m_routes.GetAt(1));
}

TEST_F(DlgTaskCopyTest, OkWithoutASelectionChoosesNothing) {
    // Two ways to have no selection: a filled list with its selection taken away, and an empty
    // container.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        if (empty) {
            m_routes.RemoveAll();
        }
        D dlg(nullptr);
        const int result = Run(dlg, [&] {
            dlg.List().SetSelectionMark(-1);
            // Item -1 addresses all rows of a list view, and state 0 under this mask clears their
            // selection. The mark above is separate and has to be cleared as well.
            dlg.List().SetItemState(-1, 0, LVIS_SELECTED);
            Command(dlg, plat::IDOK);
        });
        // OK closes the dialog even so; a caller must test the chosen task for null and not rely
        // on the result alone.
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(dlg.GetSelectedTask(), nullptr);
    }
}

TEST_F(DlgTaskCopyTest, DeleteAsksAndRemovesTheSelectedStoredTask) {
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        Tap(dlg, 1);
        // No: everything stays.
        m_boxes.QueueAnswer(plat::IDNO);
        Command(dlg, D::kDeleteCommand);
        ASSERT_EQ(m_boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(m_boxes.ShownBoxes()[0].text, L"Are you sure?");
        // Only these bits are compared, so the box may carry further flags.
        EXPECT_EQ(m_boxes.ShownBoxes()[0].type & (plat::MB_YESNO | plat::MB_ICONQUESTION),
                  plat::MB_YESNO | plat::MB_ICONQUESTION);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Triangle", L"Out and return", L""}));
        EXPECT_FALSE(m_routes.IsModified());
        // The list was built anew: the first is selected again.
        EXPECT_EQ(dlg.List().GetSelectedRoute(), m_routes.GetAt(0));
        // Yes: the selected one goes and the list is built anew.
        Tap(dlg, 1);
        // The list was rebuilt after the No, so the tap above was needed to select row 1 again.
        m_boxes.QueueAnswer(plat::IDYES);
        Command(dlg, D::kDeleteCommand);
        EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Triangle", L""}));
        EXPECT_TRUE(m_routes.IsModified());
        EXPECT_EQ(dlg.List().GetItemCount(), 2);
        EXPECT_EQ(dlg.List().GetSelectedRoute(), m_routes.GetAt(0));
        // Nothing selected: no question, the list is only refreshed.
        m_boxes.Clear();
        // Clearing the mark is enough to make Delete find nothing selected.
        dlg.List().SetSelectionMark(-1);
        Command(dlg, D::kDeleteCommand);
        EXPECT_TRUE(m_boxes.ShownBoxes().empty());
        EXPECT_EQ(Names().size(), 2u);
        Command(dlg, plat::IDCANCEL);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_EQ(dlg.GetSelectedTask(), nullptr);
}

TEST_F(DlgTaskCopyTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is made, so that it is laid out for that screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            EXPECT_NE(dlg.SoftKeyFor(D::kDeleteCommand), nullptr);
            EXPECT_TRUE(
                test::WriteSnapshot(test::Picture(dlg.Widget()),
                                    "DlgTaskCopy_" + std::to_string(w) + "x" + std::to_string(h)));
        });
    }
}

} // namespace
