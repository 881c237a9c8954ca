/*
 * Shows the navigation boxes of a map profile as rows of text cells and writes the edited cells
 * back into the boxes. Fill reads each box found in the id range and records its id in m_rowIds,
 * which runs parallel to the rows. Store finds a row's box again through that id and not through
 * the pointer in the item data. Both ask Profile for the profile at the time of the call.
 */
#include "ui/lists/NbListCtrl.h"

#include "config/commands/MenuActionTable.h"
#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/symbols/NavBoxSym.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/TextHelpers.h"

#include <algorithm>

namespace {

CNavBoxSym* NavBoxOf(int id, const CMapProfile* profile) {
    // The cast gives null both for a missing item and for one of another class, so callers need
    // one test.
    return dynamic_cast<CNavBoxSym*>(CSettings::FindNavItem(id, profile));
}

// The number a "Lin" cell holds; false when it holds none.
bool ReadLines(const std::wstring& text, int& lines) {
    // Text without a digit, such as an empty cell or a lone minus sign, counts as no number
    // whatever ParseInt makes of it.
    if (std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return false;
    }
    bool err = false;
    const std::int32_t value = ParseInt(text, err);
    if (err) {
        return false;
    }
    lines = value;
    return true;
}

} // namespace

CNbListCtrl::~CNbListCtrl() = default;

bool CNbListCtrl::Attach(int id, plat::Dialog& dialog) {
    return SubclassDlgItem(id, dialog, kCheckBoxes);
}

void CNbListCtrl::PreSubclassWindow() {
    CReportListCtrl::PreSubclassWindow();
    // Name, Tra and Lin fill the width with 73, 14 and 13 per cent; Action adds another 50 and is
    // reached by scrolling.
    InsertPercentColumn(kColName, LoadStr(45551, L"Name"), 73);
    InsertPercentColumn(kColTransparent, LoadStr(45552, L"Tra"), 14);
    InsertPercentColumn(kColLines, LoadStr(45553, L"Lin"), 13);
    InsertPercentColumn(kColAction, LoadStr(45554, L"Action"), 50);
    Fill(false);
    RemeasureItems();
}

CMapProfile* CNbListCtrl::Profile() {
    CMapProfile* profile = nullptr;
    if (GetEditedMapProfile(profile) && profile != nullptr) {
        return profile;
    }
    CSettings* settings = GetAppSettings();
    if (settings != nullptr && settings->GetMapProfile(profile)) {
        return profile;
    }
    return nullptr;
}

std::wstring CNbListCtrl::ActionText(int menuId) {
    if (menuId == 0) {
        return NoActionText();
    }
    // The menu entry's own words where the language has none, as the menu shows it.
    if (const MenuAction* action = FindMenuAction(menuId)) {
        return CleanDisplayText(LoadStr(static_cast<unsigned>(menuId), action->text));
    }
    const std::wstring none = NoActionText();
    return LoadStr(static_cast<unsigned>(menuId), none.c_str());
}

bool CNbListCtrl::Fill(bool repaint) {
    DeleteAllItems();
    m_rowIds.clear();
    const CMapProfile* profile = Profile();
    if (profile == nullptr) {
        return false;
    }
    for (int id = kFirstNavBox; id <= kLastNavBox; ++id) {
        CNavBoxSym* box = NavBoxOf(id, profile);
        if (box == nullptr) {
            continue;
        }
        std::wstring name = box->GetDescription();
        if (name.empty()) {
            name = box->GetName();
        }
        const int row =
            InsertItem(GetItemCount(), std::move(name), -1, reinterpret_cast<std::uintptr_t>(box));
        // Added once for each inserted row to keep the two in step. If id 22 had no box, row 2
        // would hold id 23, so a row's id is looked up here and not computed.
        m_rowIds.push_back(id);
        SetItemText(row, kColTransparent, box->IsTransparent() ? L"x" : L"");
        SetItemText(row, kColLines, StrPrintf(L"%d", box->GetNumLines()));
        SetItemText(row, kColAction, ActionText(box->GetMenuId()));
        SetCheck(row, box->IsVisible());
    }
    SelectAll(true);
    if (repaint) {
        Invalidate();
    }
    return true;
}

int CNbListCtrl::GetRowNavBoxId(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_rowIds.size() || row >= GetItemCount()) {
        return -1;
    }
    return m_rowIds[static_cast<std::size_t>(row)];
}

CNavBoxSym* CNbListCtrl::GetRowNavBox(int row) const {
    // Looked up again rather than trusted: the profile's symbols may have been replaced since
    // the list was filled.
    const int id = GetRowNavBoxId(row);
    return id >= 0 ? NavBoxOf(id, Profile()) : nullptr;
}

void CNbListCtrl::Store() {
    CMapProfile* profile = Profile();
    if (profile == nullptr) {
        return;
    }
    // A box without a row stays hidden, as the later loop shows boxes through their rows alone.
    for (int id = kFirstNavBox; id <= kLastNavBox; ++id) {
        if (CNavBoxSym* box = NavBoxOf(id, profile)) {
            box->SetVisible(false);
        }
    }
    RestackNavBoxes(*profile);
    for (int row = 0; row < GetItemCount(); ++row) {
        CNavBoxSym* box = GetRowNavBox(row);
        if (box == nullptr) {
            continue;
        }
        box->SetVisible(GetCheck(row));
        box->SetTransparent(codec::EqualsNoCaseAscii(GetItemText(row, kColTransparent), L"x"));
        int lines = 0;
        // A cell without a readable number leaves the box's line count as it is.
        if (ReadLines(GetItemText(row, kColLines), lines)) {
            box->SetNumLines(lines);
        }
    }
}

void CNbListCtrl::RestackNavBoxes(CMapProfile& profile) {
    int first = -1;
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        const CMapSym* symbol = profile.GetSymbol(i);
        if (symbol != nullptr && CNavBoxSym::IsNavBoxId(symbol->GetId())) {
            first = i;
            break;
        }
    }
    const int orderLength = static_cast<int>(profile.symOrder.size());
    if (first < 0 || orderLength == 0) {
        return;
    }
    // The first box takes the lowest place of the boxes, each next one the place above it.
    int symbol = first;
    // Reverses the run of symbols: with the first box at 5 and an order long enough, symbol 5 goes
    // to place 45, symbol 6 to 44 and symbol 45 to 5. This takes the boxes to stand one after
    // another in the symbol list. A shorter order lowers the starting place to its last one.
    for (int place = std::min(orderLength - 1, first + (kLastNavBox - kFirstNavBox));
         place >= first && symbol < profile.GetSymbolCount(); --place, ++symbol) {
        profile.symOrder[static_cast<std::size_t>(place)] = static_cast<std::uint16_t>(symbol);
    }
}
