#pragma once

#include "ui/lists/ReportListCtrl.h"

class CSettings;
namespace plat {
class Dialog;
}

// The entries of the user menu in their order: one column "Action" with the entry's icon; a
// row's item data is the text id of its menu entry (0 for "<no action>"). The menu page
// inserts, deletes and moves entries with its buttons, and the rows can be dragged into a new
// order.
//
// User-interface thread only.
class CMenuListCtrl : public CReportListCtrl {
public:
    static constexpr int kColumnTitleId = 45144;

    CMenuListCtrl() = default;
    ~CMenuListCtrl() override;

    // The list in the place of the dialog's list-view control `id`, filled.
    bool Attach(int id, plat::Dialog& dialog);
    // The rows again from the live settings' menu list; repaint on request.
    void Fill(bool repaint);

    // The menu icon of an entry (its text id); -1 none.
    static int IconOf(int textId);
    // The text an entry shows; "<no action>" for an id the menu table does not hold.
    static std::wstring TextOf(int textId);

    // Editing at the selection mark (nothing without one).
    void InsertNoAction();
    void DeleteSelected();
    // Exchange the entry with the one above (below); nothing at the first (last) row.
    void MoveUp();
    void MoveDown();

    // Whether some row's menu entry runs the command.
    bool ContainsCommand(int command) const;

    // The rows into the live settings' menu list, only when the menu keeps its settings and
    // exit entries; false (nothing stored) otherwise.
    bool Store();
    bool Store(CSettings& settings);

protected:
    void PreSubclassWindow() override;
    void OnItemMoved(int source, int target) override;

private:
    void SwapRows(int a, int b);
};
