#pragma once

#include "ui/lists/ReportListCtrl.h"

#include <cstdint>

class CSettings;
namespace plat {
class Dialog;
}

// The keys and hardware buttons with the action each runs: columns "Button" and "Action",
// the key icon of each row. A row's item data holds the action's command id in its low half
// (0 none) and, for a keyboard key added by the user, the key code in its high half (0 for
// the device's own buttons). Rows come from the key table built from the stored assignments;
// keys without a name are not listed.
//
// The commands page edits rows and stores them on OK. User-interface thread only.
class CCmdListCtrl : public CReportListCtrl {
public:
    static constexpr int kButtonTitleId = 45143;
    static constexpr int kActionTitleId = 45144;

    CCmdListCtrl() = default;
    ~CCmdListCtrl() override;

    // The list in the place of the dialog's list-view control `id`, filled.
    bool Attach(int id, plat::Dialog& dialog);
    // The rows again from the key table rebuilt from the live settings; repaint on request.
    void Fill(bool repaint);

    // Halves of a row's item data (0 for no such row).
    int GetRowAction(int row) const;
    int GetRowParam(int row) const;
    // Set one half and keep the other; false for no such row.
    bool SetRowAction(int row, int action);
    bool SetRowParam(int row, int keyCode);

    // The rows into the live settings' Assignments and KbdMap: one assignment per key of the
    // fixed table (-1 for a key that is not listed), then each user key's action and code.
    void Store();
    // The same into the given settings.
    void Store(CSettings& settings);

protected:
    void PreSubclassWindow() override;
};
