/*
 * Keeps and paints a list of rows with optional columns, check boxes and scroll bars, and turns
 * stylus and key input into selection changes and notices to the parent. OnMessage offers a press
 * to the header first, then starts the hold watch and passes the stroke to OnPress, OnMove and
 * OnRelease, which select singly or by range. ChangeState writes a row's state, repaints it and
 * can notify. After a change of size or row count, UpdateScrollBar runs before SetTop, because the
 * room the bars leave decides the last top row. A notice may close the list, so several handlers
 * check the window handle afterwards.
 */
#include "ui/base/ZelListCtrl.h"

#include "config/settings/Settings.h"
#include "config/style/gui/StyleHandles.h"
#include "core/codec/TextBasics.h"
#include "core/gui/FontHelpers.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"
#include "platform/os/Clock.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr Color kOddRow = 0x00FFFFFF;
constexpr Color kEvenRow = 0x00C0C0C0;
constexpr int kLargestBox = 13;
constexpr int kSmallestBox = 7;
constexpr int kBoxMargin = 3;
// Titles and cells start this far in.
constexpr int kTitleMargin = 5;
// The header row is a line of the list font and this much.
constexpr int kHeaderPadding = 6;
// A key press scrolls the columns sideways by this much.
constexpr int kSideStepPixels = 20;

Color Palette(QPalette::ColorRole role) {
    // The active colour group is named outright, so the list keeps its colours while its window is
    // inactive.
    return plat::QColorToColor(QApplication::palette().color(QPalette::Active, role));
}

} // namespace

CZelListCtrl::~CZelListCtrl() {
    // Done while this class still exists: in the base destructor a virtual call would no longer
    // reach its OnMessage.
    Destroy();
}

bool CZelListCtrl::Create(plat::Window* parent, const ScreenRect& rect, int id, unsigned style) {
    // Stored first, because PreSubclassWindow takes the selection mode and the check boxes from
    // it.
    m_style = style;
    if (!plat::Window::Create(parent, rect, id, true)) {
        return false;
    }
    auto* bar = new QScrollBar(Qt::Vertical, Widget());
    // A bar that took the focus would draw the keys away from the list.
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    // The bar is also the context of the connection, so the connection ends with it. The flag
    // tells a drag of the bar from the list's own updates, which would otherwise come back here as
    // a new scroll.
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) {
        if (!m_settingScroll) {
            SetTop(value);
        }
    });
    m_scrollBar = bar;
    auto* side = new QScrollBar(Qt::Horizontal, Widget());
    side->setFocusPolicy(Qt::NoFocus);
    side->hide();
    QObject::connect(side, &QScrollBar::valueChanged, side, [this](int value) {
        if (!m_settingScroll) {
            SetScrollX(value);
        }
    });
    m_hScrollBar = side;
    // Comes after both bars exist, since it measures the rows and lays the bars out with that
    // height.
    PreSubclassWindow();
    UpdateScrollBar();
    return IsCreated();
}

bool CZelListCtrl::SubclassDlgItem(int id, plat::Dialog& dialog, unsigned style) {
    if (dialog.GetDlgItem(id) == nullptr || !Create(&dialog, dialog.GetItemRect(id), id, style)) {
        return false;
    }
    if (!dialog.PlaceWindow(id, *this)) {
        return false;
    }
    UpdateScrollBar(); // the place may have hidden or resized the list
    return true;
}

void CZelListCtrl::PreSubclassWindow() {
    // Several rows may be selected unless the style says single, so a style of 0 gives a
    // multiple-selection list without check boxes.
    m_multiSelect = (m_style & kSingleSel) == 0;
    m_hasCheckBoxes = (m_style & kCheckBoxes) != 0;
    RemeasureItems();
}

int CZelListCtrl::MeasureItem() {
    // A font line of 16 pixels gives rows of 20; the header of the same font is 22 high.
    return ListItemFont().LineHeight() + 4;
}

plat::Font CZelListCtrl::ListItemFont() {
    // The font is built from the settings at each call, so a changed font shows at the next paint,
    // while the row height stays as it was until RemeasureItems runs.
    if (const CSettings* settings = GetAppSettings()) {
        return plat::Font(MakeDrawFontDesc(settings->fonts.listItem.GetLogFont()));
    }
    return plat::Font();
}

void CZelListCtrl::RemeasureItems() {
    // Never below 1, because the row height is a divisor in HitTest, GetCountPerPage and
    // UpdateScrollBar.
    m_itemHeight = std::max(1, MeasureItem());
    UpdateScrollBar();
    // Taller rows mean fewer on a page, so the top row is put back into its new range.
    SetTop(m_top);
    Invalidate();
}

// ---- geometry --------------------------------------------------------------------------------

ScreenRect CZelListCtrl::RowArea() const {
    ScreenRect area = GetClientRect();
    // isHidden reads the bar's own flag, so the answer is right even while the window around the
    // list is not on screen yet.
    if (m_scrollBar != nullptr && !m_scrollBar->isHidden()) {
        area.right = std::max(area.left, area.right - m_scrollBar->width());
    }
    if (m_hScrollBar != nullptr && !m_hScrollBar->isHidden()) {
        area.bottom = std::max(area.top, area.bottom - m_hScrollBar->height());
    }
    // The header comes off last and stops at the bottom edge, so a list lower than its header has
    // an area of height 0 and not a negative one.
    area.top = std::min(area.bottom, area.top + GetHeaderHeight());
    return area;
}

int CZelListCtrl::GetCountPerPage() const {
    // Only whole rows count: 95 pixels with rows of 20 make 4. The floor of 1 keeps paging moving
    // in a list too low for a single row.
    return std::max(1, RowArea().Height() / m_itemHeight);
}

bool CZelListCtrl::GetItemRect(int row, ScreenRect& rect) const {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    const ScreenRect area = RowArea();
    // Rows scrolled out of view get a rectangle too, outside the area. With m_top 5 and rows of
    // 20, row 7 starts 40 pixels below the top of the area and row 4 starts 20 above it.
    const int top = area.top + (row - m_top) * m_itemHeight;
    rect = ScreenRect{area.left, top, area.right, top + m_itemHeight};
    if (!m_columns.empty()) {
        // The row spans every column and moves with the sideways scroll.
        rect.left = area.left - m_scrollX;
        rect.right = std::max(area.right, rect.left + GetTotalColumnWidth());
    }
    return true;
}

int CZelListCtrl::HitTest(int x, int y) const {
    const ScreenRect area = RowArea();
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return -1;
    }
    // The test above keeps the difference from being negative. With m_top 5 and rows of 20, a
    // point 47 pixels into the area is in row 7; the blank space under the last row gives -1.
    const int row = m_top + (y - area.top) / m_itemHeight;
    return row < GetItemCount() ? row : -1;
}

