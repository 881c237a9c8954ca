/*
 * Drives the route list and the task list through mouse events and direct calls, and checks their
 * rows, selection, drag and drop and painted pixels against the data behind them. The fixture
 * publishes settings, routes and a task as globals, so a test first fills the routes or the task,
 * then constructs a list and then opens it inside the host dialog. Notifications travel from the
 * list to that dialog, whose answer to a drag start sets the source row of a reordering. Edits
 * made after opening are checked by reading the list's getters again.
 */
#include "ui/lists/RteListCtrl.h"
#include "ui/lists/TskListCtrl.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// The route and task lists in a dialog of their own, over real routes and a real task.

namespace {

// The template and the SubclassDlgItem call share this id; they must agree, because the list
// attaches to the control found under it.
constexpr int kListId = 1061;
constexpr int kTemplateId = 9461;
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::ListView, kListId, 0, nullptr, plat::DlgRect(2, 2, 156, 141), 0},
};
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0, L"Lists", 160, 167, kControls};

constexpr double kDeg = kRadiansPerDegree;

// The dialog that owns the list: it starts a reordering drag when the list asks, as the task
// dialog does.
class Host : public plat::Dialog {
public:
    Host() : plat::Dialog(kTemplateId, nullptr) { SetFullScreen(false); }
    // Destroy is called here and not left to the base destructor, since by then virtual calls no
    // longer reach this class's OnMessage.
    ~Host() override { Destroy(); }
    // Not owned. It stays null until Open sets it, and until then notifications go to the base
    // class.
    CZelListCtrl* list = nullptr;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        // Once a list is set, this branch answers every WM_NOTIFY with 0, including those that are
        // no drag start. The lParam is read as a ListNotify, so nothing else may send this dialog
        // a WM_NOTIFY with another structure behind it.
        if (msg == plat::WM_NOTIFY && list != nullptr) {
            const auto& note = *reinterpret_cast<const ListNotify*>(lParam);
            if (note.code == LVN_BEGINDRAG) {
                // The row the drag began on becomes the source; the dragging test checks for it
                // before it releases the button.
                list->SetDragSource(note.item);
            }
            return 0;
        }
        return plat::Dialog::OnMessage(msg, wParam, lParam);
    }
};

// The list with its drop handling in reach.
class MovableTskList : public CTskListCtrl {
public:
    using CTskListCtrl::OnItemMoved;
};

// Positions are written in degrees here; the helpers multiply by kDeg because the waypoints and
// task points hold radians.
struct Place {
    const wchar_t* name;
    double latDeg;
    double lonDeg;
};

class ListTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        // The Host member was constructed with just the template's id before SetUp runs, so the
        // template has to be registered here, ahead of the CreateModeless in Open.
        plat::RegisterDialogTemplate(kTemplate);
        routes.Reset();
        settings.flightProps.mc = 2.0;
        // UpdatePolar follows the change of mc, as it does again in the test that sets mc to 0;
        // the time figures are worked out from the polar as well as from mc.
        settings.UpdatePolar();
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        // Objects handed to deleteLater wait for an event loop, and none runs between tests, so
        // their deletion is forced here and no widget lingers into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void Open(CZelListCtrl& list) {
        ASSERT_TRUE(host.CreateModeless());
        host.list = &list;
        // The dialog must exist first, since the list takes over a control that the template
        // created. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(list.SubclassDlgItem(kListId, host, CZelListCtrl::kSingleSel));
    }
    CRte* AddRoute(const wchar_t* name, const std::vector<Place>& places) {
        CRte* route = routes.AddNew();
        route->SetName(name);
        // The count is set before the loop because NewOwnPoint(i) fills a slot by index. An empty
        // list of places gives a route with no points, which one of the row text cases uses.
        route->SetCount(static_cast<int>(places.size()));
        for (int i = 0; i < static_cast<int>(places.size()); ++i) {
            CWp* point = route->NewOwnPoint(i);
            point->name.Assign(places[static_cast<std::size_t>(i)].name);
            point->lat = places[static_cast<std::size_t>(i)].latDeg * kDeg;
            point->lon = places[static_cast<std::size_t>(i)].lonDeg * kDeg;
        }
        return route;
    }
    void MakeTask(const std::vector<Place>& places) {
        task.Clear();
        for (const Place& p : places) {
            CTaskPoint* point = task.AddPoint(false);
            point->name = p.name;
            point->lat = p.latDeg * kDeg;
            point->lon = p.lonDeg * kDeg;
        }
        // Runs once after the last point, because leg and cumulative distances depend on the
        // neighbours' positions; the tests read legDist and cumDist straight afterwards.
        task.Recalculate();
    }
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < task.GetCount(); ++i) {
            names.push_back(task.GetPoint(i)->name);
        }
        return names;
    }
    // Gives the middle of a row in the list's own coordinates, ready for QTest. The row must have
    // a rectangle, otherwise the expectation fails and names the row.
    QPoint At(const CZelListCtrl& list, int row) const {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r)) << row;
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Declaration order matters: members are destroyed in reverse, so the host goes before the
    // data, and each ScopedGlobal goes before the object it refers to.
    CSettings settings{L"Settings"};
    ScopedGlobal useSettings{settings};
    CRteContainer routes;
    ScopedGlobal useRoutes{routes};
    CTask task{L"EditTask"};
    ScopedGlobal useTask{task};
    Host host;
};

