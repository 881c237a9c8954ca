#pragma once

#include "core/types/Color.h"
#include "ui/TimeoutDialog.h"

#include <array>
#include <memory>

class CColourPicker;
class CNbListCtrl;

// The common properties of the navigation boxes selected in the nav-box list: number of
// lines, the five colours, dragging and transparency. With several boxes selected, a property
// on which they differ is shown mixed (no line button, an indeterminate check, an automatic
// colour) and is left alone unless the user sets it. Nothing changes on the boxes until the
// page calls ApplyToList after OK.
class CDlgNbProperties : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 229;
    static constexpr int kOneLineId = 1222;
    static constexpr int kTwoLinesId = 1223;
    static constexpr int kThreeLinesId = 1224;
    static constexpr int kBackgroundId = 1257;
    static constexpr int kFrameId = 1025;
    static constexpr int kTitleId = 1026;
    static constexpr int kDataId = 1027;
    static constexpr int kUnitsId = 1028;
    static constexpr int kAllowDragId = 1071;
    static constexpr int kTransparentId = 1070;
    // The colour that stands for automatic, and here also for mixed.
    static constexpr Color kMixed = 0xFF000000;
    // Three-state results: off, on, leave as it is.
    static constexpr int kLeave = 2;
    // List columns the dialog reads and writes.
    static constexpr int kTransparentColumn = 1;
    static constexpr int kLinesColumn = 2;

    // Colour button indexes.
    enum Colour { kBackground, kFrame, kTitle, kData, kUnits, kColourCount };

    // The list must outlive the dialog.
    CDlgNbProperties(plat::Window* parent, CNbListCtrl& list);
    ~CDlgNbProperties() override;

    // Makes template 229 known (done by the constructor).
    static int RegisterTemplate();

    // Writes the results into every selected row of the list.
    void ApplyToList();

    // The results (valid after OK; before, the values read from the list).
    int GetLines() const { return m_lines; }
    int GetTransparent() const { return m_transparent; }
    int GetAllowDrag() const { return m_allowDrag; }
    Color GetColour(Colour which) const { return m_colours[which]; }
    CColourPicker* Picker(Colour which) const { return m_pickers[which].get(); }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // Reads the values of the selected rows (mixed where they differ).
    void ReadSelection();
    // Every picker shows its colour on or under its partner's colour.
    void UpdatePartners();
    static int ControlId(Colour which);

    CNbListCtrl& m_list;
    std::array<std::unique_ptr<CColourPicker>, kColourCount> m_pickers;
    std::array<Color, kColourCount> m_colours{kMixed, kMixed, kMixed, kMixed, kMixed};
    int m_lines = 3; // 0: leave
    int m_transparent = kLeave;
    int m_allowDrag = kLeave;
};
