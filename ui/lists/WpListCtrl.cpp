/*
 * Shows the program's waypoints through a table of container indices, one per row; sorting
 * rearranges the table and leaves the container alone. Attaching builds the columns, fills and
 * sorts the table, then signs up for the reader thread's notices. Each notice stores the newest
 * aircraft data and repaints, and painting brings the figures of the drawn waypoints up to date,
 * while the order stays until the next sort. Destroying the window signs off, keeps the selected
 * waypoint and writes the column layout to the settings. The sort key and reference course are
 * shared between lists.
 */
#include "ui/lists/WpListCtrl.h"

#include "config/commands/gui/CommandIcons.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/gui/AppLinks.h"
#include "core/gui/FontHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/readers/ReaderThread.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/MessageQueue.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numeric>

namespace {

// The direction the course key measures from, and the key of the running comparison: shared
// by every waypoint list of the program.
double g_referenceCourse = 0.0;
// The magnitude picks the criterion and the sign the direction, negative being descending.
// SortRows reads this variable and not m_sortKey, so the two are set together before sorting.
int g_sortKey = 0;

constexpr std::uint32_t kMsgNewData = CReaderThread::kMsgNewData;

// Figures closer than this are equal, so that rounding noise does not decide an order.
constexpr double kEqualWithin = 1e-6;
// The required glide ratio of a point exactly at the aircraft's height, and of one whose
// figures are unknown (it sorts behind every point that can be judged).
constexpr double kLevelGlideRatio = 1000.0;
constexpr double kUnknownGlideRatio = 1e30;
// Course buckets are this wide, in degrees.
constexpr int kCourseBucketDegrees = 15;
// An unknown bearing falls behind every bucket (at most 180 / 15 = 12).
constexpr int kUnknownCourseBucket = 1000;

// Colours are stored as 0x00BBGGRR: the lowest byte is red, so 0x0000FFFF is red plus green.
constexpr Color kReachable = 0x0000FF00;    // green
constexpr Color kReachableMc0 = 0x0000FFFF; // yellow
constexpr Color kNoOrder = 0x000000FF;      // red
// Fills a row when the header's order does not match the number of columns, to tell that state
// from a missing row table.
constexpr Color kNoHeaderOrder = 0x00FF00FF;
constexpr Color kOddRow = 0x00FFFFFF;
constexpr Color kEvenRow = 0x00C0C0C0;

constexpr int kCellMargin = 5;

// The title serves as the fallback text for the string id; "%s" in it takes the name of a unit.
struct ColumnDef {
    unsigned id;
    const wchar_t* title;
    int percent;
};
// The position in this table is the column number, and a click sorts by that number plus one, so
// rows cannot be rearranged alone. The percentages add up to 160: with default widths the columns
// together are wider than the list.
constexpr std::array<ColumnDef, CWpListCtrl::kColumns> kColumnDefs{{
    {45482, L"Name", 41},
    {45483, L"T", 12},
    {45484, L"Crs", 19},
    {45485, L"Dis [%s]", 28},
    {45486, L"Arrival [%s]", 33},
    {45487, L"Req.L/D", 27},
}};
// Must follow the order of kColumnDefs.
enum Column { kColName, kColType, kColCourse, kColDistance, kColArrival, kColGlideRatio };

// Stored widths beyond this are a damaged blob, not a choice.
constexpr int kMaxStoredWidth = 10000;

// |key| without the one value that has no magnitude.
int KeyMagnitude(int key) {
    // The magnitude of INT_MIN does not fit an int and std::abs would be undefined for it, so it
    // counts as 0, which no column uses.
    return key == INT_MIN ? 0 : std::abs(key);
}

int CompareFigures(double a, double b) {
    if (std::fabs(a - b) < kEqualWithin) {
        return 0;
    }
    return a < b ? -1 : 1;
}

// Landing places come first, then waypoints, summits and passes, then the other styles. The
// numbers matter by their order alone.
int TypeGroup(std::int32_t style) {
    switch (style) {
    case kWpStyleGrassAirfield:
    case kWpStyleOutlanding:
    case kWpStyleGliderSite:
    case kWpStyleSolidAirfield:
        return 1;
    case kWpStyleWaypoint:
    case kWpStyleMountainTop:
    case kWpStyleMountainPass:
        return 50;
    default:
        return 100;
    }
}

// An unknown distance counts as the farthest: nearest first must not start with the points
// nothing is known of.
double DistanceKey(const WpNavValues& nav) {
    return IsUnknown(nav.dist) || !std::isfinite(nav.dist) ? std::numeric_limits<double>::max()
                                                           : nav.dist;
}

int CourseBucket(const WpNavValues& nav) {
    if (IsUnknown(nav.bearing) || !std::isfinite(nav.bearing) || IsUnknown(g_referenceCourse)) {
        return kUnknownCourseBucket;
    }
    // Whole degrees are divided with truncation toward zero and the sign is dropped, so left and
    // right of the course share a bucket: 22 and -22 degrees both give 1. Anything that rounds to
    // -14 .. 14 lies in bucket 0, while 14.6 rounds to 15 and falls into bucket 1.
    const double degrees = AngleDiff(g_referenceCourse, nav.bearing) * kDegreesPerRadian;
    const int rounded = static_cast<int>(std::floor(degrees + 0.5));
    return std::abs(rounded / kCourseBucketDegrees);
}

double GlideRatioKey(const WpNavValues& nav) {
    if (IsUnknown(nav.dist) || IsUnknown(nav.arrAlt) || IsUnknown(nav.reqAlt)) {
        return kUnknownGlideRatio;
    }
    // Arrival height plus the height needed for the glide gives the present height above the
    // point. With 20000 m to go, arrAlt 300 and reqAlt 700, the ratio is 20000 / 1000 = 20.
    const double height = nav.arrAlt + nav.reqAlt;
    if (height == 0.0) {
        return kLevelGlideRatio;
    }
    // Below the point no glide gets there: as hopeless as unknown, not better than any.
    if (height < 0.0) {
        return kUnknownGlideRatio;
    }
    return nav.dist / height;
}

// One waypoint with its figures as they stood when the sort began. The pointer is not owned and is
// null for an index that names no waypoint.
struct SortItem {
    const CWp* wp;
    WpNavValues nav;
};

// Ascending three-way comparison by the key's magnitude, tie-breaks included.
int Compare(const SortItem& a, const SortItem& b, int magnitude) {
    const auto byName = [&] {
        return codec::CompareNoCaseUnicode(a.wp->name.View(), b.wp->name.View());
    };
    const auto byDistance = [&] { return CompareFigures(DistanceKey(a.nav), DistanceKey(b.nav)); };
    int c = 0;
    switch (magnitude) {
    case CWpListCtrl::kSortType:
        c = TypeGroup(a.wp->style) - TypeGroup(b.wp->style);
        // Within a group the nearest comes first, and names settle what is still equal.
        if (c == 0) {
            c = byDistance();
        }
        return c != 0 ? c : byName();
    case CWpListCtrl::kSortCourse:
        c = CourseBucket(a.nav) - CourseBucket(b.nav);
        if (c == 0) {
            c = byDistance();
        }
        return c != 0 ? c : byName();
    case CWpListCtrl::kSortDistance:
        c = byDistance();
        return c != 0 ? c : byName();
    case CWpListCtrl::kSortArrival:
        c = CompareFigures(a.nav.arrAlt, b.nav.arrAlt);
        return c != 0 ? c : byName();
    case CWpListCtrl::kSortGlideRatio:
        c = CompareFigures(GlideRatioKey(a.nav), GlideRatioKey(b.nav));
        return c != 0 ? c : byName();
    case CWpListCtrl::kSortRefDistance:
        c = CompareFigures(a.wp->refDist, b.wp->refDist);
        return c != 0 ? c : byName();
    default:
        // A key without a case of its own is ordered by name.
        return byName();
    }
}

CWpContainer* Waypoints() {
    return FindGlobal<CWpContainer>(L"WpContainer");
}

CReaderThread* Reader() {
    return FindGlobal<CReaderThread>(L"ReaderThread");
}

// Six 32-bit values of a stored blob (little-endian).
std::vector<int> ReadInts(const std::vector<std::uint8_t>& blob) {
    std::vector<int> values;
    // Reads whole groups of four and stops at six values: 27 bytes give six numbers and the last
    // three bytes are ignored.
    for (std::size_t i = 0; i + 4 <= blob.size() && values.size() < CWpListCtrl::kColumns; i += 4) {
        // Each byte is widened to unsigned before shifting, since the top byte moved by 24 bits
        // may not fit a signed int. The bytes 2C 01 00 00 give 300.
        const std::uint32_t v = static_cast<std::uint32_t>(blob[i]) |
                                (static_cast<std::uint32_t>(blob[i + 1]) << 8) |
                                (static_cast<std::uint32_t>(blob[i + 2]) << 16) |
                                (static_cast<std::uint32_t>(blob[i + 3]) << 24);
        values.push_back(static_cast<int>(v));
    }
    return values;
}

// The inverse of ReadInts, lowest byte first: 300 becomes 2C 01 00 00.
std::vector<std::uint8_t> WriteInts(const std::vector<int>& values) {
    std::vector<std::uint8_t> blob;
    for (const int value : values) {
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            blob.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
        }
    }
    return blob;
}

} // namespace