const std::vector<Place> kTriangle = {{L"Home", 47.0, 8.0},
                                      {L"A", 47.5, 8.0},
                                      {L"B", 47.5, 8.7},
                                      {L"C", 47.1, 8.3},
                                      {L"Home", 47.0, 8.0}};

// ---- the route list ---------------------------------------------------------------------------

TEST_F(ListTest, RouteRowsShowTheTurnpointsBetweenTakeoffAndLanding) {
    struct Case {
        std::vector<Place> places;
        std::wstring points;
    };
    // The first and last points never appear, and an unnamed point leaves no separator behind:
    // Home, "", B, Home gives "B" and not "- B". Two points have nothing between them, and a route
    // without points gives an empty text too.
    const Case cases[] = {
        {kTriangle, L"A- B- C"},
        {{{L"Home", 47, 8}, {L"", 47.5, 8}, {L"", 47.5, 8.7}, {L"Home", 47, 8}}, L""},
        {{{L"Home", 47, 8}, {L"", 47.5, 8}, {L"B", 47.5, 8.7}, {L"Home", 47, 8}}, L"B"},
        {{{L"Home", 47, 8}, {L"Land", 47.5, 8}}, L""},
        {{}, L""},
    };
    for (const Case& c : cases) {
        CRte* route = AddRoute(L"R", c.places);
        EXPECT_EQ(CRteListCtrl::PointsText(*route), c.points);
    }
}

TEST_F(ListTest, RouteListFillsFromTheContainerAndSelectsTheFirst) {
    CRte* first = AddRoute(L"Triangle", kTriangle);
    CRte* second = AddRoute(L"", kTriangle);
    CRteListCtrl list;
    Open(list);
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetSelectionMark(), 0);
    EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetSelectedRoute(), first);
    QTest::mouseClick(list.Widget(), Qt::LeftButton, {}, At(list, 1));
    EXPECT_EQ(list.GetSelectedRoute(), second);
    // A route gone from under the list is no selection.
    routes.RemoveAt(1);
    // The list is not refilled after the removal, so the mark still stands on row 1 while the
    // container holds one route; the getter has to check the mark against the container.
    EXPECT_EQ(list.GetSelectedRoute(), nullptr);
    list.SetSelectionMark(-1);
    EXPECT_EQ(list.GetSelectedRoute(), nullptr);
}

// The points line sits right under the kind when the route has no name, a line lower when it
// has one: the third line is written on only for a named route.
TEST_F(ListTest, AnUnnamedRouteShowsItsPointsOnTheSecondLine) {
    AddRoute(L"Triangle", kTriangle);
    AddRoute(L"", kTriangle);
    CRteListCtrl list;
    Open(list);
    // A new state of 0 under this mask clears both bits. The selection that Open made would
    // otherwise change the colours the dark pixel count relies on.
    list.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED); // both rows on plain backgrounds
    const QImage picture = test::Picture(list.Widget());
    // With a row 48 pixels high, line is 16: the second line is searched from 16 to 32 and the
    // third from 34 to 46, measured from the row's top.
    const int line = list.GetItemHeight() / 3; // about: the third line starts below 2/3
    const auto darkIn = [&picture](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = 2; x < picture.width() - 30; ++x) {
                // A grey value under 80 counts as text ink, so a plain light background adds
                // nothing.
                n += qGray(picture.pixel(x, y)) < 80 ? 1 : 0;
            }
        }
        return n;
    };
    ScreenRect named;
    ScreenRect unnamed;
    ASSERT_TRUE(list.GetItemRect(0, named));
    ASSERT_TRUE(list.GetItemRect(1, unnamed));
    EXPECT_GT(darkIn(named.top + 2 * line + 2, named.bottom - 2), 0);
    EXPECT_EQ(darkIn(unnamed.top + 2 * line + 2, unnamed.bottom - 2), 0);
    EXPECT_GT(darkIn(unnamed.top + line, unnamed.top + 2 * line), 0);
}

// ---- the task list ----------------------------------------------------------------------------

