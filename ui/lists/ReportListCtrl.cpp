/*
 * Gives the base list rows with texts, an image and a data value, arranged in percentage columns.
 * The contents live in m_rows, while the row count, check marks, selection and selection mark stay
 * with the base list. An insertion, deletion, move or swap therefore changes m_rows first and then
 * calls ReorderStates with a map from new rows to old ones, which brings the base list into line.
 * Drawing and type-ahead search read the texts back from m_rows.
 */
#include "ui/lists/ReportListCtrl.h"

#include "config/commands/gui/IconList.h"
#include "core/codec/TextBasics.h"
#include "core/gui/FontHelpers.h"
#include "core/text/LoadStr.h"
#include "platform/gui/draw/DC.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <numeric>
#include <utility>

namespace {

constexpr int kCellMargin = 3;
// The states that travel with a row. One left out here would not be carried along when rows are
// reordered.
constexpr unsigned kAllStates = LVIS_FOCUSED | LVIS_SELECTED | LVIS_DROPHILITED | LVIS_CHECKED;

} // namespace

std::wstring NoActionText() {
    return LoadStr(kNoActionTextId, L"<no action>");
}

CReportListCtrl::~CReportListCtrl() = default;

const CReportListCtrl::Row* CReportListCtrl::RowAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size()) {
        return nullptr;
    }
    return &m_rows[static_cast<std::size_t>(row)];
}

CReportListCtrl::Row* CReportListCtrl::RowAt(int row) {
    return const_cast<Row*>(std::as_const(*this).RowAt(row));
}

// from[row] names the old row now shown at row, -1 for a new one; inserting at 1 into three rows
// gives {0, -1, 1, 2}. m_rows already has its new length on entry, but the base list still has the
// old count, and its states have to be read before SetRowCount changes it.
void CReportListCtrl::ReorderStates(const std::vector<int>& from) {
    const int oldCount = GetItemCount();
    std::vector<unsigned> old(static_cast<std::size_t>(oldCount));
    for (int row = 0; row < oldCount; ++row) {
        old[static_cast<std::size_t>(row)] = GetItemState(row, kAllStates);
    }
    const int oldMark = GetSelectionMark();
    const int count = static_cast<int>(from.size());
    SetRowCount(count);
    int mark = -1;
    for (int row = 0; row < count; ++row) {
        const int source = from[static_cast<std::size_t>(row)];
        const unsigned wanted =
            source >= 0 && source < oldCount ? old[static_cast<std::size_t>(source)] : 0;
        if (GetItemState(row, kAllStates) != wanted) {
            SetItemState(row, wanted, kAllStates);
        }
        // A mark on a deleted row finds no source and ends as -1.
        if (source >= 0 && source == oldMark) {
            mark = row;
        }
    }
    SetSelectionMark(mark);
}

int CReportListCtrl::InsertItem(int row, std::wstring text, int image, std::uintptr_t data) {
    const int count = static_cast<int>(m_rows.size());
    // A row out of range goes to the nearer end, so callers have to use the returned row.
    row = std::clamp(row, 0, count);
    Row added;
    added.texts.push_back(std::move(text));
    added.image = image;
    added.data = data;
    m_rows.insert(m_rows.begin() + row, std::move(added));
    std::vector<int> from;
    from.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        from.push_back(i < row ? i : (i == row ? -1 : i - 1));
    }
    ReorderStates(from);
    return row;
}

bool CReportListCtrl::DeleteItem(int row) {
    const int count = static_cast<int>(m_rows.size());
    if (row < 0 || row >= count) {
        return false;
    }
    m_rows.erase(m_rows.begin() + row);
    std::vector<int> from;
    from.reserve(static_cast<std::size_t>(count) - 1);
    for (int i = 0; i + 1 < count; ++i) {
        from.push_back(i < row ? i : i + 1);
    }
    ReorderStates(from);
    return true;
}

bool CReportListCtrl::MoveItem(int source, int target) {
    const int count = static_cast<int>(m_rows.size());
    if (source < 0 || source >= count || target < 0 || target >= count) {
        return false;
    }
    if (source == target) {
        return true;
    }
    Row moved = std::move(m_rows[static_cast<std::size_t>(source)]);
    m_rows.erase(m_rows.begin() + source);
    // The target is the row's final position, counted after the removal: moving A to 2 in A, B, C,
    // D gives B, C, A, D and the map {1, 2, 0, 3}.
    m_rows.insert(m_rows.begin() + target, std::move(moved));
    std::vector<int> from(static_cast<std::size_t>(count));
    std::iota(from.begin(), from.end(), 0);
    from.erase(from.begin() + source);
    from.insert(from.begin() + target, source);
    ReorderStates(from);
    Invalidate();
    return true;
}

bool CReportListCtrl::SwapItems(int a, int b) {
    const int count = static_cast<int>(m_rows.size());
    if (a < 0 || a >= count || b < 0 || b >= count) {
        return false;
    }
    std::swap(m_rows[static_cast<std::size_t>(a)], m_rows[static_cast<std::size_t>(b)]);
    std::vector<int> from(static_cast<std::size_t>(count));
    std::iota(from.begin(), from.end(), 0);
    std::swap(from[static_cast<std::size_t>(a)], from[static_cast<std::size_t>(b)]);
    ReorderStates(from);
    RedrawItems(std::min(a, b), std::max(a, b));
    return true;
}