CWpListCtrl::CWpListCtrl() : m_planeData(L"PlaneData") {
    // Making a list resets the direction for all lists, so a caller's SetReferenceCourse has to
    // come after construction.
    g_referenceCourse = 0.0;
    // While the glider flies straight, "ahead" is where it is going.
    if (GetMapWnd() != nullptr) {
        if (CReaderThread* reader = Reader()) {
            CPlaneData state(L"PlaneData");
            reader->GetPlaneData(state);
            // While circling or without a track the course stays 0, and the course key then
            // measures from there.
            if ((state.flags & (kPlaneCircling | kPlaneNoTrack)) == 0 && IsKnown(state.track)) {
                g_referenceCourse = state.track;
            }
        }
    }
}

// Destroys the window here so that WM_DESTROY still reaches OnDestroy; once the base destructor
// runs, the sign-off and the saving of the layout would be skipped.
CWpListCtrl::~CWpListCtrl() {
    Destroy();
}

// Does not sort again: rows ordered by course keep their places until the next sort.
void CWpListCtrl::SetReferenceCourse(double radians) {
    g_referenceCourse = radians;
}

double CWpListCtrl::GetReferenceCourse() {
    return g_referenceCourse;
}

// Used the next time the initial row is selected, so set it before attaching the list or before a
// Fill.
void CWpListCtrl::SetInitialName(std::wstring name) {
    m_initialName = std::move(name);
}