bool CZelListCtrl::EnsureVisible(int row) {
    const int count = GetItemCount();
    if (count == 0) {
        return false;
    }
    // A row outside the list stands for the nearest one, so the first and last rows can be reached
    // with any number beyond them.
    row = std::clamp(row, 0, count - 1);
    const int perPage = GetCountPerPage();
    if (row < m_top) {
        SetTop(row);
    } else if (row >= m_top + perPage) {
        // The row becomes the last one in view: with 5 rows a page, row 12 gives top 8, which
        // shows rows 8 to 12.
        SetTop(row - perPage + 1);
    }
    return true;
}

void CZelListCtrl::Scroll(int rows) {
    SetTop(m_top + rows);
}

void CZelListCtrl::SetTop(int top) {
    // The last top row still fills the page: 12 rows at 5 a page stop at 7. A list that fits on
    // one page stays at 0.
    const int last = std::max(0, GetItemCount() - GetCountPerPage());
    top = std::clamp(top, 0, last);
    if (top != m_top) {
        m_top = top;
        Invalidate();
    }
    // Compared even when the top row did not change, because the bar may have been dragged to a
    // place the list did not accept.
    if (m_scrollBar != nullptr && m_scrollBar->value() != m_top) {
        m_settingScroll = true;
        m_scrollBar->setValue(m_top);
        m_settingScroll = false;
    }
}

void CZelListCtrl::UpdateScrollBar() {
    QScrollBar* bar = m_scrollBar.data();
    QWidget* widget = Widget();
    if (bar == nullptr || widget == nullptr) {
        return;
    }
    const int width = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    const int header = GetHeaderHeight();
    const int total = GetTotalColumnWidth();
    // Each bar takes room from the other's direction: settle which are needed.
    bool vertical = false;
    bool sideways = false;
    int perPage = 1;
    // Example with bars 16 wide, header 20, rows of 20: a list 200 by 100 holds 4 rows and 210
    // pixels of columns. The first pass finds the rows fitting but the columns too wide; the
    // second loses 16 pixels of height to the lower bar, fits only 3 rows and adds the vertical
    // bar. The third lets the width answer to that bar as well.
    for (int pass = 0; pass < 3; ++pass) {
        const int rowsHeight = widget->height() - header - (sideways ? width : 0);
        perPage = std::max(1, rowsHeight / m_itemHeight);
        vertical = GetItemCount() - perPage > 0;
        sideways = !m_columns.empty() && total > widget->width() - (vertical ? width : 0);
    }
    const int last = std::max(0, GetItemCount() - perPage);
    bar->setGeometry(widget->width() - width, 0, width, widget->height() - (sideways ? width : 0));
    // Covers the range too: setRange can move the value into the new limits and signal that just
    // as setValue does.
    m_settingScroll = true;
    bar->setRange(0, last);
    bar->setPageStep(perPage);
    bar->setSingleStep(1);
    bar->setValue(m_top);
    m_settingScroll = false;
    bar->setVisible(last > 0);
    if (QScrollBar* side = m_hScrollBar.data()) {
        const int visibleWidth = std::max(0, widget->width() - (vertical ? width : 0));
        side->setGeometry(0, widget->height() - width, visibleWidth, width);
        m_settingScroll = true;
        side->setRange(0, std::max(0, total - visibleWidth));
        side->setPageStep(std::max(1, visibleWidth));
        side->setSingleStep(kSideStepPixels);
        m_settingScroll = false;
        side->setVisible(sideways);
        // Runs after both bars were shown or hidden, because it takes the visible width from
        // RowArea, which looks at their flags.
        NormaliseScrollX();
    }
}

// ---- columns ---------------------------------------------------------------------------------

int CZelListCtrl::InsertColumn(int column, std::wstring title, int width) {
    const int count = GetColumnCount();
    column = std::clamp(column, 0, count);
    m_columns.insert(m_columns.begin() + column, Column{std::move(title), std::max(0, width), 0});
    // The display order keeps its columns in place; the new one shows at its index.
    for (int& index : m_columnOrder) {
        if (index >= column) {
            ++index;
        }
    }
    m_columnOrder.insert(m_columnOrder.begin() + std::min(column, count), column);
    UpdateScrollBar();
    SetTop(m_top);
    Invalidate();
    return column;
}

int CZelListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= GetColumnCount()) {
        return 0;
    }
    return m_columns[static_cast<std::size_t>(column)].width;
}

void CZelListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= GetColumnCount()) {
        return;
    }
    // A negative width counts as 0, which leaves the column in the order but takes it off the
    // screen.
    m_columns[static_cast<std::size_t>(column)].width = std::max(0, width);
    UpdateScrollBar();
    Invalidate();
}

std::wstring CZelListCtrl::GetColumnTitle(int column) const {
    if (column < 0 || column >= GetColumnCount()) {
        return {};
    }
    return m_columns[static_cast<std::size_t>(column)].title;
}

std::vector<int> CZelListCtrl::GetColumnOrder() const {
    return m_columnOrder;
}

bool CZelListCtrl::SetColumnOrder(const std::vector<int>& order) {
    const int count = GetColumnCount();
    if (static_cast<int>(order.size()) != count) {
        return false;
    }
    // The order has to name each column exactly once. For three columns 0, 2, 1 is taken; 0, 0, 1
    // is refused and the old order stays. A missing column would have no header cell, a double one
    // would be drawn twice.
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (const int index : order) {
        if (index < 0 || index >= count || seen[static_cast<std::size_t>(index)]) {
            return false;
        }
        seen[static_cast<std::size_t>(index)] = true;
    }
    m_columnOrder = order;
    Invalidate();
    return true;
}

void CZelListCtrl::SetColumnArrow(int column, int arrow) {
    if (column < 0 || column >= GetColumnCount()) {
        return;
    }
    // Only the sign is kept: above 0 is the upward arrow, below 0 the downward one, 0 none.
    m_columns[static_cast<std::size_t>(column)].arrow = arrow > 0 ? 1 : (arrow < 0 ? -1 : 0);
    Invalidate();
}

int CZelListCtrl::GetColumnArrow(int column) const {
    if (column < 0 || column >= GetColumnCount()) {
        return 0;
    }
    return m_columns[static_cast<std::size_t>(column)].arrow;
}

int CZelListCtrl::GetHeaderHeight() const {
    if (m_columns.empty()) {
        return 0;
    }
    return ListItemFont().LineHeight() + kHeaderPadding;
}

int CZelListCtrl::GetTotalColumnWidth() const {
    int total = 0;
    for (const Column& column : m_columns) {
        total += column.width;
    }
    return total;
}

void CZelListCtrl::SetScrollX(int x) {
    const int old = m_scrollX;
    m_scrollX = x;
    NormaliseScrollX();
    // Compared after the clamping, so a step against either end repaints nothing.
    if (m_scrollX != old) {
        Invalidate();
    }
}

