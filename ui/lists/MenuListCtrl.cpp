/*
 * Edits the order and content of the user menu as a one-column list. Fill turns the settings' text
 * ids into rows, with the id as item data and the text and icon derived from it. The editing
 * buttons act on the selection mark and leave it to the base list to carry data, states and mark
 * along when rows move. Store checks that the required commands are present and then writes the
 * ids back in row order.
 */
#include "ui/lists/MenuListCtrl.h"

#include "config/commands/MenuActionTable.h"
#include "config/commands/gui/CommandIcons.h"
#include "config/settings/Settings.h"
#include "core/text/LoadStr.h"
#include "core/text/TextHelpers.h"

CMenuListCtrl::~CMenuListCtrl() = default;

bool CMenuListCtrl::Attach(int id, plat::Dialog& dialog) {
    return SubclassDlgItem(id, dialog, kSingleSel);
}

void CMenuListCtrl::PreSubclassWindow() {
    CReportListCtrl::PreSubclassWindow();
    SetImageList(&CommandIcons().CommandIconList());
    InsertPercentColumn(0, LoadStr(kColumnTitleId, L"Action"), 100);
    Fill(false);
    RemeasureItems();
}

int CMenuListCtrl::IconOf(int textId) {
    return textId != 0 ? CommandIcons().FindCommandIcon(textId) : -1;
}

std::wstring CMenuListCtrl::TextOf(int textId) {
    const MenuAction* action = FindMenuAction(textId);
    if (textId == 0 || action == nullptr) {
        return NoActionText();
    }
    return CleanDisplayText(LoadStr(static_cast<unsigned>(action->textId), action->text));
}

void CMenuListCtrl::Fill(bool repaint) {
    DeleteAllItems();
    if (const CSettings* settings = GetAppSettings()) {
        for (const std::int32_t id : settings->system.menu) {
            // An entry the table no longer holds is kept as an empty one and stored as 0.
            const int known = FindMenuAction(id) != nullptr ? id : 0;
            InsertItem(GetItemCount(), TextOf(known), IconOf(known),
                       static_cast<std::uintptr_t>(known));
        }
    }
    if (repaint) {
        Invalidate();
    }
}

void CMenuListCtrl::InsertNoAction() {
    const int mark = GetSelectionMark();
    if (mark < 0 || mark >= GetItemCount()) {
        return;
    }
    // The new entry goes in front of the marked one, which moves down with its selection. With the
    // mark at 2 the new row is 2 and the old entry 3, so 3 is deselected and 2 becomes selected
    // and marked.
    const int row = InsertItem(mark, NoActionText(), -1, 0);
    SetItemState(row + 1, 0, LVIS_SELECTED);
    SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    SetSelectionMark(row);
}

void CMenuListCtrl::DeleteSelected() {
    const int mark = GetSelectionMark();
    if (mark >= 0) {
        // The mark goes with the deleted row, so a second call does nothing until a row is marked
        // again.
        DeleteItem(mark);
    }
}

void CMenuListCtrl::MoveUp() {
    const int mark = GetSelectionMark();
    if (mark > 0 && mark < GetItemCount()) {
        SwapRows(mark, mark - 1);
    }
}

void CMenuListCtrl::MoveDown() {
    const int mark = GetSelectionMark();
    if (mark >= 0 && mark + 1 < GetItemCount()) {
        SwapRows(mark, mark + 1);
    }
}

void CMenuListCtrl::SwapRows(int a, int b) {
    // The states and the selection mark travel with the entry.
    SwapItems(a, b);
    // The mark has followed its entry by now, so this scrolls to the entry's new row.
    EnsureVisible(GetSelectionMark());
}

void CMenuListCtrl::OnItemMoved(int source, int target) {
    MoveItem(source, target);
}

bool CMenuListCtrl::ContainsCommand(int command) const {
    for (int row = 0; row < GetItemCount(); ++row) {
        // The item data is a text id, so the menu table has to translate it into a command first.
        const MenuAction* action = FindMenuAction(static_cast<int>(GetItemData(row)));
        if (action != nullptr && action->command == command) {
            return true;
        }
    }
    return false;
}

bool CMenuListCtrl::Store() {
    CSettings* settings = GetAppSettings();
    return settings != nullptr && Store(*settings);
}

bool CMenuListCtrl::Store(CSettings& settings) {
    // Checked before anything is written, so a refused list leaves the settings' menu as it was.
    if (!ContainsCommand(kMenuCommandSettings) || !ContainsCommand(kMenuCommandExit)) {
        return false;
    }
    std::vector<std::int32_t> menu;
    menu.reserve(static_cast<std::size_t>(GetItemCount()));
    for (int row = 0; row < GetItemCount(); ++row) {
        menu.push_back(static_cast<std::int32_t>(GetItemData(row)));
    }
    settings.system.menu = std::move(menu);
    return true;
}
