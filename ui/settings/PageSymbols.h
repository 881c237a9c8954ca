#pragma once

#include "config/symbols/SymDef.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "ui/settings/SymPreviewButton.h"

#include <array>
#include <string>
#include <vector>

class CMapProfile;
class CMapSym;
class CPolySym;
class CStfSym;

// The "Symbols" page of the settings sheet: the seven configurable map symbols of the edited
// map profile (aircraft, wind, orientation, final glide, scale, task button, speed to fly):
// shape, size, flags and a place reset, with a live preview. Shape, size and transparency act
// on the profile's symbol at once so that the preview shows them; the sheet's snapshot undoes
// them on Cancel. The shape names go into the profile's SymAirplane, SymWind, SymOrientation
// and SymFinalGlide.
class CPageSymbols : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kSymbolComboId = 1023;
    static constexpr int kVisibleId = 1037;
    static constexpr int kTransparentId = 1071;
    static constexpr int kClickableId = 1070;
    static constexpr int kAllowDragId = 1039;
    static constexpr int kResetPositionId = 1083;
    static constexpr int kSizeId = 1038;
    static constexpr int kTypeComboId = 1024;
    static constexpr int kPreviewId = CSymPreviewButton::kControlId; // 1040
    // Size track bar: factor x 10.
    static constexpr int kSizeMin = 1;
    static constexpr int kSizeMax = 40;
    // The settings-change bit of this page.
    static constexpr unsigned kChangeBit = 0x1000;

    // Rows of the symbol combo.
    static constexpr int kRowAirplane = 0;
    static constexpr int kRowWind = 1;
    static constexpr int kRowOrientation = 2;
    static constexpr int kRowFinalGlide = 3;
    static constexpr int kRowScale = 4;
    static constexpr int kRowTask = 5;
    static constexpr int kRowStf = 6;
    static constexpr int kRowCount = 7;

    // One row of the symbol combo.
    struct SymbolRow {
        unsigned stringId;
        const wchar_t* text;
        int symbolId;
        // Index of the shape set (0 airplanes, 1 winds, 2 orientations, 3 final glides), -1 none.
        int typeTable;
    };
    static const std::array<SymbolRow, kRowCount>& SymbolRows();

    // One row of a type table: a shape of its set.
    struct TypeRow {
        int id;            // position in the set
        int stringId;      // the shape's display-name string id (0: none)
        std::wstring name; // the shape's name (also the default text)
    };

    CPageSymbols();
    ~CPageSymbols() override;

    // Makes template 144 known (done by the constructor).
    static int RegisterTemplate();

    int GetSelectedRow() const { return m_row; }
    CSymPreviewButton& Preview() { return m_preview; }
    // The type table of a row (empty for rows without shapes).
    const std::vector<TypeRow>& TypeTable(int row) const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    static CMapProfile* Profile();
    // The profile's key of a row's shape name; none for rows without shapes.
    static std::wstring* NameKey(CMapProfile& profile, int row);
    static const CSymDefSet* SymDefSet(int typeTable);

    CMapSym* RowSymbol(int row) const;
    void BuildTypeTables();
    void SelectRow(int row);
    // Stores the shown row with the type combo's row.
    void StoreRow(int row, int typeRow);
    void OnSymbolChanged();
    void OnTypeChanged();
    void OnSizeChanged();
    void OnTransparentChanged();
    void RepaintPreview();

    CSymPreviewButton m_preview;
    std::array<std::vector<TypeRow>, 4> m_typeTables;
    int m_row = -1;
    int m_type = -1;
    bool m_resetRequested = false;
    // Set while the page fills its controls, whose notifications then change nothing.
    bool m_loading = false;
};