void CZelListCtrl::NormaliseScrollX() {
    const int visible = RowArea().Width();
    // Columns of 300 pixels in a visible width of 180 scroll from 0 to 120; columns that fit stay
    // at 0.
    m_scrollX = std::clamp(m_scrollX, 0, std::max(0, GetTotalColumnWidth() - visible));
    if (m_columns.empty()) {
        m_scrollX = 0;
    }
    if (QScrollBar* side = m_hScrollBar.data(); side != nullptr && side->value() != m_scrollX) {
        m_settingScroll = true;
        side->setValue(m_scrollX);
        m_settingScroll = false;
    }
}

bool CZelListCtrl::GetHeaderItemRect(int column, ScreenRect& rect) const {
    if (column < 0 || column >= GetColumnCount()) {
        return false;
    }
    const ScreenRect area = RowArea();
    int x = area.left - m_scrollX;
    // The widths are added up in display order. With order 2, 0, 1 and widths 50, 60, 70 for
    // columns 0, 1 and 2, column 0 starts at 70 and column 1 at 120, less the sideways scroll.
    for (const int index : m_columnOrder) {
        const int width = GetColumnWidth(index);
        if (index == column) {
            rect = ScreenRect{x, 0, x + width, GetHeaderHeight()};
            return true;
        }
        x += width;
    }
    return false;
}

int CZelListCtrl::HeaderHitTest(int x) const {
    for (const int index : m_columnOrder) {
        ScreenRect cell;
        // The right edge belongs to the next column, so a border pixel has one owner and a column
        // of width 0 is never hit.
        if (GetHeaderItemRect(index, cell) && x >= cell.left && x < cell.right) {
            return index;
        }
    }
    return -1;
}

bool CZelListCtrl::OnHeaderPress(int x, int y) {
    if (m_columns.empty() || y < 0 || y >= GetHeaderHeight() || x >= RowArea().right) {
        return false;
    }
    // Set even when the press is right of the last title and m_headerPress is -1: the whole stroke
    // then belongs to the header, and its moves and release do not reach the rows.
    m_headerActive = true;
    m_headerPress = HeaderHitTest(x);
    m_headerPressPoint = ScreenPoint{x, y};
    m_headerDragging = false;
    return true;
}

void CZelListCtrl::OnHeaderMove(int x, int y) {
    if (m_headerPress < 0 || m_headerDragging) {
        return;
    }
    // Either axis alone is enough. Once set, the drag stays one even if the stylus comes back to
    // where it began.
    if (std::abs(x - m_headerPressPoint.x) > kBeginDragPixels ||
        std::abs(y - m_headerPressPoint.y) > kBeginDragPixels) {
        m_headerDragging = true;
    }
}

void CZelListCtrl::OnHeaderRelease(int x, int y) {
    // Copied and reset before anything is told, so that a handler finds no header stroke still
    // open.
    const int pressed = m_headerPress;
    const bool dragged = m_headerDragging;
    m_headerActive = false;
    m_headerPress = -1;
    m_headerDragging = false;
    if (pressed < 0) {
        return;
    }
    const int target = HeaderHitTest(x);
    if (!dragged) {
        // A click counts only if the release is on the same title; sliding off it takes the press
        // back.
        if (target == pressed && y >= 0 && y < GetHeaderHeight()) {
            const plat::WindowHandle self = Handle();
            // The click goes to OnColumnClick first and to the parent only if that returns false
            // and the window still exists.
            if (!OnColumnClick(pressed) && plat::Window::IsWindow(self)) {
                ListNotify record;
                record.code = LVN_COLUMNCLICK;
                record.subItem = pressed;
                record.action = ScreenPoint{x, y};
                Notify(record);
            }
        }
        return;
    }
    if (target < 0 || target == pressed || y < 0 || y >= GetHeaderHeight()) {
        return;
    }
    // The dragged title takes the place of the one it was dropped on.
    std::vector<int> order = m_columnOrder;
    const auto from = std::find(order.begin(), order.end(), pressed);
    const auto to = std::find(order.begin(), order.end(), target);
    if (from == order.end() || to == order.end()) {
        return;
    }
    // The place is taken before erase, which makes both iterators invalid. In 0, 1, 2, 3, dropping
    // 0 on 2 gives 1, 2, 0, 3, and dropping 3 on 1 gives 0, 3, 1, 2: the title ends at the place
    // of its target from either side.
    const auto place = to - order.begin();
    order.erase(from);
    order.insert(order.begin() + place, pressed);
    SetColumnOrder(order);
}

bool CZelListCtrl::OnColumnClick(int /*column*/) {
    // The click is not used here, so OnHeaderRelease goes on to send LVN_COLUMNCLICK.
    return false;
}

// ---- typed letters ---------------------------------------------------------------------------

int CZelListCtrl::FindRowWithPrefix(const std::wstring& typed, int startRow,
                                    const std::function<std::wstring(int row)>& textOf) const {
    const int count = GetItemCount();
    if (typed.empty() || count <= 0) {
        return -1;
    }
    // Both sides are put in capitals, so the case of the typed letters does not matter.
    const std::wstring prefix = codec::UnicodeUpper(typed);
    const int start = startRow >= 0 && startRow < count ? startRow : 0;
    // One full round from the start row: with 5 rows and start 3 the order is 3, 4, 0, 1, 2. The
    // start row itself is looked at first, and the first match wins.
    for (int i = 0; i < count; ++i) {
        const int row = (start + i) % count;
        if (codec::UnicodeUpper(textOf(row)).starts_with(prefix)) {
            return row;
        }
    }
    return -1;
}

int CZelListCtrl::FindItem(const std::wstring& /*typed*/, int /*startRow*/) {
    // No text is known here, so typing leaves the selection alone. FindRowWithPrefix does the
    // search for code that can supply the text of a row.
    return -1;
}

int CZelListCtrl::FocusedRow() const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if ((m_states[static_cast<std::size_t>(i)] & LVIS_FOCUSED) != 0) {
            return i;
        }
    }
    // With no focused row the selection mark stands in, if it still names a row.
    return m_selectionMark >= 0 && m_selectionMark < GetItemCount() ? m_selectionMark : -1;
}

