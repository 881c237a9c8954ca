#include "ui/base/ZelListCtrl.h"

#include "config/settings/Settings.h"
#include "config/style/gui/StyleHandles.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/draw/DC.h"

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

Color Palette(QPalette::ColorRole role) {
    return plat::QColorToColor(QApplication::palette().color(QPalette::Active, role));
}

} // namespace

CZelListCtrl::~CZelListCtrl() {
    Destroy();
}

bool CZelListCtrl::Create(plat::Window* parent, const ScreenRect& rect, int id, unsigned style) {
    m_style = style;
    if (!plat::Window::Create(parent, rect, id, true)) {
        return false;
    }
    auto* bar = new QScrollBar(Qt::Vertical, Widget());
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) {
        if (!m_settingScroll) {
            SetTop(value);
        }
    });
    m_scrollBar = bar;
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
    m_multiSelect = (m_style & kSingleSel) == 0;
    m_hasCheckBoxes = (m_style & kCheckBoxes) != 0;
    RemeasureItems();
}

int CZelListCtrl::MeasureItem() {
    return ListItemFont().LineHeight() + 4;
}

plat::Font CZelListCtrl::ListItemFont() {
    if (const CSettings* settings = GetAppSettings()) {
        return plat::Font(MakeDrawFontDesc(settings->fonts.listItem.GetLogFont()));
    }
    return plat::Font();
}

void CZelListCtrl::RemeasureItems() {
    m_itemHeight = std::max(1, MeasureItem());
    UpdateScrollBar();
    SetTop(m_top);
    Invalidate();
}

// ---- geometry --------------------------------------------------------------------------------

ScreenRect CZelListCtrl::RowArea() const {
    ScreenRect area = GetClientRect();
    if (m_scrollBar != nullptr && !m_scrollBar->isHidden()) {
        area.right = std::max(area.left, area.right - m_scrollBar->width());
    }
    return area;
}

int CZelListCtrl::GetCountPerPage() const {
    return std::max(1, GetClientRect().Height() / m_itemHeight);
}

bool CZelListCtrl::GetItemRect(int row, ScreenRect& rect) const {
    if (row < 0 || row >= GetItemCount()) {
        return false;
    }
    const ScreenRect area = RowArea();
    const int top = area.top + (row - m_top) * m_itemHeight;
    rect = ScreenRect{area.left, top, area.right, top + m_itemHeight};
    return true;
}

int CZelListCtrl::HitTest(int x, int y) const {
    const ScreenRect area = RowArea();
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return -1;
    }
    const int row = m_top + (y - area.top) / m_itemHeight;
    return row < GetItemCount() ? row : -1;
}

bool CZelListCtrl::EnsureVisible(int row) {
    const int count = GetItemCount();
    if (count == 0) {
        return false;
    }
    row = std::clamp(row, 0, count - 1);
    const int perPage = GetCountPerPage();
    if (row < m_top) {
        SetTop(row);
    } else if (row >= m_top + perPage) {
        SetTop(row - perPage + 1);
    }
    return true;
}

void CZelListCtrl::Scroll(int rows) {
    SetTop(m_top + rows);
}

void CZelListCtrl::SetTop(int top) {
    const int last = std::max(0, GetItemCount() - GetCountPerPage());
    top = std::clamp(top, 0, last);
    if (top != m_top) {
        m_top = top;
        Invalidate();
    }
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
    const int perPage = GetCountPerPage();
    const int last = std::max(0, GetItemCount() - perPage);
    const int width = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    bar->setGeometry(widget->width() - width, 0, width, widget->height());
    m_settingScroll = true;
    bar->setRange(0, last);
    bar->setPageStep(perPage);
    bar->setSingleStep(1);
    bar->setValue(m_top);
    m_settingScroll = false;
    bar->setVisible(last > 0);
}

// ---- rows and states -------------------------------------------------------------------------

void CZelListCtrl::SetRowCount(int count) {
    count = std::max(0, count);
    m_states.resize(static_cast<std::size_t>(count), 0);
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
    const unsigned now = (old & ~mask) | (state & mask);
    if (now == old) {
        return;
    }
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
    m_selectionMark = row;
    return old;
}