void CWpListCtrl::SetColourByReachability(bool on) {
    m_colourByReach = on;
    Invalidate();
}

void CWpListCtrl::SetUseSavedSort(bool on) {
    m_useSavedSort = on;
}

bool CWpListCtrl::GetUseSavedSort() const {
    return m_useSavedSort;
}

int CWpListCtrl::GetSortKey() const {
    return m_sortKey;
}

bool CWpListCtrl::HasPlaneData() const {
    return m_hasPlaneData;
}

const CPlaneData& CWpListCtrl::PlaneData() const {
    return m_planeData;
}

// From here on, drawing a row or reading its cells recalculates that waypoint from this data. The
// order is left as it was.
void CWpListCtrl::SetPlaneData(const CPlaneData& data) {
    m_planeData.CopyFrom(data);
    m_hasPlaneData = true;
    Invalidate();
}

// ---- attach and columns ----------------------------------------------------------------------

void CWpListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    // Columns must exist before Fill, because sorting puts its arrow on one of them.
    SetupColumns();
    Fill(false);
    // New-data notices go to this list, which passes them on to the window remembered here.
    m_forward = Parent() != nullptr ? Parent()->Handle() : plat::kNoWindow;
    if (CReaderThread* reader = Reader()) {
        reader->AddNotifyWnd(Handle());
        // Remembered so that OnDestroy signs off just when a sign-up took place.
        m_registered = true;
    }
    RemeasureItems();
}

int CWpListCtrl::MeasureItem() {
    // Rows a finger can hit even with a small list font.
    return std::max(2 * plat::Font().LineHeight(), ListItemFont().LineHeight());
}