void CZelListCtrl::OnChar(char32_t c) {
    const std::uint32_t now = plat::TickCount();
    // A longer pause starts a new word. Keys that are ignored below do not renew the time.
    if (now - m_lastTypeTick > kTypeResetMs) {
        m_typed.clear();
    }
    // Controls never join a search; a blank only inside one (alone it is the check box key).
    if (c < 0x20 || c == 0x7F || (c == U' ' && m_typed.empty())) {
        return;
    }
    m_lastTypeTick = now;
    m_typed.push_back(static_cast<wchar_t>(c));
    const int count = GetItemCount();
    if (count == 0) {
        return;
    }
    const int focused = FocusedRow();
    // The first letter looks from the row after the focused one, so the same letter after a pause
    // goes on to the next match. Later letters look from the focused row itself, which may still
    // fit the longer word. With focus on row 4, "b" starts at 5; if that finds row 6, "be" starts
    // at 6.
    int start = m_typed.size() == 1 ? focused + 1 : focused;
    if (start < 0 || start >= count) {
        start = 0;
    }
    const plat::WindowHandle self = Handle();
    const int row = FindItem(m_typed, start);
    // FindItem may have closed the list, so the handle is checked before any member is used again.
    if (!plat::Window::IsWindow(self) || row < 0 || row >= GetItemCount()) {
        return;
    }
    SelectOnly(row);
    EnsureVisible(row);
}

// ---- tap and hold ----------------------------------------------------------------------------

void CZelListCtrl::StartHold(int x, int y) {
    // Ends a hold left over from a press whose release never came, together with its timer.
    EndHold();
    m_holdTaken = false;
    // The row is fixed at the press; a press beside the rows starts no hold and no timer.
    m_holdRow = HitTest(x, y);
    if (m_holdRow < 0) {
        return;
    }
    m_hold.Press(ScreenPoint{x, y});
    m_holdTimer = SetTimer(kHoldTimerId, CTapAndHold::kCheckEveryMs);
}

void CZelListCtrl::EndHold() {
    if (m_holdTimer) {
        KillTimer(kHoldTimerId);
        m_holdTimer = false;
    }
    // m_holdTaken is left as it is, because the release handler reads it after this call.
    m_hold.Cancel();
    m_holdReported = false;
}

void CZelListCtrl::CheckHold() {
    // Timer, moves and release all come through here; the flag keeps one press from being reported
    // twice.
    if (!m_hold.IsDown() || m_holdReported) {
        return;
    }
    if (!m_hold.Check()) {
        // A stroke can no longer become a hold, so the timer has nothing left to look for.
        if (m_hold.GetState() == CTapAndHold::State::Moved && m_holdTimer) {
            KillTimer(kHoldTimerId);
            m_holdTimer = false;
        }
        return;
    }
    // Set and the timer stopped before the parent hears of it, since a menu or dialog opened there
    // can let further messages in.
    m_holdReported = true;
    if (m_holdTimer) {
        KillTimer(kHoldTimerId);
        m_holdTimer = false;
    }
    const int row = m_holdRow;
    // The rows may have changed since the press, so the stored row is checked again.
    if (row < 0 || row >= GetItemCount()) {
        return;
    }
    ListNotify record;
    record.code = kListTapAndHold;
    record.item = row;
    record.action = m_hold.PressPoint();
    const plat::WindowHandle self = Handle();
    const plat::LResult answer = Notify(record);
    // An answer of 0 means the parent did nothing with the hold: the press goes on, and its
    // release is an ordinary click.
    if (!plat::Window::IsWindow(self) || answer == 0) {
        return;
    }
    // The parent acted on the hold (a menu, a dialog): the press ends here and its release
    // (if it still comes) is neither a click nor a drop.
    m_holdTaken = true;
    m_hold.Cancel();
    m_pressed = false;
    m_dragging = false;
    m_capturing = false;
    m_dragSource = -1;
    ClearDropTarget();
}

// ---- rows and states -------------------------------------------------------------------------

void CZelListCtrl::SetRowCount(int count) {
    count = std::max(0, count);
    // The rows that remain keep their states and new ones start with none. Callers that replace
    // the content with the same number of rows therefore keep the old selection.
    m_states.resize(static_cast<std::size_t>(count), 0);
    // Marks that point past the new end are dropped, so later code does not take them for rows.
    if (m_selectionMark >= count) {
        m_selectionMark = -1;
    }
    if (m_dragSource >= count) {
        m_dragSource = -1;
    }
    if (m_dropTarget >= count) {
        m_dropTarget = -1;
    }
    UpdateScrollBar();
    SetTop(m_top);
    Invalidate();
}

unsigned CZelListCtrl::GetItemState(int row, unsigned mask) const {
    if (row < 0 || row >= GetItemCount()) {
        return 0;
    }
    return m_states[static_cast<std::size_t>(row)] & mask;
}

void CZelListCtrl::ChangeState(int row, unsigned state, unsigned mask, bool notify) {
    if (row < 0 || row >= GetItemCount()) {
        return;
    }
    unsigned& slot = m_states[static_cast<std::size_t>(row)];
    const unsigned old = slot;
    // Bits outside the mask keep their value. With old 3, state 4 and mask 6: 3 without 6 leaves
    // 1, 4 within 6 is 4, so the new state is 5.
    const unsigned now = (old & ~mask) | (state & mask);
    // No change means no repaint and no notice, so callers can set whole ranges again at little
    // cost.
    if (now == old) {
        return;
    }
    // Stored before the notice, so a parent that asks for the state gets the new one. Nothing of
    // the list is used after Notify.
    slot = now;
    RedrawItems(row, row);
    if (notify) {
        ListNotify record;
        record.code = LVN_ITEMCHANGED;
        record.item = row;
        record.newState = now;
        record.oldState = old;
        record.changed = kListItemState;
        Notify(record);
    }
}

bool CZelListCtrl::SetItemState(int row, unsigned state, unsigned mask) {
    if (row < -1 || row >= GetItemCount()) {
        return false;
    }
    // Row -1 means every row, and the rule of one focused or selected row is not applied to it.
    if (row == -1) {
        for (int i = 0; i < GetItemCount(); ++i) {
            ChangeState(i, state, mask, true);
        }
        return true;
    }
    // One focused row, and in a single-selection list one selected row.
    unsigned exclusive = mask & state & LVIS_FOCUSED;
    if (!m_multiSelect) {
        exclusive |= mask & state & LVIS_SELECTED;
    }
    if (exclusive != 0) {
        // The other rows lose the bit first, so the parent is not told of a second focused row
        // before the first has given it up.
        for (int i = 0; i < GetItemCount(); ++i) {
            if (i != row) {
                ChangeState(i, 0, exclusive, true);
            }
        }
    }
    ChangeState(row, state, mask, true);
    return true;
}

int CZelListCtrl::SetSelectionMark(int row) {
    const int old = m_selectionMark;
    // Stored without a range check; the code that uses it as a row tests it first.
    m_selectionMark = row;
    return old;
}

int CZelListCtrl::GetSelectedCount() const {
    return static_cast<int>(std::count_if(m_states.begin(), m_states.end(),
                                          [](unsigned s) { return (s & LVIS_SELECTED) != 0; }));
}

