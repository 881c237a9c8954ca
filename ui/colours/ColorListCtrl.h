#pragma once

#include "core/types/Color.h"
#include "ui/base/ZelListCtrl.h"

class CColorScheme;

// The 50 entries of a terrain colour scheme as an altitude scale: row r shows entry 49 - r, so
// the highest altitude is on top. Each row is a selection marker, a swatch of the entry's colour
// and, every fifth entry, a tick with the entry's altitude centred on the row's top edge.
//
// The scheme is not owned; without one the rows draw white and altitudes read 0. Attach with
// SubclassDlgItem(id, dialog, 0) (several rows can be selected); the list sets up its column,
// its 50 rows and the selection on the lowest entry itself. User-interface thread.
class CColorListCtrl : public CZelListCtrl {
public:
    static constexpr int kRowCount = 50;
    static constexpr int kLabelEvery = 5;
    static constexpr int kMinRowHeight = 4;

    CColorListCtrl() = default;
    ~CColorListCtrl() override;

    // The scheme shown (null: none). Repaints.
    void SetScheme(CColorScheme* scheme);
    CColorScheme* GetScheme() const { return m_scheme; }

    // Row height from the client height, marker and swatch widths, the one column.
    void SetupColumns();
    // 50 rows; the lowest entry (row 49) selected, focused and the selection mark.
    void Fill();

    static constexpr int RowToEntry(int row) { return kRowCount - 1 - row; }
    static constexpr int EntryToRow(int entry) { return kRowCount - 1 - entry; }

    // The entry's colour; white without a scheme or for a row outside 0 .. 49.
    Color GetRowColour(int row) const;
    // The colour of the selection mark's row.
    Color GetSelectedColour() const;
    // Sets the colour of the selection mark's entry (with a scheme and a mark) and repaints.
    void SetSelectedColour(Color colour);
    // The altitude (m) of the selection mark's entry (entry 0 without a mark); 0 without a
    // scheme.
    double GetSelectedAltitude() const;
    // The lowest and highest altitude among the selected rows and their entries. With no row
    // selected, low equals high (both the negated top altitude) and the entries are 0 and 49.
    void GetSelectedRange(double& lowAltitude, double& highAltitude, int& lowEntry,
                          int& highEntry) const;

    int GetMarkerWidth() const { return m_markerWidth; }
    int GetSwatchWidth() const { return m_swatchWidth; }

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;

private:
    double EntryAltitude(int entry) const;

    CColorScheme* m_scheme = nullptr;
    int m_markerWidth = 5;
    int m_swatchWidth = 20;
    int m_rowHeight = kMinRowHeight;
};
