#pragma once

#include "ui/base/ZelListCtrl.h"

#include <cstdint>
#include <string>

class CWindContainer;
struct WindLayer;

// The used wind layers of "EditWindContainer", highest first: row r shows layer count - r - 1
// (count: the container's top layer, at most 150). Each row holds the layer's base altitude,
// its direction and speed in bold ("270°/15") and at the right a wind arrow scaled to the
// strongest used layer.
//
// A multi-selection list: after each press, and each move of a stylus range or key, the parent
// hears the selected layers as kMsgLayerRange with wParam the lowest selected layer and lParam
// one above the highest, or (-1, -1) when nothing is selected.
//
// Attach with SubclassDlgItem(1061, dialog, 0). User-interface thread.
class CWindListCtrl : public CZelListCtrl {
public:
    static constexpr std::uint32_t kMsgLayerRange = plat::WM_USER + 117;

    CWindListCtrl() = default;
    ~CWindListCtrl() override;

    // The rows again from the container's used-layer count.
    void Refill();
    // The layer a row shows, -1 for a row outside the list.
    int LayerOfRow(int row) const;
    // The row of a layer, -1 for a layer that is not listed.
    int RowOfLayer(int layer) const;
    // The selected layers as the parent hears them: first, one above the last; false and
    // (-1, -1) when nothing is selected.
    bool GetSelectedLayers(int& first, int& end) const;
    // Tells the parent the selected layers (kMsgLayerRange).
    void ReportRange();

    // "EditWindContainer", the wind the list shows; null when there is none.
    static CWindContainer* EditWind();

    // The bold line of a row: direction (0 shown as 360) and speed, "270°/15".
    static std::wstring DirectionSpeedText(const WindLayer& layer);

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    void PreSubclassWindow() override;
    int MeasureItem() override;
    void DrawItem(plat::DC& dc, int row, const ScreenRect& rect, unsigned state) override;

private:
    int UsedCount() const;

    plat::Font m_font;
    plat::Font m_boldFont;
};