std::vector<int> CWpListCtrl::DefaultWidths() const {
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int width = std::max(0, GetClientRect().Width() - bar);
    std::vector<int> widths;
    for (const ColumnDef& def : kColumnDefs) {
        // Whole pixels, rounded down: a list 240 wide with a bar of 16 leaves 224, and the name
        // column gets 224 * 41 / 100 = 91.
        widths.push_back(width * def.percent / 100);
    }
    return widths;
}

void CWpListCtrl::OnSize() {
    // Until the pilot's own widths are in place, the columns keep their share of the list: a
    // dialog may still size the list after attaching it.
    if (m_defaultWidths.empty() || GetColumnCount() != kColumns) {
        return;
    }
    for (int i = 0; i < kColumns; ++i) {
        // A width that differs from the last default was set by hand. Clearing the defaults then
        // makes later size changes leave the columns alone.
        if (GetColumnWidth(i) != m_defaultWidths[static_cast<std::size_t>(i)]) {
            m_defaultWidths.clear();
            return;
        }
    }
    m_defaultWidths = DefaultWidths();
    for (int i = 0; i < kColumns; ++i) {
        SetColumnWidth(i, m_defaultWidths[static_cast<std::size_t>(i)]);
    }
}

void CWpListCtrl::SetupColumns() {
    const auto units = Units();
    std::vector<int> widths;
    const CSettings* settings = GetAppSettings();
    // Six values of four bytes need 24 bytes; up to three spare bytes are tolerated and ignored by
    // ReadInts.
    if (settings != nullptr && settings->dlgGoto.width.size() >= 24 &&
        settings->dlgGoto.width.size() <= 27) {
        widths = ReadInts(settings->dlgGoto.width);
        // One width out of range discards the whole set, and the defaults below take over.
        const bool sane = std::all_of(widths.begin(), widths.end(),
                                      [](int w) { return w >= 0 && w <= kMaxStoredWidth; });
        if (!sane) {
            widths.clear();
        }
    }
    // Left empty when stored widths are used, which tells OnSize not to touch them; filled when
    // the defaults apply.
    m_defaultWidths.clear();
    if (widths.size() != kColumns) {
        widths = DefaultWidths();
        m_defaultWidths = widths;
    }
    for (int i = 0; i < kColumns; ++i) {
        const ColumnDef& def = kColumnDefs[static_cast<std::size_t>(i)];
        std::wstring title = LoadStr(def.id, def.title);
        // Distance and arrival are the two titles with a place for a unit name; the others are not
        // treated as formats.
        if (i == kColDistance) {
            title = StrPrintf(title, units->distance.name);
        } else if (i == kColArrival) {
            title = StrPrintf(title, units->altitude.name);
        }
        InsertColumn(i, std::move(title), widths[static_cast<std::size_t>(i)]);
    }
    // The whole division accepts 24 to 27 bytes, the same range as for the widths.
    if (settings != nullptr && settings->dlgGoto.order.size() / 4 == kColumns) {
        SetColumnOrder(ReadInts(settings->dlgGoto.order)); // refused unless a permutation
    }
}

// ---- rows ------------------------------------------------------------------------------------

bool CWpListCtrl::Fill(bool repaint) {
    m_order.clear();
    m_count = 0;
    const CWpContainer* waypoints = Waypoints();
    const int count = waypoints != nullptr ? waypoints->GetCount() : 0;
    // When memory for the table runs out, the list is left with no rows and marked as having no
    // order, and the caller gets false. A missing container is no failure: the list is just empty
    // and the result is true.
    try {
        m_order.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        m_order.clear();
        m_orderValid = false;
        SetRowCount(0);
        return false;
    }
    m_orderValid = true;
    // Starts in the container's own order, so waypoints that compare equal keep that order in the
    // stable sort.
    std::iota(m_order.begin(), m_order.end(), 0);
    m_count = count;
    // The key is set to 0 and applied again, so SetSortKey has no old arrow to remove, sets the
    // current one and sorts the new table. This also makes this list's key the shared one.
    const int key = m_sortKey;
    m_sortKey = 0;
    SetSortKey(key);
    // Must precede SelectInitialRow, which searches as many rows as the list reports.
    SetRowCount(count);
    SelectInitialRow();
    if (repaint) {
        Invalidate();
    }
    return true;
}

