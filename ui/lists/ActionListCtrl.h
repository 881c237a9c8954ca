#pragma once

#include "ui/lists/ReportListCtrl.h"

namespace plat {
class Dialog;
}

// One action to choose: "<no action>" first, then either the user actions that keys, buttons
// and symbols can run (kind 0; item data the command id) or the entries of the user menu's
// table (kind 1; item data the menu entry's text id), in their tables' order. Row 0 has item
// data 0. One column "Action", single selection.
//
// Set the kind before attaching. User-interface thread only.
class CActionListCtrl : public CReportListCtrl {
public:
    static constexpr int kKindUserActions = 0;
    static constexpr int kKindMenuActions = 1;
    static constexpr int kColumnTitleId = 45144;

    CActionListCtrl() = default;
    ~CActionListCtrl() override;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }

    // The list in the place of the dialog's list-view control `id`, filled.
    bool Attach(int id, plat::Dialog& dialog);
    // The rows again for the kind; repaint on request.
    void Fill(bool repaint);

    // The action of a row (its item data); 0 for "<no action>" and for no such row.
    int GetRowAction(int row) const { return static_cast<int>(GetItemData(row)); }
    // The first row with that action; -1 when none has it.
    int FindAction(int action) const;

protected:
    void PreSubclassWindow() override;

private:
    int m_kind = kKindUserActions;
};
