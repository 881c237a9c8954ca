/*
 * Shows folder entries as sorted rows of name, date and size in a list with its own font. SetRows
 * sorts the rows and hands only their number to the base list, which is then served by row index:
 * DrawItem for painting and FindItem for typed text. The position in m_rows is therefore the row
 * number everywhere, and both change together. A change of m_font changes the row height, so it
 * has to be followed by a new measurement.
 */
#include "ui/files/FileListCtrl.h"

#include "core/codec/TextBasics.h"
#include "core/gui/FontHelpers.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>

namespace {

constexpr int kCellMargin = 2;

// The order of a sorted list view: letter case ignored, ties by the exact text so that the
// order is the same on every run.
bool NameBefore(const CFileListCtrl::Row& a, const CFileListCtrl::Row& b) {
    // Compares without case first and falls back to the exact text on a tie: "ABC" and "abc" are
    // equal at first, then 'A' (65) puts "ABC" before 'a' (97).
    const int order = codec::CompareNoCaseUnicode(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

} // namespace

CFileListCtrl::~CFileListCtrl() {
    // Destroys the window while this class's members and overrides still exist; by the time a base
    // destructor runs, both are gone.
    Destroy();
}

void CFileListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    // A font set before the window existed was only stored by SetRowFont, so the rows are measured
    // here.
    RemeasureItems();
}

void CFileListCtrl::SetRows(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), NameBefore);
    m_rows = std::move(rows);
    // Going through 0 keeps states of the old rows from carrying over when both lists have the
    // same length.
    SetRowCount(0);
    SetRowCount(static_cast<int>(m_rows.size()));
    SetSelectionMark(-1);
    // An empty list has no row 0 to scroll to.
    if (!m_rows.empty()) {
        EnsureVisible(0);
    }
    Invalidate();
}

std::wstring CFileListCtrl::NameAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return {};
    }
    return m_rows[static_cast<std::size_t>(row)].name;
}

bool CFileListCtrl::IsFolderAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_rows.size()) &&
           m_rows[static_cast<std::size_t>(row)].folder;
}

int CFileListCtrl::FindExact(const std::wstring& name) const {
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.name == name; });
    // Letter case counts here, unlike in the sort: "abc" does not find "ABC".
    return found != m_rows.end() ? static_cast<int>(found - m_rows.begin()) : -1;
}

void CFileListCtrl::SetRowFont(const plat::Font& font) {
    m_font = font;
    if (IsCreated()) {
        RemeasureItems();
        Invalidate();
    }
}

int CFileListCtrl::MeasureItem() {
    return m_font.LineHeight() + 4;
}

int CFileListCtrl::FindItem(const std::wstring& typed, int startRow) {
    // Rows are read through NameAt, so an index outside the list yields an empty name instead of a
    // bad access.
    return FindRowWithPrefix(typed, startRow, [this](int row) { return NameAt(row); });
}

void CFileListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    // A row without data still gets its background. The return comes before the font is selected,
    // so nothing has to be restored.
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        return;
    }
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    const plat::Font oldFont = dc.SelectFont(m_font);
    const ScreenRect rows = RowArea();
    const std::wstring* texts[] = {&r.name, &r.date, &r.size};
    int x = rect.left;
    // Columns are visited in display order, while `column` stays the logical index (0 name, 1
    // date, 2 size) that picks the text.
    for (const int column : GetColumnOrder()) {
        if (column < 0 || column >= 3) {
            continue;
        }
        ScreenRect cell{x, rect.top, x + GetColumnWidth(column), rect.bottom};
        // Moves on before the checks below, so that a column that is clipped away or empty still
        // takes up its width.
        x = cell.right;
        // The part of the cell inside the row area: a cell from 80 to 140 in an area ending at 100
        // is clipped at 100, and one starting at 100 is skipped.
        const ScreenRect clip{std::max(cell.left, rows.left), std::max(cell.top, rows.top),
                              std::min(cell.right, rows.right), std::min(cell.bottom, rows.bottom)};
        if (clip.left >= clip.right || clip.top >= clip.bottom) {
            continue;
        }
        std::wstring text = *texts[column];
        if (text.empty()) {
            continue;
        }
        dc.SetClipRect(&clip);
        cell.left += kCellMargin;
        // The size reads best against the right edge, as numbers do.
        const unsigned align = column == 2 ? plat::DT_RIGHT : plat::DT_LEFT;
        if (column == 2) {
            // Right-aligned text needs the margin at its right end too: a cell from 0 to 100 draws
            // the size between 2 and 98.
            cell.right -= kCellMargin;
        }
        ShortenTextToFit(text, dc, cell, GetTextSize(dc, text).cx, kCellMargin);
        dc.DrawText(text, cell, align | plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX);
    }
    // The last cell's clip would otherwise cut off whatever is drawn next with this DC.
    dc.SetClipRect(&rows);
    dc.SelectFont(oldFont);
}