CWp* CWpListCtrl::GetRowWaypoint(int row) const {
    // Two checks: the row against the table and the index against the container, whose count may
    // have changed since the table was filled. Either failure gives null, which callers must
    // expect.
    if (row < 0 || row >= static_cast<int>(m_order.size())) {
        return nullptr;
    }
    const CWpContainer* waypoints = Waypoints();
    const int index = m_order[static_cast<std::size_t>(row)];
    if (waypoints == nullptr || index < 0 || index >= waypoints->GetCount()) {
        return nullptr;
    }
    return waypoints->At(index);
}

void CWpListCtrl::SortRows() {
    const CWpContainer* waypoints = Waypoints();
    const int count = waypoints != nullptr ? waypoints->GetCount() : 0;
    // One look at each waypoint's figures: the target thread may rewrite them meanwhile, and
    // a comparison that changes its mind halfway would scramble the order.
    std::vector<SortItem> items;
    items.reserve(m_order.size());
    for (const int index : m_order) {
        const CWp* wp = index >= 0 && index < count ? waypoints->At(index) : nullptr;
        items.push_back(SortItem{wp, wp != nullptr ? wp->GetNav() : WpNavValues{}});
    }
    // Positions are sorted instead of the entries, so the figures stay put and the result can be
    // mapped back to container indices.
    std::vector<std::size_t> positions(items.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    const int key = g_sortKey;
    const int magnitude = KeyMagnitude(key);
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t x, std::size_t y) {
        const SortItem& a = items[x];
        const SortItem& b = items[y];
        // Entries that name no waypoint go last, whatever the direction.
        if (a.wp == nullptr || b.wp == nullptr) {
            return a.wp != nullptr && b.wp == nullptr;
        }
        const int c = Compare(a, b, magnitude);
        // Descending tests c > 0 instead of negating the ascending answer. Equal entries thus give
        // false both ways, as std::stable_sort requires, and the tie-breaks are reversed with the
        // main figure.
        return key < 0 ? c > 0 : c < 0;
    });
    std::vector<int> sorted;
    sorted.reserve(m_order.size());
    for (const std::size_t p : positions) {
        // Translates positions into indices: a table of 2, 0, 1 with sorted positions 1, 2, 0
        // becomes 0, 1, 2.
        sorted.push_back(m_order[p]);
    }
    m_order = std::move(sorted);
}

// Sorts without touching the header arrows, unlike SetSortKey. Without reselect the selection
// stays on its row number, which may now show a different waypoint.
void CWpListCtrl::Sort(int key, bool reselect) {
    m_sortKey = key;
    g_sortKey = key;
    SortRows();
    if (reselect) {
        SelectInitialRow();
    }
    Invalidate();
}

// Moves the header arrow, stores the key in both places and sorts. It does not repaint; Fill and
// OnColumnClick see to that themselves.
void CWpListCtrl::SetSortKey(int key) {
    const int oldColumn = KeyMagnitude(m_sortKey) - 1;
    const int newColumn = KeyMagnitude(key) - 1;
    if (m_sortKey != 0 && oldColumn != newColumn) {
        SetColumnArrow(oldColumn, 0); // nothing for keys without a column
    }
    m_sortKey = key;
    g_sortKey = key;
    // The upper bound keeps keys beyond the columns from setting an arrow.
    if (newColumn >= 0 && newColumn < kColumns) {
        SetColumnArrow(newColumn, key > 0 ? 1 : -1);
    }
    SortRows();
}

bool CWpListCtrl::OnColumnClick(int column) {
    // A second click on the sorted column turns the direction round: with key 4, clicking column 3
    // gives -4 and the next click 4 again. Another column starts ascending.
    if (KeyMagnitude(m_sortKey) == column + 1) {
        SetSortKey(-m_sortKey);
    } else {
        SetSortKey(column + 1);
    }
    Invalidate();
    return true;
}

void CWpListCtrl::SelectInitialRow() {
    const int count = GetItemCount();
    if (count == 0) {
        return;
    }
    // Row 0 is the fallback when no name is set or none matches. With duplicate names the first in
    // the current order wins.
    int row = 0;
    if (!m_initialName.empty()) {
        for (int i = 0; i < count; ++i) {
            const CWp* wp = GetRowWaypoint(i);
            if (wp != nullptr && codec::EqualsNoCaseUnicode(wp->name.View(), m_initialName)) {
                row = i;
                break;
            }
        }
    }
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(row);
    EnsureVisible(row);
}

