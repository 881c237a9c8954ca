/*
 * Fills a one-column list with the actions of one of two tables, chosen by the kind. Attaching
 * creates the column and the first rows; a later change of kind shows only after another fill.
 * Each row carries its action number as item data, which links rows and actions in both
 * directions.
 */
#include "ui/lists/ActionListCtrl.h"

#include "config/commands/CommandDef.h"
#include "config/commands/MenuActionTable.h"
#include "core/text/LoadStr.h"
#include "core/text/TextHelpers.h"

CActionListCtrl::~CActionListCtrl() = default;

bool CActionListCtrl::Attach(int id, plat::Dialog& dialog) {
    return SubclassDlgItem(id, dialog, kSingleSel);
}

void CActionListCtrl::PreSubclassWindow() {
    CReportListCtrl::PreSubclassWindow();
    InsertPercentColumn(0, LoadStr(kColumnTitleId, L"Action"), 100);
    Fill(false);
    RemeasureItems();
}

void CActionListCtrl::Fill(bool repaint) {
    DeleteAllItems();
    // This row comes first, so looking for action 0 gives row 0, and the third table entry lands
    // in row 3.
    InsertItem(0, NoActionText(), -1, 0);
    if (m_kind == kKindMenuActions) {
        for (const MenuAction& action : MenuActions()) {
            InsertItem(GetItemCount(),
                       CleanDisplayText(LoadStr(static_cast<unsigned>(action.textId), action.text)),
                       -1, static_cast<std::uintptr_t>(action.textId));
        }
    } else {
        for (const CCommandDef& command : NormalCommandList()) {
            InsertItem(GetItemCount(), CleanDisplayText(ShownName(command)), -1,
                       static_cast<std::uintptr_t>(command.id));
        }
    }
    if (repaint) {
        Invalidate();
    }
}

int CActionListCtrl::FindAction(int action) const {
    for (int row = 0; row < GetItemCount(); ++row) {
        if (GetRowAction(row) == action) {
            return row;
        }
    }
    return -1;
}