int CZelListCtrl::GetNextSelected(int after) const {
    // Passing -1 starts at row 0, and passing each result back in walks through the selection
    // until -1 ends it.
    for (int i = std::max(0, after + 1); i < GetItemCount(); ++i) {
        if ((m_states[static_cast<std::size_t>(i)] & LVIS_SELECTED) != 0) {
            return i;
        }
    }
    return -1;
}

void CZelListCtrl::RedrawItems(int first, int last) {
    ScreenRect a;
    ScreenRect b;
    // Both ends must be rows, otherwise nothing is repainted. A last row before the first counts
    // as the first alone.
    if (!GetItemRect(first, a) || !GetItemRect(std::max(first, last), b)) {
        return;
    }
    a.bottom = b.bottom;
    Invalidate(&a);
}

int CZelListCtrl::SelectAll(bool select) {
    SetSelectionMark(0);
    SetItemState(-1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
    // The answer is the number of rows in the list, also when the selection is being cleared.
    return GetItemCount();
}

void CZelListCtrl::SelectOnly(int row) {
    // The count is read again in each round and ChangeState checks its row, so rows removed by the
    // parent during a notice do not lead past the end.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i != row) {
            ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED, true);
        }
    }
    ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
    SetSelectionMark(row);
}

void CZelListCtrl::SetDragSource(int row) {
    // In a multiple-selection list a stroke selects a range, so there is no row to drag.
    if (m_multiSelect) {
        return;
    }
    m_dragSource = row;
    if (row < 0) {
        ClearDropTarget();
    }
}

void CZelListCtrl::ClearDropTarget() {
    if (m_dropTarget >= 0) {
        // The highlight belongs to the drawing alone, so the parent gets no LVN_ITEMCHANGED for
        // it.
        ChangeState(m_dropTarget, 0, LVIS_DROPHILITED, false);
    }
    m_dropTarget = -1;
}

// Empty here. OnRelease calls it with two different rows after a drop; the list itself does not
// reorder anything.
void CZelListCtrl::OnItemMoved(int /*source*/, int /*target*/) {}

// ---- notifications ---------------------------------------------------------------------------

plat::LResult CZelListCtrl::Notify(ListNotify& record) {
    record.from = Handle();
    record.idFrom = ChildId();
    if (plat::Window* parent = Parent()) {
        // Sent and not posted: the record lies on the caller's stack and goes by address, and the
        // parent's answer is needed at once, as CheckHold shows.
        return parent->Send(plat::WM_NOTIFY, static_cast<plat::WParam>(ChildId()),
                            reinterpret_cast<plat::LParam>(&record));
    }
    return 0;
}

void CZelListCtrl::NotifyClick(int code, int row, unsigned newState, unsigned oldState, int x,
                               int y) {
    ListNotify record;
    record.code = code;
    record.item = row;
    record.newState = newState;
    record.oldState = oldState;
    record.changed = kListItemState;
    record.action = ScreenPoint{x, y};
    Notify(record);
}

// ---- the stylus ------------------------------------------------------------------------------

int CZelListCtrl::CheckColumnWidth() const {
    if (!m_hasCheckBoxes) {
        return 0;
    }
    // The box follows the row height between 7 and 13 pixels, with 3 on either side. Rows of 20
    // give 14, cut to 13, so the column is 19 wide; rows of 12 give 6, raised to 7, so it is 13.
    return std::clamp(m_itemHeight - 2 * kBoxMargin, kSmallestBox, kLargestBox) + 2 * kBoxMargin;
}

void CZelListCtrl::OnPress(int x, int y) {
    // Each stroke measures its sideways steps from where it began.
    m_lastScroll = ScreenPoint{x, y};
    if (!m_multiSelect) {
        // A source left from the last drag would make the first move of this stroke mark a drop
        // target.
        m_dragSource = -1;
        ClearDropTarget();
        PlainPress(x, y);
        return;
    }
    if (m_hasCheckBoxes && x < CheckColumnWidth()) {
        // Remembered for the whole stroke, so that its moves and release take the plain path even
        // after leaving the check column.
        m_tapInCheckColumn = true;
        PlainPress(x, y);
        return;
    }
    if (QWidget* widget = Widget(); widget != nullptr && !widget->hasFocus()) {
        SetFocus();
    }
    // With tap-toggling a tap changes one row and moves are ignored; otherwise the stroke goes on
    // widening the range until the release.
    if (!m_tapToggle) {
        m_capturing = true;
    }
    // SelectRangeTo measures against this height to tell when the stylus has left the list at the
    // bottom.
    m_client = GetClientRect();
    const plat::WindowHandle self = Handle();
    const int row = SelectRangeTo(x, y, true);
    if (!plat::Window::IsWindow(self)) {
        return;
    }
    const bool valid = row >= 0 && row < GetItemCount();
    const bool selected = valid && m_rowEndedSelected;
    // Selected and unselected are told through the two states: a row switched on has LVIS_SELECTED
    // as the new state, one switched off has it as the old state, and a press beside the rows has
    // 0 in both.
    NotifyClick(NM_CLICK, row, selected ? LVIS_SELECTED : 0, valid && !selected ? LVIS_SELECTED : 0,
                x, y);
}

void CZelListCtrl::OnMove(int x, int y) {
    if (m_multiSelect) {
        if (m_tapInCheckColumn) {
            PlainMove(x, y);
        } else if (m_capturing) {
            SelectRangeTo(x, y, false);
        }
        return;
    }
    // Comes first, because it sends LVN_BEGINDRAG, and a parent that answers with SetDragSource
    // gets its first drop target from this same move.
    PlainMove(x, y);
    if (m_dragSource < 0) {
        return;
    }
    const int row = HitTest(x, y);
    // Off the rows the last target stays marked, so a slightly careless release still drops there.
    if (row < 0 || row == m_dropTarget) {
        return;
    }
    ClearDropTarget();
    m_dropTarget = row;
    ChangeState(row, LVIS_DROPHILITED, LVIS_DROPHILITED, false);
}

void CZelListCtrl::OnRelease(int x, int y) {
    if (!m_multiSelect) {
        // Taken before ClearDropTarget resets the target; the highlight is gone by the time
        // OnItemMoved runs.
        const int source = m_dragSource;
        const int target = m_dropTarget;
        ClearDropTarget();
        // A drop on the row it came from is no move.
        if (source >= 0 && target >= 0 && source != target) {
            const plat::WindowHandle self = Handle();
            OnItemMoved(source, target);
            if (!plat::Window::IsWindow(self)) {
                return;
            }
        }
        PlainRelease(x, y);
    } else if (m_tapInCheckColumn) {
        PlainRelease(x, y);
    } else {
        m_capturing = false;
    }
    m_tapInCheckColumn = false;
}