TEST_F(ListTest, TaskRowsAreLabelledByRoleWithAnEmptyRowAfter) {
    MakeTask({{L"Home", 47, 8}, {L"A", 47.5, 8}, {L"B", 47.5, 8.7}, {L"Home", 47, 8}});
    CTskListCtrl list;
    Open(list);
    // Four points give five rows; the extra one at index 4 has an empty label and stands for no
    // point.
    ASSERT_EQ(list.GetItemCount(), 5);
    const wchar_t* labels[] = {L"Start: Home", L"1. A", L"2. B", L"Finish: Home", L""};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(list.GetRowTexts(row, false).label, labels[row]) << row;
    }
    EXPECT_EQ(list.GetSelectedPoint(), task.GetPoint(0)); // the pending leg of a new task
    list.SetItemState(4, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The item state and the selection mark are separate values, so both are set to imitate a real
    // selection.
    list.SetSelectionMark(4);
    EXPECT_EQ(list.GetSelectedPoint(), nullptr); // the row that appends
    // An area point is marked.
    task.GetPoint(2)->zone.aat = true;
    EXPECT_EQ(list.GetRowTexts(2, false).label, L"2. AAT-B");
    // The legs: nothing on the start's row, figures with units on the others.
    EXPECT_TRUE(list.GetRowTexts(0, false).leg.empty());
    const CTskListCtrl::RowTexts first = list.GetRowTexts(1, false);
    // A lies half a degree due north of Home, hence bearing 0 and 0.5 x 111.2 km = 55.6 km. On the
    // first leg the total equals the leg.
    EXPECT_EQ(first.bearing, L"0°");
    EXPECT_EQ(first.leg, L"55.6km");
    EXPECT_EQ(first.total, L"55.6km");
    EXPECT_EQ(list.GetRowTexts(2, false).total, FormatDistance(task.GetPoint(2)->cumDist, true));
}

TEST_F(ListTest, TheTimeToEachPointFollowsTheMacCreadySpeed) {
    MakeTask({{L"Home", 47, 8}, {L"A", 47.5, 8}, {L"Home", 47, 8}});
    CTskListCtrl list;
    Open(list);
    double speed = 0.0;
    // McSpeed returns the sink rate and writes the matching speed into its second argument, so
    // this call must come before speed is used.
    const double sink = settings.workingPolar.McSpeed(2.0, speed);
    // The average speed is the glide speed times mc / (mc + sink). With 30 m/s and a sink of 1 m/s
    // that would be 30 x 2 / 3 = 20 m/s, and the 111.2 km out and back would take about 5560 s,
    // shown as 01:32.
    const int seconds = static_cast<int>(task.GetPoint(2)->cumDist / (speed * 2.0 / (2.0 + sink)));
    EXPECT_EQ(list.GetRowTexts(2, false).time,
              StrPrintf(L" %02d:%02d", seconds / 3600, (seconds / 60) % 60));
    settings.flightProps.mc = 0.0;
    settings.UpdatePolar();
    // With mc at 0 the average speed of the formula above is 0 and no arrival time exists, so the
    // cells stay blank.
    EXPECT_EQ(list.GetRowTexts(2, false).time, L"");
    EXPECT_EQ(list.GetRowTexts(1, false).time, L"");
}

TEST_F(ListTest, DraggingTheFirstTurnpointOntoTheSecondSwapsThem) {
    MakeTask({{L"Home", 47, 8}, {L"A", 47.5, 8}, {L"B", 47.5, 8.7}, {L"Home", 47, 8}});
    // Taken before the drag, because the reordering puts another point at index 1 and recomputes
    // its leg.
    const double legToA = task.GetPoint(1)->legDist;
    CTskListCtrl list;
    Open(list);
    QTest::mousePress(list.Widget(), Qt::LeftButton, {}, At(list, 1));
    QTest::mouseMove(list.Widget(), At(list, 2));
    // The move has to cross into row 2 with the button down before the list reports a drag; this
    // confirms that the host answered before the drop is tried.
    ASSERT_EQ(list.GetDragSource(), 1);
    QTest::mouseRelease(list.Widget(), Qt::LeftButton, {}, At(list, 2));
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Home", L"B", L"A", L"Home"}));
    // The legs were computed anew: Home to B is longer than Home to A.
    EXPECT_GT(task.GetPoint(1)->legDist, legToA + 1000.0);
    EXPECT_EQ(list.GetRowTexts(1, false).label, L"1. B");
}