int CZelListCtrl::GetSelectedCount() const {
    return static_cast<int>(std::count_if(m_states.begin(), m_states.end(),
                                          [](unsigned s) { return (s & LVIS_SELECTED) != 0; }));
}

int CZelListCtrl::GetNextSelected(int after) const {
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
    if (!GetItemRect(first, a) || !GetItemRect(std::max(first, last), b)) {
        return;
    }
    a.bottom = b.bottom;
    Invalidate(&a);
}

int CZelListCtrl::SelectAll(bool select) {
    SetSelectionMark(0);
    SetItemState(-1, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
    return GetItemCount();
}

void CZelListCtrl::SelectOnly(int row) {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i != row) {
            ChangeState(i, 0, LVIS_SELECTED | LVIS_FOCUSED, true);
        }
    }
    ChangeState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, true);
    SetSelectionMark(row);
}

void CZelListCtrl::SetDragSource(int row) {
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
        ChangeState(m_dropTarget, 0, LVIS_DROPHILITED, false);
    }
    m_dropTarget = -1;
}

void CZelListCtrl::OnItemMoved(int /*source*/, int /*target*/) {}

// ---- notifications ---------------------------------------------------------------------------

void CZelListCtrl::Notify(ListNotify& record) {
    record.from = Handle();
    record.idFrom = ChildId();
    if (plat::Window* parent = Parent()) {
        parent->Send(plat::WM_NOTIFY, static_cast<plat::WParam>(ChildId()),
                     reinterpret_cast<plat::LParam>(&record));
    }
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
    return std::clamp(m_itemHeight - 2 * kBoxMargin, kSmallestBox, kLargestBox) + 2 * kBoxMargin;
}

void CZelListCtrl::OnPress(int x, int y) {
    // Each stroke measures its sideways steps from where it began.
    m_lastScroll = ScreenPoint{x, y};
    if (!m_multiSelect) {
        m_dragSource = -1;
        ClearDropTarget();
        PlainPress(x, y);
        return;
    }
    if (m_hasCheckBoxes && x < CheckColumnWidth()) {
        m_tapInCheckColumn = true;
        PlainPress(x, y);
        return;
    }
    if (QWidget* widget = Widget(); widget != nullptr && !widget->hasFocus()) {
        SetFocus();
    }
    if (!m_tapToggle) {
        m_capturing = true;
    }
    m_client = GetClientRect();
    const plat::WindowHandle self = Handle();
    const int row = SelectRangeTo(x, y, true);
    if (!plat::Window::IsWindow(self)) {
        return;
    }
    const bool valid = row >= 0 && row < GetItemCount();
    const bool selected = valid && m_rowEndedSelected;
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
    PlainMove(x, y);
    if (m_dragSource < 0) {
        return;
    }
    const int row = HitTest(x, y);
    if (row < 0 || row == m_dropTarget) {
        return;
    }
    ClearDropTarget();
    m_dropTarget = row;
    ChangeState(row, LVIS_DROPHILITED, LVIS_DROPHILITED, false);
}

void CZelListCtrl::OnRelease(int x, int y) {
    if (!m_multiSelect) {
        const int source = m_dragSource;
        const int target = m_dropTarget;
        ClearDropTarget();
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
        SetItemState(-1, 0, LVIS_SELECTED);
    }
}

void CZelListCtrl::PlainMove(int x, int y) {
    if (!m_pressed || m_dragging || m_pressRow < 0) {
        return;
    }
    if (std::abs(x - m_pressPoint.x) <= kBeginDragPixels &&
        std::abs(y - m_pressPoint.y) <= kBeginDragPixels) {
        return;
    }
    m_dragging = true;
    ListNotify record;
    record.code = LVN_BEGINDRAG;
    record.item = m_pressRow;
    record.action = m_pressPoint;
    Notify(record);
}