void CZelListCtrl::PlainPress(int x, int y) {
    if (QWidget* widget = Widget(); widget != nullptr && !widget->hasFocus()) {
        SetFocus();
    }
    const int row = HitTest(x, y);
    m_pressed = true;
    m_dragging = false;
    m_pressPoint = ScreenPoint{x, y};
    m_pressRow = row;
    if (m_hasCheckBoxes && row >= 0 && x < CheckColumnWidth()) {
        m_pressRow = -1; // a check box is toggled, never dragged
        SetCheck(row, !GetCheck(row));
        return;
    }
    if (row >= 0) {
        if (m_multiSelect) {
            ChangeState(row, LVIS_SELECTED, LVIS_SELECTED, true);
            SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
            SetSelectionMark(row);
        } else {
            SelectOnly(row);
        }
    } else if (!m_multiSelect) {
        // In a single-selection list a tap on the blank space takes the selection away; the focus
        // stays where it was.
        SetItemState(-1, 0, LVIS_SELECTED);
    }
}

void CZelListCtrl::PlainMove(int x, int y) {
    if (!m_pressed || m_dragging || m_pressRow < 0) {
        return;
    }
    // Each axis is measured alone, and a shift of exactly kBeginDragPixels still belongs to a tap.
    if (std::abs(x - m_pressPoint.x) <= kBeginDragPixels &&
        std::abs(y - m_pressPoint.y) <= kBeginDragPixels) {
        return;
    }
    // Set before the notice, so one press sends LVN_BEGINDRAG once. The notice carries the point
    // of the press, where the row was taken hold of, and not the present one.
    m_dragging = true;
    ListNotify record;
    record.code = LVN_BEGINDRAG;
    record.item = m_pressRow;
    record.action = m_pressPoint;
    Notify(record);
}

void CZelListCtrl::PlainRelease(int x, int y) {
    const bool click = m_pressed && !m_dragging;
    // The pressed row counts even if the stylus slid a few pixels onto its neighbour; only a press
    // without a row is looked up at the release.
    const int row = m_pressRow >= 0 ? m_pressRow : HitTest(x, y);
    m_pressed = false;
    m_dragging = false;
    if (click) {
        NotifyClick(NM_CLICK, row, 0, 0, x, y);
    }
}

int CZelListCtrl::SelectRangeTo(int x, int y, bool press) {
    m_rowEndedSelected = true;
    ScreenRect first;
    if (!GetItemRect(m_top, first) || first.Height() <= 0) {
        return -1;
    }
    const int height = first.Height();
    const int firstTop = first.top;
    // HitTest would give -1 outside the list, but a range has to go on there, so the row is
    // computed from y alone. With top 5, rows of 20 and the first row at 0, y 47 gives 7. The
    // first row's place does not depend on the scroll, so the same firstTop serves after
    // scrolling.
    const auto rowFrom = [&](int top) { return top + (y - firstTop) / height; };
    int row = rowFrom(m_top);
    // Outside the list it scrolls only when the stylus also moves sideways by more than
    // kScrollStepPixels, and the point is then stored anew. Wiggling left and right therefore sets
    // the speed, and a resting stylus does not run through the list.
    const bool sideways = std::abs(m_lastScroll.x - x) > kScrollStepPixels;
    if (y < 0 && m_top > 0 && sideways) {
        EnsureVisible(m_top - 1);
        row = rowFrom(m_top);
        m_lastScroll = ScreenPoint{x, y};
    } else if (y > m_client.Height() && sideways) {
        // Brings the row under the stylus into view. With 5 rows of 20, top 0 and y 110, that is
        // row 5, so the top becomes 1 and the row under the stylus is then 6.
        EnsureVisible(row);
        row = rowFrom(m_top);
        m_lastScroll = ScreenPoint{x, y};
    }
    const int count = GetItemCount();
    const bool valid = row >= 0 && row < count;
    if (press) {
        // The press sets the fixed end of the range; later moves leave the mark alone and shift
        // only the other end.
        SetSelectionMark(row);
        if (valid) {
            SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
        }
        if (m_tapToggle) {
            if (!valid) {
                m_rowEndedSelected = false;
            } else if (GetItemState(row, LVIS_SELECTED) != 0) {
                ChangeState(row, 0, LVIS_SELECTED, true);
                m_rowEndedSelected = false;
            } else {
                ChangeState(row, LVIS_SELECTED, LVIS_SELECTED, true);
            }
            // A toggle ends here, so the other rows keep their selection; the range code below
            // would clear them.
            return row;
        }
    }
    m_anchor = m_selectionMark;
    if (m_anchor < 0) {
        m_rangeFirst = m_rangeLast = -1;
        return row;
    }
    // Works in both directions: with the anchor at 6 and the stylus at row 3, the range is 3 to 6.
    m_rangeFirst = std::min(m_anchor, row);
    m_rangeLast = std::max(m_anchor, row);
    for (int i = 0; i < GetItemCount(); ++i) {
        const bool inside = i >= m_rangeFirst && i <= m_rangeLast;
        // Rows the stylus has gone back over are cleared again. Only real changes send a notice,
        // so a move within one row is silent.
        ChangeState(i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED, true);
    }
    m_rowEndedSelected = valid;
    return row;
}

// ---- keys ------------------------------------------------------------------------------------

void CZelListCtrl::OnKey(unsigned key) {
    const int count = GetItemCount();
    if (count == 0) {
        return;
    }
    // -1 stands for no current row. Down then gives row 0, and a page down with 5 rows a page
    // gives 4, the last row of the first page.
    int row = m_selectionMark >= 0 && m_selectionMark < count ? m_selectionMark : -1;
    switch (key) {
    case plat::VK_UP:
        // Without a current row, up starts at the first one as well.
        row = row < 0 ? 0 : row - 1;
        break;
    case plat::VK_DOWN:
        row = row + 1;
        break;
    case plat::VK_PRIOR:
        row = row - GetCountPerPage();
        break;
    case plat::VK_NEXT:
        row = row + GetCountPerPage();
        break;
    case plat::VK_HOME:
        row = 0;
        break;
    case plat::VK_END:
        row = count - 1;
        break;
    case plat::VK_SPACE:
        if (m_hasCheckBoxes && row >= 0) {
            SetCheck(row, !GetCheck(row));
        }
        // Returns without selecting, so the check box changes and the selection stays.
        return;
    case plat::VK_LEFT:
    case plat::VK_RIGHT:
        if (!m_columns.empty()) {
            SetScrollX(m_scrollX + (key == plat::VK_LEFT ? -kSideStepPixels : kSideStepPixels));
        }
        return;
    default:
        return;
    }
    // A step past either end stops at the end: page up from row 2 with 5 rows a page gives -3,
    // hence 0.
    row = std::clamp(row, 0, count - 1);
    SelectOnly(row);
    EnsureVisible(row);
}

// ---- painting --------------------------------------------------------------------------------

