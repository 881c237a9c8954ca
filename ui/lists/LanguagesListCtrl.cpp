/*
 * Lists the language files found by a scan and deletes the ones whose boxes are checked. Fill
 * keeps the scan's rows in m_rows and gives each list row its index there as item data. Rows uses
 * that index to join the stored entry with the check box as it is now, and the deletion works on
 * the result.
 */
#include "ui/lists/LanguagesListCtrl.h"

#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/os/Registry.h"

#include <optional>

namespace {

constexpr wchar_t kInUseText[] = L"Unable to delete %s language files. Are they in use?";

} // namespace

CLanguagesListCtrl::CLanguagesListCtrl() = default;

CLanguagesListCtrl::~CLanguagesListCtrl() = default;

bool CLanguagesListCtrl::Attach(int id, plat::Dialog& dialog) {
    return Attach(id, dialog, lang::ProgramLanguageScan());
}

bool CLanguagesListCtrl::Attach(int id, plat::Dialog& dialog, const lang::LanguageScan& scan) {
    if (!SubclassDlgItem(id, dialog, kSingleSel | kCheckBoxes)) {
        return false;
    }
    // Has to follow the subclassing, which inserts the columns: without them SetItemText would
    // refuse the version and flags.
    Fill(scan);
    return true;
}

void CLanguagesListCtrl::PreSubclassWindow() {
    CReportListCtrl::PreSubclassWindow();
    InsertPercentColumn(0, LoadStr(kLanguageColumnId, L"Language"), 55);
    InsertPercentColumn(1, LoadStr(kVersionColumnId, L"Version"), 25);
    InsertPercentColumn(2, LoadStr(kFlagsColumnId, L"Flags"), 20);
}

void CLanguagesListCtrl::Fill(const lang::LanguageScan& scan) {
    lang::LanguageScan listOnly = scan;
    // The flags are set on a copy, so the caller's scan stays as it was.
    listOnly.wantCombo = false;
    listOnly.wantList = true;
    m_rows = lang::FillLanguageList(listOnly, {}).rows;
    DeleteAllItems();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const lang::LanguageListRow& source = m_rows[i];
        const int row = InsertItem(GetItemCount(), source.name, -1, i);
        SetItemText(row, 1, source.version);
        SetItemText(row, 2, source.flags);
        SetCheck(row, source.checked);
    }
    Invalidate();
}

std::vector<lang::LanguageListRow> CLanguagesListCtrl::Rows() const {
    std::vector<lang::LanguageListRow> rows;
    for (int row = 0; row < GetItemCount(); ++row) {
        const std::uintptr_t index = GetItemData(row);
        if (index >= m_rows.size()) {
            continue;
        }
        rows.push_back(m_rows[index]);
        // m_rows still holds the check state from the time of filling, so the live one replaces
        // it.
        rows.back().checked = GetCheck(row);
    }
    return rows;
}

bool CLanguagesListCtrl::DeleteCheckedLanguages(plat::Registry& registry) {
    const std::vector<std::wstring> failed = lang::DeleteCheckedLanguages(Rows(), registry);
    // Each name that failed gets a message of its own. The list keeps its rows after a deletion,
    // so a caller that wants them current has to call Fill again.
    for (const std::wstring& name : failed) {
        plat::ShowMessageBox(StrPrintf(LoadStr(kInUseId, kInUseText), name), std::wstring(),
                             plat::MB_OK | plat::MB_ICONSTOP);
    }
    return failed.empty();
}

bool CLanguagesListCtrl::DeleteCheckedLanguages() {
    return DeleteCheckedLanguages(plat::Registry::Root(plat::RegRoot::CurrentUser));
}
