#pragma once

#include "ui/lists/ReportListCtrl.h"

#include <vector>

class CMapProfile;
class CNavBoxSym;
namespace plat {
class Dialog;
}

// The 41 navigation boxes (ids 20 to 60) of the map profile the settings sheet edits (the
// current map profile without a sheet): row id - 20 shows the box's name, "x" in "Tra" for a
// transparent box, its number of lines in "Lin" and its tap action; the check box is its
// visibility and the item data the box. The columns are wider than the list together, so the
// list scrolls sideways. Without a map profile the list stays empty.
//
// The nav-box page and its properties dialog edit the cells; Store writes them into the
// boxes. User-interface thread only.
class CNbListCtrl : public CReportListCtrl {
public:
    static constexpr int kFirstNavBox = 20;
    static constexpr int kLastNavBox = 60;
    static constexpr int kRowCount = kLastNavBox - kFirstNavBox + 1;
    // Columns.
    static constexpr int kColName = 0;
    static constexpr int kColTransparent = 1;
    static constexpr int kColLines = 2;
    static constexpr int kColAction = 3;

    CNbListCtrl() = default;
    ~CNbListCtrl() override;

    // The list in the place of the dialog's list-view control `id`, filled.
    bool Attach(int id, plat::Dialog& dialog);
    // The rows from the profile, every row selected; false without a profile.
    bool Fill(bool repaint);
    // Visibility, transparency and lines of every row into its box, and the boxes' drawing
    // order anew (RestackNavBoxes). Nothing without a profile.
    void Store();

    // The box of a row (the profile's box with the row's id); null for no such row.
    CNavBoxSym* GetRowNavBox(int row) const;
    // The id (20 to 60) of the box a row shows; -1 for no such row.
    int GetRowNavBoxId(int row) const;
    // The profile Fill and Store use; null without one.
    static CMapProfile* Profile();

    // The text of a tap action (a menu entry's text id) as the menu names it; "<no action>"
    // for 0 or an id without text.
    static std::wstring ActionText(int menuId);

    // The drawing order of the profile's boxes: each box of the symbol list above the one
    // before it, so that box 20, the first, is drawn lowest and box 60, the last, on top.
    static void RestackNavBoxes(CMapProfile& profile);

protected:
    void PreSubclassWindow() override;

private:
    std::vector<int> m_rowIds; // the box id of each row
};
