/*
 * Exercises the waypoint list over a real container: sorting, header taps, search by typed
 * letters, reachability colours, stored column settings and live updates from a reader thread.
 * Tests add waypoints with ready-made navigation figures before they open the list, so the
 * expected orders come from the tables and not from a calculation. The reader tests also publish a
 * reader before opening, because the list registers with it for notices. Its notices pass through
 * the message queue, which the tests dispatch by hand, and the list then passes them on to the
 * host dialog. Destroying a list stores its settings, which later lists read.
 */
#include "ui/lists/WpListCtrl.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/Eventually.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <climits>
#include <cwchar>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The waypoint list in a dialog of its own (the go-to dialog's place for it), over a real
// waypoint container and real settings.

namespace {

constexpr int kListId = 1061;
constexpr int kTemplateId = 9471;
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::ListView, kListId, 0, nullptr, plat::DlgRect(2, 2, 156, 144), 0},
};
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0, L"Go to", 160, 167, kControls};

constexpr double kDeg = kRadiansPerDegree;
constexpr std::uint32_t kNewData = CReaderThread::kMsgNewData;

// The dialog around the list: counts the fixes the list passes on.
class Host : public plat::Dialog {
public:
    Host() : plat::Dialog(kTemplateId, nullptr) { SetFullScreen(false); }
    ~Host() override { Destroy(); }
    // Counts the notices that reach the dialog; together with the last lParam it shows that
    // several queued ones arrive as one.
    int forwarded = 0;
    plat::LParam lastLParam = 0;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == kNewData) {
            ++forwarded;
            lastLParam = lParam;
            return 0;
        }
        return plat::Dialog::OnMessage(msg, wParam, lParam);
    }
};

// The list with its search in reach.
class WpList : public CWpListCtrl {
public:
    using CWpListCtrl::FindItem;
};

// A waypoint with the figures the flight computer would have given it.
struct Point {
    const wchar_t* name;
    std::int32_t style;
    double dist;       // metres; unknown for none
    double bearingDeg; // unknown for none
    double arrAlt;
    double reqAlt;
    double arrAltMc0;
    double refDist;
};

// A short name for the unknown marker, to keep the tables readable.
constexpr double U = UnknownValue;

// Alpha and bravo are equally far; Charlie is exactly at the aircraft's height (arrival plus
// glide loss 0) and 16 degrees left of ahead; Delta's glide figures are unknown; Foxtrot's
// position is (no distance, no bearing).
const std::vector<Point> kPoints = {
    {L"Alpha", kWpStyleGliderSite, 5000, 10, 300, 200, 400, 3},
    {L"bravo", kWpStyleWaypoint, 5000, 350, 100, 150, 200, 1},
    {L"Charlie", kWpStyleMountainTop, 2000, 344, -50, 50, 10, 2},
    {L"Delta", kWpStyleVor, 8000, 180, U, U, U, 6},
    {L"echo", kWpStyleGrassAirfield, 12000, 5, 500, 300, 600, 5},
    {L"Foxtrot", kWpStyleOutlanding, U, U, U, U, U, 4},
};

class WpListTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        settings.flightProps.mc = 1.0;
        settings.UpdatePolar();
        waypoints.Reset();
        // The reference course is static and outlives any one list. One test leaves it at 200
        // degrees, so it is put back to north here for the sorts by bearing.
        CWpListCtrl::SetReferenceCourse(0.0);
    }
    void TearDown() override {
        host.Destroy();
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every waypoint gets the same position, so differences between rows come from the figures
    // passed in. These are set directly, without a fix or a calculation.
    CWp* Add(const Point& p) {
        CWp* wp = waypoints.AddNew();
        wp->name.Assign(p.name);
        wp->style = p.style;
        wp->lat = 47.0 * kDeg;
        wp->lon = 8.0 * kDeg;
        wp->elev = 500.0;
        wp->refDist = p.refDist;
        WpNavValues nav;
        nav.dist = p.dist;
        // An unknown bearing is passed on unscaled, so that it remains the marker and is not
        // turned into an ordinary number.
        nav.bearing = IsUnknown(p.bearingDeg) ? U : p.bearingDeg * kDeg;
        nav.arrAlt = p.arrAlt;
        nav.reqAlt = p.reqAlt;
        nav.arrAltMc0 = p.arrAltMc0;
        wp->SetNav(nav);
        return wp;
    }
    void AddAll() {
        for (const Point& p : kPoints) {
            Add(p);
        }
    }
    void Open(CWpListCtrl& list) {
        // A fresh dialog each time, as each run of the go-to dialog makes one.
        host.Destroy();
        ASSERT_TRUE(host.CreateModeless());
        ASSERT_TRUE(list.SubclassDlgItem(kListId, host, CZelListCtrl::kSingleSel));
    }
    // Reads the names in displayed order; a row without a waypoint appears as "?" and so fails a
    // comparison instead of crashing it.
    static std::vector<std::wstring> Rows(const CWpListCtrl& list) {
        std::vector<std::wstring> names;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const CWp* wp = list.GetRowWaypoint(row);
            names.emplace_back(wp != nullptr ? std::wstring(wp->name.View()) : L"?");
        }
        return names;
    }
    void TapTitle(CWpListCtrl& list, int column) {
        ScreenRect r;
        ASSERT_TRUE(list.GetHeaderItemRect(column, r));
        // Titles scrolled out of sight are brought back first, as the pilot would.
        if (r.left < 0 || r.right > list.RowArea().right) {
            // Scrolling by the title's left edge brings that edge to 0: at scroll 0, a title
            // starting at 130 asks for scroll 130. A negative edge scrolls back the same way. The
            // rectangle is then read again because the title has moved.
            list.SetScrollX(list.GetScrollX() + r.left);
            ASSERT_TRUE(list.GetHeaderItemRect(column, r));
        }
        QTest::mouseClick(list.Widget(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    }
    // Samples a pixel close to the row's top left corner, where no text is expected, and masks off
    // the alpha so that the result compares with plain RGB values.
    QRgb Background(CWpListCtrl& list, int row) {
        ScreenRect r;
        EXPECT_TRUE(list.GetItemRect(row, r));
        const QImage picture = test::Picture(list.Widget());
        return picture.pixel(r.left + 2, r.top + 3) & 0xFFFFFF;
    }

    CSettings settings{L"Settings"};
    ScopedGlobal useSettings{settings};
    CWpContainer waypoints{L"WpContainer"};
    ScopedGlobal useWaypoints{waypoints};
    Host host;
};

// ---- sorting ----------------------------------------------------------------------------------

TEST_F(WpListTest, EachSortKeyOrdersTheRowsWithItsTieBreaks) {
    AddAll();
    WpList list;
    Open(list);
    struct Case {
        int key;
        std::vector<std::wstring> rows;
    };
    // A key is the column index plus one, and its sign is the direction. Each sort starts from the
    // order the previous one left, so equal rows need a real tie-break to pass. Key 5 puts unknown
    // arrivals first, unlike keys 3, 4 and 6. Key 99 follows refDist, from bravo with 1 to Delta
    // with 6. INT_MIN is included because its negation does not fit an int.
    const Case cases[] = {
        {0, {L"Alpha", L"bravo", L"Charlie", L"Delta", L"echo", L"Foxtrot"}},
        {1, {L"Alpha", L"bravo", L"Charlie", L"Delta", L"echo", L"Foxtrot"}},
        {-1, {L"Foxtrot", L"echo", L"Delta", L"Charlie", L"bravo", L"Alpha"}},
        // Landable first, then waypoints, mountain tops and passes, then the rest; nearer first
        // within a group, an unknown distance last.
        {2, {L"Alpha", L"echo", L"Foxtrot", L"Charlie", L"bravo", L"Delta"}},
        // Within 15 degrees either side of ahead (Alpha +10, bravo -10, echo +5) by distance;
        // Charlie at -16 in the next bucket; behind; no bearing last.
        {3, {L"Alpha", L"bravo", L"echo", L"Charlie", L"Delta", L"Foxtrot"}},
        // Equal distances by name; descending reverses the tie-break too.
        {4, {L"Charlie", L"Alpha", L"bravo", L"Delta", L"echo", L"Foxtrot"}},
        {-4, {L"Foxtrot", L"echo", L"Delta", L"bravo", L"Alpha", L"Charlie"}},
        {5, {L"Delta", L"Foxtrot", L"Charlie", L"bravo", L"Alpha", L"echo"}},
        // 10, 15, 20, then exactly at height (1000), then unknown (1e30) by name.
        {6, {L"Alpha", L"echo", L"bravo", L"Charlie", L"Delta", L"Foxtrot"}},
        {-6, {L"Foxtrot", L"Delta", L"Charlie", L"bravo", L"echo", L"Alpha"}},
        {99, {L"bravo", L"Charlie", L"Alpha", L"Foxtrot", L"echo", L"Delta"}},
        {42, {L"Alpha", L"bravo", L"Charlie", L"Delta", L"echo", L"Foxtrot"}},
        // Any other key sorts by name, in its direction.
        {INT_MIN, {L"Foxtrot", L"echo", L"Delta", L"Charlie", L"bravo", L"Alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        list.Sort(c.key, false);
        // The key is kept exactly as given, even where it names no column.
        EXPECT_EQ(list.GetSortKey(), c.key);
        EXPECT_EQ(Rows(list), c.rows);
    }
}

TEST_F(WpListTest, FiguresWithinAMillionthAreEqualAndTheReferenceCourseMovesTheBuckets) {
    // The two bearings lie 110 degrees apart and the distances are practically the same, so in the
    // sorts by bearing below the reference course alone decides which comes first.
    Add({L"Near", kWpStyleWaypoint, 1000.0000005, 90, 0, 0, 0, 0});
    Add({L"Another", kWpStyleWaypoint, 1000.0, 200, 0, 0, 0, 0});
    WpList list;
    Open(list);
    list.Sort(4, false);
    EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Another", L"Near"}));
    // Looking east, "Near" (90) is ahead and "Another" (200) behind.
    CWpListCtrl::SetReferenceCourse(90 * kDeg);
    list.Sort(3, false);
    EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Near", L"Another"}));
    // Now "Another" has an offset of 0 and "Near" is 110 degrees to the left, which turns the
    // order round.
    CWpListCtrl::SetReferenceCourse(200 * kDeg);
    list.Sort(3, false);
    EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Another", L"Near"}));
}

TEST_F(WpListTest, HeaderTapsSortReverseAndMoveTheArrow) {
    AddAll();
    WpList list;
    Open(list);
    ASSERT_EQ(list.GetColumnCount(), CWpListCtrl::kColumns);
    EXPECT_EQ(list.GetColumnTitle(0), L"Name");
    // Titles carry the unit in use, so the expected text is built from the current units and not
    // written out.
    EXPECT_EQ(list.GetColumnTitle(3), L"Dis [" + Units()->distance.name + L"]");
    EXPECT_EQ(list.GetColumnTitle(4), L"Arrival [" + Units()->altitude.name + L"]");
    EXPECT_EQ(list.GetColumnTitle(5), L"Req.L/D");
    // The widths add up to 160 % of the room beside the scroll bar: the rows scroll sideways.
    EXPECT_GT(list.GetTotalColumnWidth(), list.RowArea().Width());

    TapTitle(list, 3);
    // Tapping column 3 gives key 4. A second tap on the same column negates it, while a tap on
    // another column starts ascending again. The arrow is 1 for ascending, -1 for descending and 0
    // for none.
    EXPECT_EQ(list.GetSortKey(), 4);
    EXPECT_EQ(list.GetColumnArrow(3), 1);
    EXPECT_EQ(Rows(list).front(), L"Charlie");
    TapTitle(list, 3);
    EXPECT_EQ(list.GetSortKey(), -4);
    EXPECT_EQ(list.GetColumnArrow(3), -1);
    EXPECT_EQ(Rows(list).front(), L"Foxtrot");
    TapTitle(list, 0);
    EXPECT_EQ(list.GetSortKey(), 1);
    EXPECT_EQ(list.GetColumnArrow(0), 1);
    EXPECT_EQ(list.GetColumnArrow(3), 0);
    EXPECT_EQ(Rows(list).front(), L"Alpha");
    // A key without a column shows no arrow; Sort leaves the arrows alone.
    list.SetSortKey(99);
    list.Sort(6, false);
    for (int c = 0; c < CWpListCtrl::kColumns; ++c) {
        EXPECT_EQ(list.GetColumnArrow(c), 0) << c;
    }
    EXPECT_EQ(Rows(list).front(), L"Alpha");
}

TEST_F(WpListTest, DraggingATitleMovesItsColumn) {
    AddAll();
    WpList list;
    Open(list);
    ScreenRect from;
    ScreenRect to;
    ASSERT_TRUE(list.GetHeaderItemRect(2, from));
    ASSERT_TRUE(list.GetHeaderItemRect(0, to));
    const QPoint a((from.left + from.right) / 2, from.top + 3);
    const QPoint b((to.left + to.right) / 2, to.top + 3);
    QTest::mousePress(list.Widget(), Qt::LeftButton, {}, a);
    QTest::mouseMove(list.Widget(), b);
    QTest::mouseRelease(list.Widget(), Qt::LeftButton, {}, b);
    // The order lists column indexes by place: column 2 now stands first, and columns 0 and 1 have
    // each moved one place to the right.
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{2, 0, 1, 3, 4, 5}));
    EXPECT_EQ(list.GetSortKey(), 0); // a drag is no tap
}

TEST_F(WpListTest, DefaultWidthsFollowTheListsWidthUntilOneIsSet) {
    AddAll();
    WpList list;
    Open(list);
    const ScreenRect place = list.GetWindowRect();
    const int narrow = list.GetColumnWidth(0);
    // The list is made twice as wide, and the width of column 0, still a default, grows with it.
    list.Move(ScreenRect{place.left, place.top, place.left + 2 * place.Width(), place.bottom});
    EXPECT_GT(list.GetColumnWidth(0), narrow);
    list.SetColumnWidth(1, 33);
    list.Move(place);
    EXPECT_EQ(list.GetColumnWidth(1), 33);
    // Setting one width ends the automatic sizing of the others too: back at the old size, column
    // 0 keeps the width it had in the wide list.
    EXPECT_GT(list.GetColumnWidth(0), narrow);
}

// ---- typed letters ----------------------------------------------------------------------------

TEST_F(WpListTest, TypedLettersFindNamesInAnyCase) {
    test::FakeClock clock(1000);
    for (const wchar_t* name : {L"Zulu", L"abbey", L"Aachen", L"ABBOT", L"", L"Abend"}) {
        Add({name, kWpStyleWaypoint, U, U, U, U, U, U});
    }
    WpList list;
    Open(list);
    ASSERT_EQ(Rows(list),
              (std::vector<std::wstring>{L"", L"Aachen", L"abbey", L"ABBOT", L"Abend", L"Zulu"}));
    struct Case {
        const wchar_t* typed;
        int start;
        int row;
    };
    // The search includes its start row, so "aB" from 3 finds row 3 itself. From 5 it passes Zulu,
    // wraps and finds row 2. No match gives -1, and so does an empty text, even though row 0 has
    // an empty name.
    const Case cases[] = {
        {L"ab", 0, 2},   {L"aB", 3, 3}, {L"AB", 4, 4}, {L"ab", 5, 2}, // wraps once
        {L"abbo", 0, 3}, {L"a", 99, 1},                               // past the end: from 0
        {L"zz", 0, -1},  {L"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.typed, c.typed + wcslen(c.typed)));
        EXPECT_EQ(list.FindItem(c.typed, c.start), c.row);
    }
    // Through the keyboard: the letters gather and the row is selected and shown.
    list.SetFocus();
    QTest::keyClicks(list.Widget(), "aBb");
    // The three keys together spell a prefix of both "abbey" and "ABBOT"; the first of them, row
    // 2, is taken.
    EXPECT_EQ(list.GetSelectionMark(), 2);
    EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    // GetSelected returns a stored waypoint, so it has to be brought up to date from the mark
    // first.
    list.UpdateSelected();
    ASSERT_NE(list.GetSelected(), nullptr);
    EXPECT_EQ(list.GetSelected()->name.View(), L"abbey");
}

TEST_F(WpListTest, TheInitialNameIsSelectedAfterAFill) {
    AddAll();
    WpList list;
    // Given before Open, because the fill that happens on attaching is what looks the name up. The
    // comparison ignores case.
    list.SetInitialName(L"ECHO");
    Open(list);
    EXPECT_EQ(list.GetSelectionMark(), 4);
    list.SetInitialName(L"nowhere");
    list.Fill(true);
    // A name that is not found leaves the first row selected.
    EXPECT_EQ(list.GetSelectionMark(), 0);
    // A mark outside the rows selects nothing.
    list.SetSelectionMark(17);
    list.UpdateSelected();
    EXPECT_EQ(list.GetSelected(), nullptr);
    // A fill follows the container.
    waypoints.RemoveAt(0);
    EXPECT_TRUE(list.Fill(false));
    EXPECT_EQ(list.GetItemCount(), 5);
}

// ---- reachability colours ---------------------------------------------------------------------

TEST_F(WpListTest, LandablePointsAreColouredByReachOnlyWhenBothSwitchesAreOn) {
    // A arrives above ground at the set Mc value. B does so just at Mc 0, with -10 against 50. C
    // stays below in both cases. D would arrive at 100 but is not landable. The names start with A
    // to D so that name order matches the expected rows.
    Add({L"A reachable", kWpStyleGliderSite, 5000, 0, 100, 100, 200, 0});
    Add({L"B at Mc 0", kWpStyleSolidAirfield, 5000, 0, -10, 100, 50, 0});
    Add({L"C too far", kWpStyleOutlanding, 5000, 0, -100, 100, -50, 0});
    Add({L"D mountain", kWpStyleMountainTop, 5000, 0, 100, 100, 200, 0});
    struct Case {
        bool colourise;
        bool byReach;
        std::vector<QRgb> rows;
    };
    // Green stands for A and yellow for B. Otherwise rows alternate between grey and white, so C's
    // grey and D's white in the first case are the ordinary row colours. With either switch off, A
    // and B fall back to those as well.
    const Case cases[] = {
        {true, true, {0x00FF00, 0xFFFF00, 0xC0C0C0, 0xFFFFFF}},
        {false, true, {0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF}},
        {true, false, {0xC0C0C0, 0xFFFFFF, 0xC0C0C0, 0xFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colourise << c.byReach);
        settings.system.colorizeWpList = c.colourise;
        WpList list;
        list.SetColourByReachability(c.byReach);
        Open(list);
        // Row -1 addresses all rows; without this the selection colour would hide the background
        // of the first one.
        list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int row = 0; row < 4; ++row) {
            EXPECT_EQ(Background(list, row), c.rows[static_cast<std::size_t>(row)]) << row;
        }
        list.Destroy();
    }
}

// ---- saved settings ---------------------------------------------------------------------------

TEST_F(WpListTest, SortOrderAndWidthsComeBackAndBadBlobsFallBack) {
    AddAll();
    // Measured on a list opened before anything was stored, and used below as the widths to expect
    // when a stored set is refused.
    std::vector<int> defaults;
    {
        WpList list;
        list.SetUseSavedSort(true);
        Open(list);
        for (int c = 0; c < CWpListCtrl::kColumns; ++c) {
            defaults.push_back(list.GetColumnWidth(c));
        }
        TapTitle(list, 3);
        // The second tap turns key 4 into -4, which is the value expected in the settings.
        TapTitle(list, 3);
        ASSERT_TRUE(list.SetColumnOrder({5, 4, 3, 2, 1, 0}));
        list.SetColumnWidth(2, 77);
        // In the descending order by distance, row 0 is Foxtrot and row 1 is echo.
        list.SetSelectionMark(1);
        list.Destroy();
        ASSERT_NE(list.GetSelected(), nullptr); // taken at destroy
        EXPECT_EQ(list.GetSelected()->name.View(), L"echo");
    }
    EXPECT_EQ(settings.dlgGoto.sort, -4);
    // Six columns of four bytes each.
    EXPECT_EQ(settings.dlgGoto.order.size(), 24u);
    EXPECT_EQ(settings.dlgGoto.width.size(), 24u);
    {
        // This list does not ask for the saved sort, yet it takes over order and widths; the sort
        // key has to be handed to it.
        WpList list;
        Open(list);
        EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(list.GetColumnWidth(2), 77);
        // The go-to dialog sorts by the stored key when told to.
        list.SetSortKey(settings.dlgGoto.sort);
        EXPECT_EQ(Rows(list).front(), L"Foxtrot");
        // Without the saved sort, or with the reference-distance key, the key is not kept.
        list.SetSortKey(2);
        list.Destroy();
        EXPECT_EQ(settings.dlgGoto.sort, -4);
    }
    {
        WpList list;
        list.SetUseSavedSort(true);
        Open(list);
        // Key 99 is left out of the settings even though this list uses the saved sort, so -4
        // survives.
        list.Sort(99, false);
        list.Destroy();
        EXPECT_EQ(settings.dlgGoto.sort, -4);
    }

    // Copied now, since the lists below store widths again when they are destroyed.
    const std::vector<std::uint8_t> good = settings.dlgGoto.width;
    std::vector<std::uint8_t> negative = good;
    // Bytes 4 to 7 are the second width, and four times 0xFF makes it -1. One negative value
    // rejects the whole set, so column 2 falls back as well.
    negative[4] = 0xFF, negative[5] = 0xFF, negative[6] = 0xFF, negative[7] = 0xFF;
    std::vector<std::uint8_t> padded = good;
    // 27 bytes still hold six whole numbers with three bytes left over, and are accepted. 20 bytes
    // hold five and 28 hold seven, and both are refused.
    padded.resize(27, 0);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> width;
        std::vector<std::uint8_t> order;
        bool storedWidths;
        std::vector<int> columnOrder;
    };
    // Widths and order are judged separately: the order that names column 0 twice and omits column
    // 5 is replaced by the natural one, while the widths beside it still apply.
    const Case cases[] = {
        {"stored", good, settings.dlgGoto.order, true, {5, 4, 3, 2, 1, 0}},
        {"padded to 27 bytes", padded, {}, true, {0, 1, 2, 3, 4, 5}},
        {"five widths",
         std::vector<std::uint8_t>(good.begin(), good.begin() + 20),
         {},
         false,
         {0, 1, 2, 3, 4, 5}},
        {"seven widths", std::vector<std::uint8_t>(28, 1), {}, false, {0, 1, 2, 3, 4, 5}},
        {"a negative width", negative, {}, false, {0, 1, 2, 3, 4, 5}},
        {"an order naming a column twice",
         good,
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0},
         true,
         {0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are set anew for each case, so nothing that the previous list stored can
        // leak in.
        settings.dlgGoto.width = c.width;
        settings.dlgGoto.order = c.order;
        WpList list;
        Open(list);
        EXPECT_EQ(list.GetColumnWidth(2), c.storedWidths ? 77 : defaults[2]);
        // Column 0 was never resized, so its stored width and its default are the same number and
        // every case expects it.
        EXPECT_EQ(list.GetColumnWidth(0), defaults[0]);
        EXPECT_EQ(list.GetColumnOrder(), c.columnOrder);
        list.Destroy();
    }
}

// ---- live values ------------------------------------------------------------------------------

TEST_F(WpListTest, WithoutAFixTheCellsShowUnknownsAndTheListStillSorts) {
    for (const wchar_t* name : {L"Bern", L"aarau", L"Chur"}) {
        CWp* wp = Add({name, kWpStyleGliderSite, U, U, U, U, U, U});
        // Replaces the figures from Add with a default set, the state of a waypoint for which
        // nothing has been computed.
        wp->SetNav(WpNavValues{});
    }
    WpList list;
    list.SetColourByReachability(true);
    settings.system.colorizeWpList = true;
    Open(list);
    EXPECT_FALSE(list.HasPlaneData());
    list.SetSortKey(-4);
    // With every distance unknown the rows tie, and the name decides; the descending key reverses
    // that too.
    EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"Chur", L"Bern", L"aarau"}));
    list.SetSortKey(6);
    EXPECT_EQ(Rows(list), (std::vector<std::wstring>{L"aarau", L"Bern", L"Chur"}));
    EXPECT_EQ(list.GetCellText(0, 0), L"aarau");
    EXPECT_EQ(list.GetCellText(0, 2), L"---");
    EXPECT_EQ(list.GetCellText(0, 3), L"---");
    EXPECT_EQ(list.GetCellText(0, 4), FormatAltitude(L"%+.0f", UnknownValue, true));
    EXPECT_EQ(list.GetCellText(0, 5), L"N/A");
    // There are three rows, so row 9 is out of range and gives an empty text.
    EXPECT_EQ(list.GetCellText(9, 0), L"");
    EXPECT_FALSE(test::Picture(list.Widget()).isNull());
}