// Keeps the waypoint itself and not its row, so GetSelected can still answer after the window is
// destroyed. The container owns it, and the answer is as old as the last call here.
void CWpListCtrl::UpdateSelected() {
    m_selected = GetRowWaypoint(GetSelectionMark());
}

CWp* CWpListCtrl::GetSelected() const {
    return m_selected;
}

int CWpListCtrl::FindItem(const std::wstring& typed, int startRow) {
    return FindRowWithPrefix(typed, startRow, [this](int row) {
        // A row without a waypoint offers an empty text to the prefix search instead of stopping
        // it.
        const CWp* wp = GetRowWaypoint(row);
        return wp != nullptr ? std::wstring(wp->name.View()) : std::wstring();
    });
}

// ---- cells -----------------------------------------------------------------------------------

std::wstring CWpListCtrl::CellText(const CWp& wp, int column) {
    const WpNavValues nav = wp.GetNav();
    switch (column) {
    case kColName:
        return std::wstring(wp.name.View());
    case kColCourse:
        return FormatBearing(nav.bearing, false, false);
    case kColDistance:
        return FormatDistance(nav.dist, false);
    case kColArrival:
        return wp.GetColumnText(CWp::kColumnArrival, 0);
    case kColGlideRatio:
        return wp.GetColumnText(CWp::kColumnGlideRatio, 0);
    default:
        // The type column has no text, as it is drawn as an icon.
        return {};
    }
}

std::wstring CWpListCtrl::GetCellText(int row, int column) {
    CWp* wp = GetRowWaypoint(row);
    if (wp == nullptr) {
        return {};
    }
    // Refreshes the waypoint as painting does, so the text returned matches what the row would
    // show for the same aircraft data.
    if (m_hasPlaneData) {
        wp->UpdateNavValues(TargetFixOf(m_planeData), GlidePolar::Live());
    }
    return CellText(*wp, column);
}

void CWpListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    if (!m_orderValid) {
        dc.FillRect(rect, kNoOrder);
        return;
    }
    const std::vector<int> order = GetColumnOrder();
    // Cells are laid out by walking the column order, so an order of another length is flagged by
    // colour instead of drawn.
    if (static_cast<int>(order.size()) != GetColumnCount()) {
        dc.FillRect(rect, kNoHeaderOrder);
        return;
    }
    CWp* wp = GetRowWaypoint(row);
    if (wp == nullptr) {
        DrawRowBackground(dc, row, rect, state);
        return;
    }
    // Only the rows on the screen are brought up to date.
    if (m_hasPlaneData) {
        wp->UpdateNavValues(TargetFixOf(m_planeData), GlidePolar::Live());
    }
    const WpNavValues nav = wp->GetNav();

    Color fill = (row % 2) != 0 ? kOddRow : kEvenRow;
    const CSettings* settings = GetAppSettings();
    // Limited to landing places by a range test, which relies on their style codes lying next to
    // each other between grass and solid airfield.
    if (m_colourByReach && settings != nullptr && settings->system.colorizeWpList &&
        wp->style >= kWpStyleGrassAirfield && wp->style <= kWpStyleSolidAirfield) {
        // The first test wins, so a point with both heights above 0 is green. One with arrAlt -50
        // and arrAltMc0 120 is yellow; unknown or negative figures keep the striped colour.
        if (!IsUnknown(nav.arrAlt) && nav.arrAlt > 0.0) {
            fill = kReachable;
        } else if (!IsUnknown(nav.arrAltMc0) && nav.arrAltMc0 > 0.0) {
            fill = kReachableMc0;
        }
    }
    DrawRowBackground(dc, row, rect, state, fill);

    const plat::Font oldFont = dc.SelectFont(ListItemFont());
    const ScreenRect rows = RowArea();
    int x = rect.left;
    for (const int column : order) {
        const ScreenRect cell{x, rect.top, x + GetColumnWidth(column), rect.bottom};
        // Advanced before the visibility test, so a skipped column still takes up its width and
        // the next ones stay in place.
        x = cell.right;
        // The cell is cut to the row area, so long texts and icons spill neither into the next
        // column nor out of the rows.
        ScreenRect clip{std::max(cell.left, rows.left), std::max(cell.top, rows.top),
                        std::min(cell.right, rows.right), std::min(cell.bottom, rows.bottom)};
        if (clip.left >= clip.right || clip.top >= clip.bottom) {
            continue;
        }
        dc.SetClipRect(&clip);
        if (column == kColType) {
            const CIconList* icons = nullptr;
            int image = 0;
            int size = 0;
            CommandIcons().GetWaypointStyleImage(icons, image, size, wp->style, wp->rwdir);
            if (icons != nullptr && image >= 0 && image < icons->Count()) {
                // Centred vertically: an icon of 32 in a row of 48 starts 8 pixels below the top.
                icons->Draw(dc, image, cell.left + kCellMargin,
                            cell.top + (cell.Height() - icons->Size()) / 2);
            }
        } else {
            std::wstring text = CellText(*wp, column);
            ScreenRect box = cell;
            box.left += kCellMargin;
            ShortenTextToFit(text, dc, box, GetTextSize(dc, text).cx, 0);
            dc.DrawText(text, box, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
        }
    }
    // Puts the clip back to the whole row area; otherwise what is drawn next would be limited to
    // the last cell.
    dc.SetClipRect(&rows);
    dc.SelectFont(oldFont);
}