void CZelListCtrl::DrawRowBackground(plat::DC& dc, int row, const ScreenRect& rect,
                                     unsigned state) const {
    // Row 0 is even, so the list begins with the grey stripe and the white one follows.
    DrawRowBackground(dc, row, rect, state, (row % 2) != 0 ? kOddRow : kEvenRow);
}

void CZelListCtrl::DrawRowBackground(plat::DC& dc, int row, const ScreenRect& rect, unsigned state,
                                     Color fill) const {
    // The drop target looks like a selected row, even if the state passed in lacks that bit.
    const bool marked =
        (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0 || (row >= 0 && row == m_dropTarget);
    Color text = 0;
    if (marked) {
        dc.FillRect(rect, Palette(QPalette::Highlight));
        text = Palette(QPalette::HighlightedText);
    } else {
        dc.FillRect(rect, fill);
    }
    // Text colour and transparent mode stay set in the context, so text drawn on the row
    // afterwards fits its background.
    dc.SetTextColor(text);
    dc.SetBkMode(plat::BkMode::Transparent);
    if ((state & LVIS_FOCUSED) != 0) {
        FocusFrame(dc, rect, text);
    }
}

void CZelListCtrl::FocusFrame(plat::DC& dc, const ScreenRect& rect, Color text) const {
    const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Dot, 1, text});
    // The null brush leaves the inside alone; any other would paint over the background just
    // filled.
    const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Null());
    dc.Rectangle(rect);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void CZelListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    // Draws the background only; Paint has already taken the check box column off the left of the
    // rectangle.
    DrawRowBackground(dc, row, rect, state);
}

void CZelListCtrl::Paint(plat::DC& dc, const ScreenRect& paintArea) {
    ScreenRect area = paintArea;
    if (!m_columns.empty()) {
        // Rows stay below the header and left of the scroll bars.
        const ScreenRect rows = RowArea();
        area.left = std::max(area.left, rows.left);
        area.top = std::max(area.top, rows.top);
        area.right = std::min(area.right, rows.right);
        area.bottom = std::min(area.bottom, rows.bottom);
        if (area.left < area.right && area.top < area.bottom) {
            dc.SetClipRect(&area);
        }
    }
    const int count = GetItemCount();
    const int checkWidth = CheckColumnWidth();
    for (int row = m_top; row < count; ++row) {
        ScreenRect rect;
        // Rows come from top to bottom, so the first one that starts below the area ends the loop.
        if (!GetItemRect(row, rect) || rect.top >= area.bottom) {
            break;
        }
        if (rect.bottom <= area.top) {
            continue;
        }
        unsigned state = m_states[static_cast<std::size_t>(row)];
        if (row == m_dropTarget) {
            state |= LVIS_DROPHILITED;
        }
        ScreenRect label = rect;
        if (checkWidth > 0) {
            ScreenRect column = rect;
            column.right = std::min(rect.right, rect.left + checkWidth);
            label.left = column.right;
            // Drawn without the focus bit, so that the dotted frame goes round the label and not
            // round the box as well.
            DrawRowBackground(dc, row, column, state & ~LVIS_FOCUSED);
            const int side = checkWidth - 2 * kBoxMargin;
            // Centred in the row: a box of 13 in a row of 20 starts 3 pixels down.
            const int top = rect.top + (rect.Height() - side) / 2;
            const ScreenRect box{column.left + kBoxMargin, top, column.left + kBoxMargin + side,
                                 top + side};
            const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, 0});
            const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Solid(0x00FFFFFF));
            dc.Rectangle(box);
            if ((state & LVIS_CHECKED) != 0) {
                // A tick: down to the lower third, then up to the top right.
                const int l = box.left + 2;
                const int r = box.right - 2;
                const int b = box.bottom - 3;
                // The first stroke goes as far down as it goes right. For a box from 3 to 16, l is
                // 5, r is 14 and mid is 8, so it starts 3 pixels above the lowest point.
                const int mid = l + (r - l) / 3;
                const plat::Pen tick{plat::PenStyle::Solid, 2, 0};
                dc.SelectPen(tick);
                dc.MoveTo(l, b - (mid - l));
                dc.LineTo(mid, b);
                dc.LineTo(r, box.top + 2);
            }
            dc.SelectBrush(oldBrush);
            dc.SelectPen(oldPen);
        }
        DrawItem(dc, row, label, state);
    }
    if (!m_columns.empty()) {
        // The clip for the rows ends here, as the header lies above it.
        dc.SetClipRect(nullptr);
        PaintHeader(dc);
    }
}

void CZelListCtrl::PaintHeader(plat::DC& dc) {
    const ScreenRect rows = RowArea();
    const ScreenRect header{rows.left, 0, rows.right, GetHeaderHeight()};
    if (header.Width() <= 0 || header.Height() <= 0) {
        return;
    }
    dc.SetClipRect(&header);
    dc.FillRect(header, Palette(QPalette::Button));
    const Color shadow = Palette(QPalette::Dark);
    const Color light = Palette(QPalette::Light);
    const plat::Font oldFont = dc.SelectFont(ListItemFont());
    dc.SetBkMode(plat::BkMode::Transparent);
    dc.SetTextColor(Palette(QPalette::ButtonText));
    const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, shadow});
    for (const int index : m_columnOrder) {
        ScreenRect cell;
        if (!GetHeaderItemRect(index, cell) || cell.Width() <= 0) {
            continue;
        }
        // Columns scrolled out completely are passed over; those partly in view are drawn whole
        // and cut by the clip.
        if (cell.right <= header.left || cell.left >= header.right) {
            continue;
        }
        const bool pressed = m_headerActive && index == m_headerPress;
        if (pressed) {
            dc.FillRect(cell, Palette(QPalette::Mid));
        }
        const int arrow = GetColumnArrow(index);
        ScreenRect text = cell;
        text.left += kTitleMargin;
        if (arrow != 0) {
            ScreenRect glyph = cell;
            glyph.right -= kTitleMargin;
            DrawArrow(dc, glyph, arrow);
            // Room for the arrow is a square of the header height and a margin. In a cell 100 wide
            // and 22 high the glyph ends at 95 and the title has to end at 68. In a narrow column
            // the title shrinks to nothing and not below.
            text.right = std::max(text.left, glyph.right - (cell.Height() + kTitleMargin));
        }
        std::wstring title = GetColumnTitle(index);
        ShortenTextToFit(title, dc, text, GetTextSize(dc, title).cx, 0);
        dc.SetClipRect(nullptr);
        // Only the clip is cut to the header. The text keeps its full rectangle, so a title
        // scrolled half out moves with its column and does not cling to the edge.
        ScreenRect clip = text;
        clip.left = std::max(clip.left, header.left);
        clip.right = std::min(clip.right, header.right);
        if (clip.left < clip.right) {
            dc.SetClipRect(&clip);
            dc.DrawText(title, text, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
        }
        // Back to the header's own clip, since the edges of the cell lie outside the title's
        // rectangle.
        dc.SetClipRect(&header);
        // A raised button: light on the left, shadow on the right.
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, light});
        dc.MoveTo(cell.left, cell.bottom - 2);
        dc.LineTo(cell.left, cell.top);
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, shadow});
        dc.MoveTo(cell.right - 1, cell.top);
        dc.LineTo(cell.right - 1, cell.bottom);
    }
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, shadow});
    dc.MoveTo(header.left, header.bottom - 1);
    dc.LineTo(header.right, header.bottom - 1);
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
    dc.SetClipRect(nullptr);
}