void CReportListCtrl::DeleteAllItems() {
    m_rows.clear();
    SetSelectionMark(-1);
    SetRowCount(0);
}

std::wstring CReportListCtrl::GetItemText(int row, int column) const {
    const Row* r = RowAt(row);
    if (r == nullptr || column < 0 || static_cast<std::size_t>(column) >= r->texts.size()) {
        return {};
    }
    return r->texts[static_cast<std::size_t>(column)];
}

bool CReportListCtrl::SetItemText(int row, int column, std::wstring text) {
    Row* r = RowAt(row);
    // A column beyond the list's columns has no cell to show it in.
    const int columns = std::max(1, GetColumnCount());
    if (r == nullptr || column < 0 || column >= columns) {
        return false;
    }
    if (static_cast<std::size_t>(column) >= r->texts.size()) {
        // Cells in between are created empty: writing column 3 of a row that has just its first
        // text adds columns 1 and 2 as well.
        r->texts.resize(static_cast<std::size_t>(column) + 1);
    }
    r->texts[static_cast<std::size_t>(column)] = std::move(text);
    RedrawItems(row, row);
    return true;
}

std::uintptr_t CReportListCtrl::GetItemData(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->data : 0;
}

bool CReportListCtrl::SetItemData(int row, std::uintptr_t data) {
    Row* r = RowAt(row);
    if (r == nullptr) {
        return false;
    }
    r->data = data;
    return true;
}

int CReportListCtrl::GetItemImage(int row) const {
    const Row* r = RowAt(row);
    return r != nullptr ? r->image : -1;
}

bool CReportListCtrl::SetItemImage(int row, int image) {
    Row* r = RowAt(row);
    if (r == nullptr) {
        return false;
    }
    r->image = image;
    RedrawItems(row, row);
    return true;
}

void CReportListCtrl::SetImageList(const CIconList* images) {
    // The pointer alone is kept, so the icon list has to live as long as it is used for measuring
    // and drawing.
    m_images = images;
    if (IsCreated()) {
        RemeasureItems();
        Invalidate();
    }
}

int CReportListCtrl::InsertPercentColumn(int column, std::wstring title, int percent) {
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a client width of 316 and a scroll bar of 16, 45 and 55 per cent give 135 and 165. The
    // division rounds down, so columns adding up to 100 may leave a few pixels free.
    const int width = std::max(0, GetClientRect().Width() - bar);
    return InsertColumn(column, std::move(title), width * percent / 100);
}

int CReportListCtrl::MeasureItem() {
    const int base = CZelListCtrl::MeasureItem();
    // Leaves one pixel above and below the icon, since DrawItem centres it in the row.
    return m_images != nullptr ? std::max(base, m_images->Size() + 2) : base;
}

int CReportListCtrl::FindItem(const std::wstring& typed, int startRow) {
    return FindRowWithPrefix(typed, startRow, [this](int row) { return GetItemText(row, 0); });
}

void CReportListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    const Row* r = RowAt(row);
    if (r == nullptr) {
        return;
    }
    const plat::Font oldFont = dc.SelectFont(ListItemFont());
    const ScreenRect rows = RowArea();
    std::vector<int> order = GetColumnOrder();
    if (order.empty()) {
        order.push_back(0); // no columns: the first text across the row
    }
    // The check box sits in the first column, as in a list view.
    int x = rect.left - CheckColumnWidth();
    // The first shown column gives up the room of the check box. With a left edge of 20, a check
    // width of 20 and a column of 100, x starts at 0, the cell runs from 20 to 100 and the next
    // column starts at 100.
    for (const int column : order) {
        const int width = GetColumnCount() > 0 ? GetColumnWidth(column) : rect.right - x;
        ScreenRect cell{std::max(x, rect.left), rect.top, x + width, rect.bottom};
        x += width;
        const ScreenRect clip{std::max(cell.left, rows.left), std::max(cell.top, rows.top),
                              std::min(cell.right, rows.right), std::min(cell.bottom, rows.bottom)};
        if (clip.left >= clip.right || clip.top >= clip.bottom) {
            continue;
        }
        dc.SetClipRect(&clip);
        cell.left += kCellMargin;
        if (column == 0 && m_images != nullptr) {
            if (r->image >= 0 && r->image < m_images->Count()) {
                m_images->Draw(dc, r->image, cell.left,
                               cell.top + (cell.Height() - m_images->Size()) / 2);
            }
            // The icon's room is kept even when the row has no image, so the texts line up: with
            // icons of 16 the text starts at 3 + 16 + 3 = 22 from the cell's left edge.
            cell.left += m_images->Size() + kCellMargin;
        }
        std::wstring text = GetItemText(row, column);
        if (text.empty()) {
            continue;
        }
        ShortenTextToFit(text, dc, cell, GetTextSize(dc, text).cx, kCellMargin);
        dc.DrawText(text, cell, plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
    }
    // Widens the clip from the last cell to the row area again, so later drawing is not cut to
    // that cell.
    dc.SetClipRect(&rows);
    dc.SelectFont(oldFont);
}