// A reader thread that is never started: its published state stays empty, and the test posts
// its notices itself.
class WpListReaderTest : public WpListTest {
protected:
    std::unique_ptr<CReaderThread> MakeReader(ReaderServices services) {
        auto reader = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        return reader;
    }
};

TEST_F(WpListReaderTest, QueuedNoticesRepaintOnceAndReachTheDialog) {
    AddAll();
    ReaderServices services;
    auto poster = std::make_shared<CQueueNotifyPoster>();
    services.windows = poster;
    auto reader = MakeReader(std::move(services));
    // Published before the list opens, because the list registers with the program's reader at
    // that point, as the window count below shows.
    ScopedGlobal useReader{*reader};
    WpList list;
    Open(list);
    EXPECT_EQ(reader->GetNotifyWndCount(), 1);
    const auto lp = reinterpret_cast<plat::LParam>(reader.get());
    // Clears messages left over from opening, so that the limited dispatch below handles one of
    // the posted notices.
    plat::MessageQueue::Instance().Dispatch();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(plat::PostMessage(list.Handle(), kNewData, 0x300 + i, lp));
    }
    // Handles a single message. The list takes the other two notices out of the queue while it
    // deals with the first, which is why the count is 0 straight after.
    plat::MessageQueue::Instance().Dispatch(1);
    EXPECT_TRUE(list.HasPlaneData());
    EXPECT_EQ(plat::MessageQueue::Instance().Count(list.Handle(), kNewData, kNewData), 0u);
    // The notice for the dialog is itself posted, so it takes another dispatch to arrive.
    plat::MessageQueue::Instance().Dispatch();
    EXPECT_EQ(host.forwarded, 1);
    EXPECT_EQ(host.lastLParam, lp);

    // A notice without a reader, or from a reader that is not the program's, is dropped.
    WpList other;
    ASSERT_TRUE(other.Create(&host, ScreenRect{0, 0, 100, 100}, 77, CZelListCtrl::kSingleSel));
    other.Send(kNewData, 0, 0);
    ReaderServices none;
    auto stranger = MakeReader(std::move(none));
    // The stranger is a real reader but not the published one, so the list compares the pointer
    // with the global before it uses any data.
    other.Send(kNewData, 0, reinterpret_cast<plat::LParam>(stranger.get()));
    EXPECT_FALSE(other.HasPlaneData());
    other.Destroy();

    list.Destroy();
    // Destroying a list withdraws its registration, so the reader keeps no handle of a window that
    // is gone.
    EXPECT_EQ(reader->GetNotifyWndCount(), 0);
}