TEST_F(ListTest, MovesOutsideThePointsDoNothing) {
    MakeTask({{L"Home", 47, 8}, {L"A", 47.5, 8}, {L"B", 47.5, 8.7}, {L"Home", 47, 8}});
    MovableTskList list;
    Open(list);
    const std::vector<std::wstring> before = Names();
    // The empty last row is neither source nor target, and nothing beyond the rows either.
    const std::pair<int, int> moves[] = {{1, 4}, {4, 1}, {-1, 2}, {2, -5}, {1, 1000}, {2, 2}};
    for (const auto& [source, target] : moves) {
        // Called directly to reach index pairs that a mouse cannot produce, such as -1 or 1000.
        // With four points, 4 is the empty row, and 2 onto 2 is a move onto itself.
        list.OnItemMoved(source, target);
        EXPECT_EQ(Names(), before) << source << " -> " << target;
    }
    // Dropped on the empty row by stylus.
    QTest::mousePress(list.Widget(), Qt::LeftButton, {}, At(list, 1));
    QTest::mouseMove(list.Widget(), At(list, 4));
    QTest::mouseRelease(list.Widget(), Qt::LeftButton, {}, At(list, 4));
    EXPECT_EQ(Names(), before);
}

TEST_F(ListTest, TypedLettersShowInYellowUntilAnotherRowIsSelected) {
    MakeTask({{L"Home", 47, 8}, {L"Alpnach", 47.5, 8}, {L"Buochs", 47.5, 8.7}, {L"Home", 47, 8}});
    CTskListCtrl list;
    Open(list);
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetSelectionMark(1);
    list.SetTypedPrefix(L"AL");
    EXPECT_EQ(list.GetTypedPrefix(), L"AL");
    // The true argument asks for the texts of the focused row. The typed letters replace the start
    // of the name in the case they were typed, and the remainder is kept apart: "Alpnach" less two
    // letters leaves "pnach".
    const CTskListCtrl::RowTexts texts = list.GetRowTexts(1, true);
    EXPECT_EQ(texts.label, L"1. AL");
    EXPECT_EQ(texts.typedRest, L"pnach");
    EXPECT_EQ(list.GetRowTexts(1, false).label, L"1. Alpnach"); // only the focused row

    const auto yellowIn = [&list](int row) {
        const QImage picture = test::Picture(list.Widget());
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r));
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Counts exact yellow; blended edge pixels do not match, so at least some pixels
                // must be painted in the full colour.
                n += picture.pixel(x, y) == qRgb(255, 255, 0) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(yellowIn(1), 0);
    EXPECT_TRUE(test::WriteSnapshot(test::Picture(list.Widget()), "TskListCtrlTyped"));

    // A tap on another row ends the typing.
    QTest::mouseClick(list.Widget(), Qt::LeftButton, {}, At(list, 2));
    EXPECT_EQ(list.GetTypedPrefix(), L"");
    // The old row and the newly selected one are both checked, so the yellow may not move along
    // with the selection.
    EXPECT_EQ(yellowIn(1), 0);
    EXPECT_EQ(yellowIn(2), 0);
    // So does a selection the dialog makes.
    list.SetTypedPrefix(L"B");
    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(list.GetTypedPrefix(), L"");
}

TEST_F(ListTest, TheSelectionIsKeptWhenTheListGoesAndErasingCanBeHeld) {
    MakeTask({{L"Home", 47, 8}, {L"A", 47.5, 8}, {L"Home", 47, 8}});
    // Set before Open, because the list takes its first selection from the pending leg when it
    // fills.
    task.pendingLeg = 1;
    CTskListCtrl list;
    Open(list);
    EXPECT_EQ(list.GetSelectionMark(), 1);
    EXPECT_EQ(list.GetSelectedPoint(), task.GetPoint(1));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        // The DC lives in a block of its own so that it is finished with the image before the
        // pixel is read.
        plat::DC dc(image);
        list.SetNoErase(true);
        // The answer 1 tells the sender that erasing is dealt with, although nothing was painted.
        EXPECT_EQ(list.Send(plat::WM_ERASEBKGND, reinterpret_cast<plat::WParam>(&dc), 0), 1);
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0)); // not painted over
    QTest::mouseClick(list.Widget(), Qt::LeftButton, {}, At(list, 2));
    list.Destroy();
    // The window is gone by now, so the row must have been remembered while it was being
    // destroyed.
    EXPECT_EQ(list.GetLastSelection(), 2);
}

TEST_F(ListTest, SnapshotsAtBothScreenSizes) {
    AddRoute(L"Triangle", kTriangle);
    AddRoute(L"", {{L"Home", 47, 8}, {L"Pilatus", 46.98, 8.25}, {L"Home", 47, 8}});
    MakeTask(kTriangle);
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is created, so that the layout and fonts of the new
        // window can follow it.
        plat::Screen::SetSize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        {
            CRteListCtrl routeList;
            Open(routeList);
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(host.Widget()), "RteListCtrl_" + size));
            // The host is destroyed between the lists, since the next Open creates the same dialog
            // again and attaches to the same control id.
            host.Destroy();
        }
        {
            CTskListCtrl taskList;
            Open(taskList);
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(host.Widget()), "TskListCtrl_" + size));
            host.Destroy();
        }
    }
}

} // namespace