void CZelListCtrl::DrawArrow(plat::DC& dc, const ScreenRect& cell, int arrow) const {
    // An odd side, so that the apex has a centre pixel.
    int side = cell.Height() >= 16 ? 12 : cell.Height() - 4;
    if (side % 2 == 0) {
        ++side;
    }
    if (side < 3) {
        return;
    }
    const int left = cell.right - side;
    const int top = cell.top + (cell.Height() - side) / 2;
    const int right = left + side - 1;
    const int bottom = top + side - 1;
    const int centre = left + side / 2;
    const Color shadow = Palette(QPalette::Dark);
    const Color light = Palette(QPalette::Light);
    const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, shadow});
    // Filled, so that the arrow reads at a glance on a bright screen; the edges give it the
    // raised look of the header's buttons.
    const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Solid(shadow));
    const ScreenPoint up[] = {{left, bottom}, {centre, top}, {right, bottom}};
    const ScreenPoint down[] = {{left, top}, {centre, bottom}, {right, top}};
    // Upward for a positive arrow: base at the bottom, apex at the top centre. The downward one is
    // its mirror image.
    dc.Polygon(arrow > 0 ? up : down, 3);
    dc.SelectBrush(oldBrush);
    // The edges are drawn over the filled shape, the left one dark and the right one light. The
    // light base belongs to the upward arrow; the downward one has its base at the top, in the
    // dark pen.
    if (arrow > 0) {
        dc.MoveTo(left, bottom);
        dc.LineTo(centre - 1, top);
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, light});
        dc.MoveTo(centre, top);
        dc.LineTo(right, bottom);
        dc.LineTo(left, bottom);
    } else {
        dc.MoveTo(centre - 1, bottom);
        dc.LineTo(left, top);
        dc.LineTo(right, top);
        dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, light});
        dc.MoveTo(centre, bottom);
        dc.LineTo(right, top);
    }
    dc.SelectPen(oldPen);
}

// ---- messages --------------------------------------------------------------------------------

plat::LResult CZelListCtrl::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // Taken apart for every message, but a position only where the stylus messages use it.
    const int x = plat::LowWordSigned(lParam);
    const int y = plat::HighWordSigned(lParam);
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
        if (OnHeaderPress(x, y)) {
            Invalidate();
            return 0;
        }
        // Starts before OnPress, whose notices may close the list; nothing of the list is used
        // after that call.
        StartHold(x, y);
        OnPress(x, y);
        return 0;
    case plat::WM_LBUTTONDBLCLK: {
        if (OnHeaderPress(x, y)) {
            Invalidate();
            return 0;
        }
        // A second tap in quick succession is a tap of its own (a toggle, a check), then a
        // double tap for the owner.
        const plat::WindowHandle self = Handle();
        StartHold(x, y);
        OnPress(x, y);
        if (plat::Window::IsWindow(self)) {
            // The parent has had an NM_CLICK from OnPress where the press was a range or toggle
            // tap, so the double tap comes after it. The handle is checked between the two.
            NotifyClick(NM_DBLCLK, HitTest(x, y), 0, 0, x, y);
        }
        return 0;
    }
    case plat::WM_MOUSEMOVE:
        if ((wParam & plat::MK_LBUTTON) != 0) {
            // A stroke that began on the header stays with it, even when the stylus moves down
            // over the rows.
            if (m_headerActive) {
                OnHeaderMove(x, y);
                return 0;
            }
            // After a hold the parent has taken, the rest of the stroke neither selects nor drags.
            if (m_holdTaken) {
                return 0;
            }
            if (m_hold.IsDown()) {
                const plat::WindowHandle self = Handle();
                m_hold.Move(ScreenPoint{x, y});
                CheckHold();
                if (!plat::Window::IsWindow(self) || m_holdTaken) {
                    return 0;
                }
            }
            OnMove(x, y);
        }
        return 0;
    case plat::WM_LBUTTONUP: {
        if (m_headerActive) {
            OnHeaderRelease(x, y);
            Invalidate();
            return 0;
        }
        const plat::WindowHandle self = Handle();
        // A hold the timer had no chance to report still counts.
        CheckHold();
        if (!plat::Window::IsWindow(self)) {
            return 0;
        }
        // Stops the timer and forgets the press before OnRelease, which may tell the parent and
        // lose the window.
        EndHold();
        if (m_holdTaken) {
            // The release belongs to the hold and ends here. OnRelease does not run, so its check
            // column flag has to be reset in this place.
            m_holdTaken = false;
            m_tapInCheckColumn = false;
            return 0;
        }
        OnRelease(x, y);
        return 0;
    }
    case plat::WM_TIMER:
        if (wParam == kHoldTimerId) {
            CheckHold();
            return 0;
        }
        // Timers with other ids go on to the base class.
        break;
    case plat::WM_CHAR:
        OnChar(static_cast<char32_t>(wParam));
        return 0;
    case plat::WM_KEYDOWN:
        OnKey(static_cast<unsigned>(wParam));
        return 0;
    case plat::WM_VSCROLL:
        // The code is in the low word; kinds of scrolling not named here are answered without an
        // effect.
        switch (plat::LowWord(wParam)) {
        case plat::SB_LINEUP:
            Scroll(-1);
            break;
        case plat::SB_LINEDOWN:
            Scroll(1);
            break;
        case plat::SB_PAGEUP:
            Scroll(-GetCountPerPage());
            break;
        case plat::SB_PAGEDOWN:
            Scroll(GetCountPerPage());
            break;
        default:
            break;
        }
        return 0;
    case plat::WM_SIZE:
        // The bars first, since a new height changes the rows on a page and with them the last top
        // row. The base class gets the message as well.
        UpdateScrollBar();
        SetTop(m_top);
        break;
    case plat::WM_PAINT:
        if (plat::DC* dc = PaintDC(wParam)) {
            const ScreenRect* area = PaintRect(lParam);
            Paint(*dc, area != nullptr ? *area : GetClientRect());
        }
        return 0;
    case plat::WM_DESTROY:
        // Stops the hold timer while the window still exists and closes any open stroke; the base
        // class then does its own part.
        EndHold();
        m_capturing = false;
        m_pressed = false;
        m_headerActive = false;
        m_headerPress = -1;
        break;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
