/*
 * Shows a fixed table of airspace kinds as a check list and carries the checks to and from the
 * settings' warning flags. A row has no data of its own: its number is its position in the table,
 * where the kind index and the text are looked up when needed. Subclassing inserts the column and
 * fills the rows, and the check marks then live in the base list until Store copies them into the
 * settings. Without a settings object the rows stay unchecked and Store does nothing.
 */
#include "ui/lists/AwListCtrl.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "platform/gui/draw/DC.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace {

// The entry with index -1 stops the count in Fill, which gives 15 rows. Its text is null, so
// GetRowText turns back on a negative index before reading it.
constexpr std::array<CAwListCtrl::TypeEntry, 16> kTypes{{
    {0, 45050, L"Class A"},
    {1, 45051, L"Class B"},
    {2, 45052, L"Class C"},
    {3, 45053, L"Class D"},
    {4, 45054, L"Class E"},
    {5, 45055, L"Class F"},
    {6, 45080, L"Control zone"},
    {7, 45056, L"Restricted zone"},
    {8, 45057, L"Prohibited zone"},
    {9, 45058, L"Dangerous zone"},
    {10, 45059, L"Glider sector"},
    {11, 45060, L"Airway"},
    {12, 45061, L"Transponder mandatory zone"},
    {13, 45062, L"Military zone"},
    {14, 45063, L"Other"},
    {-1, 0, nullptr},
}};

constexpr int kTextMargin = 2;

CSettings* Settings() {
    return FindGlobal<CSettings>(L"Settings");
}

// A kind index the settings hold a flag for.
bool IsWarningIndex(int index) {
    return index >= 0 && index < CSettings::kAsWarningCount;
}

} // namespace

const std::array<CAwListCtrl::TypeEntry, 16>& CAwListCtrl::TypeTable() {
    return kTypes;
}

CAwListCtrl::~CAwListCtrl() {
    Destroy();
}

void CAwListCtrl::PreSubclassWindow() {
    CZelListCtrl::PreSubclassWindow();
    SetupColumns();
    Fill(false);
}

void CAwListCtrl::SetupColumns() {
    if (GetColumnCount() > 0) {
        return;
    }
    // Keeps the width of a vertical scroll bar free: a client width of 240 with a bar of 16 gives
    // a column of 224. A client narrower than the bar gives 0, not a negative width.
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    InsertColumn(0, L"Type", std::max(0, GetClientRect().Width() - bar));
}

void CAwListCtrl::Fill(bool repaint) {
    int rows = 0;
    while (kTypes[static_cast<std::size_t>(rows)].index >= 0) {
        ++rows;
    }
    SetRowCount(0);
    SetRowCount(rows);
    const CSettings* settings = Settings();
    for (int row = 0; row < rows; ++row) {
        const int index = kTypes[static_cast<std::size_t>(row)].index;
        const bool on = settings != nullptr && IsWarningIndex(index) &&
                        settings->warnings.asWarnings[static_cast<std::size_t>(index)] != 0;
        SetCheck(row, on);
    }
    if (repaint) {
        Invalidate();
    }
}

void CAwListCtrl::Store() {
    CSettings* settings = Settings();
    if (settings == nullptr) {
        return;
    }
    for (int row = 0; row < GetItemCount(); ++row) {
        const int index = GetRowType(row);
        // A kind without a flag is passed over, so nothing is written outside the flag array.
        if (IsWarningIndex(index)) {
            settings->warnings.asWarnings[static_cast<std::size_t>(index)] = GetCheck(row) ? 1 : 0;
        }
    }
}

int CAwListCtrl::GetRowType(int row) const {
    // Both upper bounds matter, as the row count is kept by the base list and not by the table.
    if (row < 0 || row >= GetItemCount() || row >= static_cast<int>(kTypes.size())) {
        return -1;
    }
    return kTypes[static_cast<std::size_t>(row)].index;
}

std::wstring CAwListCtrl::GetRowText(int row) const {
    if (GetRowType(row) < 0) {
        return {};
    }
    const TypeEntry& entry = kTypes[static_cast<std::size_t>(row)];
    return LoadStr(entry.stringId, entry.text);
}

void CAwListCtrl::DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) {
    DrawRowBackground(dc, row, rect, state);
    ScreenRect area{rect.left + kTextMargin, rect.top, rect.right - kTextMargin, rect.bottom};
    dc.SelectFont(ListItemFont());
    dc.DrawText(GetRowText(row), area,
                plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX | plat::DT_END_ELLIPSIS);
}