// ---- messages --------------------------------------------------------------------------------

void CWpListCtrl::OnNewData(plat::WParam wParam, plat::LParam lParam) {
    // A burst of fixes repaints once, with the newest.
    plat::Message newest;
    if (plat::TakeNewestMessage(newest, Handle(), kMsgNewData)) {
        wParam = newest.wParam;
        lParam = newest.lParam;
    }
    if (lParam == 0) {
        return;
    }
    auto* reader = reinterpret_cast<CReaderThread*>(lParam);
    // Only the program's reader is asked: a notice from one that has gone since is dropped.
    if (CReaderThread* live = Reader(); live != nullptr && live != reader) {
        return;
    }
    m_hasPlaneData = true;
    reader->GetPlaneData(m_planeData);
    // The parent may already be gone, so its handle is tested first. Posting it lets this list
    // finish before the parent reacts.
    if (plat::Window::IsWindow(m_forward)) {
        plat::PostMessage(m_forward, kMsgNewData, wParam, lParam);
    }
    // Repaints without sorting: rows keep their places although their figures change.
    Invalidate();
}

// Runs before the base class handles WM_DESTROY, while the selection and the columns can still be
// read.
void CWpListCtrl::OnDestroy() {
    if (m_registered) {
        if (CReaderThread* reader = Reader()) {
            reader->RemoveNotifyWnd(Handle());
        }
        m_registered = false;
    }
    UpdateSelected();
    CSettings* settings = GetAppSettings();
    if (settings == nullptr || GetColumnCount() != kColumns) {
        return;
    }
    // The reference-distance order is not stored, so the previously saved key survives a list that
    // used it.
    if (m_useSavedSort && KeyMagnitude(m_sortKey) != kSortRefDistance) {
        settings->dlgGoto.sort = m_sortKey;
    }
    // Written in the form SetupColumns reads back: six values of four bytes, 24 in all.
    settings->dlgGoto.order = WriteInts(GetColumnOrder());
    std::vector<int> widths;
    for (int i = 0; i < kColumns; ++i) {
        widths.push_back(GetColumnWidth(i));
    }
    settings->dlgGoto.width = WriteInts(widths);
}

plat::LResult CWpListCtrl::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case kMsgNewData:
        OnNewData(wParam, lParam);
        return 0;
    case plat::WM_DESTROY:
        OnDestroy();
        break;
    case plat::WM_SIZE: {
        // The base class takes in the new size first, and the columns are then shared out from it.
        const plat::LResult result = CZelListCtrl::OnMessage(msg, wParam, lParam);
        OnSize();
        return result;
    }
    default:
        break;
    }
    return CZelListCtrl::OnMessage(msg, wParam, lParam);
}
