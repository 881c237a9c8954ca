#pragma once

#include "ui/base/ZelListCtrl.h"

#include <array>
#include <string>

// The check-box list of the 15 airspace kinds warnings are given for, kept in the settings'
// AsWarnings (one flag per kind index).
//
// Attach (SubclassDlgItem with check boxes). User-interface thread.
class CAwListCtrl : public CZelListCtrl {
public:
    struct TypeEntry {
        int index; // the kind's index in AsWarnings; -1 ends the table
        unsigned stringId;
        const wchar_t* text;
    };
    // The kinds in the order they are listed (also the warnings page's table).
    static const std::array<TypeEntry, 16>& TypeTable();

    CAwListCtrl() = default;
    ~CAwListCtrl() override;

    // The list in the place of the dialog's ListView control `id`, with check boxes.
    bool Attach(int id, plat::Dialog& dialog) {
        return SubclassDlgItem(id, dialog, kSingleSel | kCheckBoxes);
    }

    // One row per kind with its check box from AsWarnings.
    void Fill(bool repaint);
    // Writes the check boxes into AsWarnings.
    void Store();

    // The kind index a row shows, -1 for no such row.
    int GetRowType(int row) const;
    std::wstring GetRowText(int row) const;

protected:
    void PreSubclassWindow() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;

private:
    void SetupColumns();
};
