#pragma once

#include "config/symbols/MapSymDrawing.h"
#include "core/types/Color.h"

#include <cstdint>

// The drawing half of the map symbols over the drawing layer: the program installs one at
// start-up (Installed<MapSymDrawing>::Install), tests for their scope (ScopedInstall).
//
// The fixed drawing styles (the red brush of the orientation arrow and of the waiting scale, the
// wide black pen of the chevrons and the scale) come from the live settings, with the same
// colours built in when there are none.
// Every call leaves the pen, brush, font, text colour and background of dc as it found them.
class CMapSymPainter : public MapSymDrawing {
public:
    // Colours the symbols use beside the settings' styles.
    static constexpr Color kBlack = 0x000000;
    static constexpr Color kWhite = 0xFFFFFF;
    static constexpr Color kRed = 0x0000FF;
    // Width of the chevrons' pen without settings.
    static constexpr int kChevronPenWidth = 2;
    // Bit of the pending redraw mask that turns the orientation arrow red.
    static constexpr std::uint32_t kOrientationPending = 0x2;
    // Width of the scale's pen without settings.
    static constexpr int kScalePenWidth = 2;

    void DrawPolygon(CPolySym& symbol, plat::DC& dc) override;
    void Draw(COrientationSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CAirplaneSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CWindSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CFinalGlideSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CNavBoxSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CFileSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CTaskSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CWarnSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CZoomSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CStfSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CSimArrowSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    void Draw(CDragSym& symbol, plat::DC& dc, const CMapProfile& profile) override;
    plat::Size MeasureText(plat::DC& dc, const CFontDesc& font, std::wstring_view text) override;
};