void CZelListCtrl::PlainRelease(int x, int y) {
    const bool click = m_pressed && !m_dragging;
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
    const auto rowFrom = [&](int top) { return top + (y - firstTop) / height; };
    int row = rowFrom(m_top);
    const bool sideways = std::abs(m_lastScroll.x - x) > kScrollStepPixels;
    if (y < 0 && m_top > 0 && sideways) {
        EnsureVisible(m_top - 1);
        row = rowFrom(m_top);
        m_lastScroll = ScreenPoint{x, y};
    } else if (y > m_client.Height() && sideways) {
        EnsureVisible(row);
        row = rowFrom(m_top);
        m_lastScroll = ScreenPoint{x, y};
    }
    const int count = GetItemCount();
    const bool valid = row >= 0 && row < count;
    if (press) {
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
            return row;
        }
    }
    m_anchor = m_selectionMark;
    if (m_anchor < 0) {
        m_rangeFirst = m_rangeLast = -1;
        return row;
    }
    m_rangeFirst = std::min(m_anchor, row);
    m_rangeLast = std::max(m_anchor, row);
    for (int i = 0; i < GetItemCount(); ++i) {
        const bool inside = i >= m_rangeFirst && i <= m_rangeLast;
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
    int row = m_selectionMark >= 0 && m_selectionMark < count ? m_selectionMark : -1;
    switch (key) {
    case plat::VK_UP:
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
        return;
    default:
        return;
    }
    row = std::clamp(row, 0, count - 1);
    SelectOnly(row);
    EnsureVisible(row);
}

// ---- painting --------------------------------------------------------------------------------

void CZelListCtrl::DrawRowBackground(plat::DC& dc, int row, const ScreenRect& rect,
                                     unsigned state) const {
    const bool marked =
        (state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0 || (row >= 0 && row == m_dropTarget);
    Color text = 0;
    if (marked) {
        dc.FillRect(rect, Palette(QPalette::Highlight));
        text = Palette(QPalette::HighlightedText);
    } else {
        dc.FillRect(rect, (row % 2) != 0 ? kOddRow : kEvenRow);
    }
    dc.SetTextColor(text);
    dc.SetBkMode(plat::BkMode::Transparent);
    if ((state & LVIS_FOCUSED) != 0) {
        const plat::Pen oldPen = dc.SelectPen(plat::Pen{plat::PenStyle::Dot, 1, text});
        const plat::Brush oldBrush = dc.SelectBrush(plat::Brush::Null());
        dc.Rectangle(rect);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
    }
}

void CZelListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
}

void CZelListCtrl::Paint(plat::DC& dc, const ScreenRect& area) {
    const int count = GetItemCount();
    const int checkWidth = CheckColumnWidth();
    for (int row = m_top; row < count; ++row) {
        ScreenRect rect;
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
            DrawRowBackground(dc, row, column, state & ~LVIS_FOCUSED);
            const int side = checkWidth - 2 * kBoxMargin;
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
}

// ---- messages --------------------------------------------------------------------------------

plat::LResult CZelListCtrl::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    const int x = plat::LowWordSigned(lParam);
    const int y = plat::HighWordSigned(lParam);
    switch (msg) {
    case plat::WM_LBUTTONDOWN:
        OnPress(x, y);
        return 0;
    case plat::WM_LBUTTONDBLCLK: {
        // A second tap in quick succession is a tap of its own (a toggle, a check), then a
        // double tap for the owner.
        const plat::WindowHandle self = Handle();
        OnPress(x, y);
        if (plat::Window::IsWindow(self)) {
            NotifyClick(NM_DBLCLK, HitTest(x, y), 0, 0, x, y);
        }
        return 0;
    }
    case plat::WM_MOUSEMOVE:
        if ((wParam & plat::MK_LBUTTON) != 0) {
            OnMove(x, y);
        }
        return 0;
    case plat::WM_LBUTTONUP:
        OnRelease(x, y);
        return 0;
    case plat::WM_KEYDOWN:
        OnKey(static_cast<unsigned>(wParam));
        return 0;
    case plat::WM_VSCROLL:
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
        m_capturing = false;
        m_pressed = false;
        break;
    default:
        break;
    }
    return plat::Window::OnMessage(msg, wParam, lParam);
}