TEST_F(WpListReaderTest, ANewAircraftStateChangesTheDrawnDistance) {
    CWp* wp = Add({L"Target", kWpStyleGliderSite, U, U, U, U, U, U});
    wp->lat = 47.0 * kDeg;
    wp->lon = 8.0 * kDeg;
    // Guards aircraftLat, which the test writes while the reader's thread reads it. Both are
    // captured by reference, so they are declared before the reader and outlive it.
    std::mutex mx;
    double aircraftLat = 47.1 * kDeg; // about 11.1 km north
    ReaderServices services;
    ReaderSettings readerSettings;
    readerSettings.reader = CReaderThread::kModeSimulation;
    readerSettings.simLat = 47.5 * kDeg;
    readerSettings.simLon = 8.0 * kDeg;
    readerSettings.simDataRate = 50;
    services.settings = [readerSettings] { return readerSettings; };
    services.windows = std::make_shared<CQueueNotifyPoster>();
    // Overwrites the position on each update, so the aircraft is where aircraftLat says and not at
    // the simulation's 47.5 degrees.
    services.updatePlane = [&](CPlaneData& state, int) {
        std::lock_guard<std::mutex> lock(mx);
        state.latitude = aircraftLat;
        state.longitude = 8.0 * kDeg;
    };
    auto reader = MakeReader(std::move(services));
    ScopedGlobal useReader{*reader};
    WpList list;
    Open(list);
    // Nothing has been published before Resume, so the distance is still unknown.
    EXPECT_EQ(list.GetCellText(0, 3), L"---");

    // Polls until the cell shows the text. Each attempt dispatches the queue first, because the
    // reader's notices wait there until this thread handles them.
    const auto shows = [&](const std::wstring& text) {
        return test::Eventually([&] {
            plat::MessageQueue::Instance().Dispatch();
            return list.GetCellText(0, 3) == text;
        });
    };
    // A tenth of a degree of latitude is about 11119.5 m; the second position, two tenths away,
    // doubles that to 22239 m.
    const std::wstring near = FormatDistance(11119.5, false);
    reader->Resume();
    EXPECT_TRUE(shows(near)) << list.GetCellText(0, 3);
    EXPECT_TRUE(list.HasPlaneData());
    {
        // The lock is released before the waiting starts; held any longer, it would block the
        // reader's update and the new distance would never appear.
        std::lock_guard<std::mutex> lock(mx);
        aircraftLat = 47.2 * kDeg;
    }
    EXPECT_TRUE(shows(FormatDistance(22239.0, false))) << list.GetCellText(0, 3);
    // What the row shows is what the list computes for it.
    const QImage picture = test::Picture(list.Widget());
    EXPECT_FALSE(picture.isNull());
    list.Destroy();
}

// ---- pictures ---------------------------------------------------------------------------------

TEST_F(WpListTest, SnapshotsAtBothScreenSizes) {
    AddAll();
    settings.system.colorizeWpList = true;
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        plat::Screen::SetSize(w, h);
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        settings.dlgGoto.width.clear(); // the shares of this screen, not the last one's
        WpList list;
        list.SetColourByReachability(true);
        Open(list);
        // SetSortKey is used and not Sort, so that the picture includes the arrow over the
        // distance column.
        list.SetSortKey(4);
        list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_TRUE(test::WriteSnapshot(test::Picture(host.Widget()), "WpListCtrl_" + size));
        list.Destroy();
        host.Destroy();
    }
}

} // namespace
