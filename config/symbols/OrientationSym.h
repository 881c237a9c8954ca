#pragma once

#include "config/symbols/PolySym.h"

// The orientation (north) arrow (id 12), attached to the top-left corner. It turns against the
// map so that it always points to north, and shows in red while a change of the map's
// orientation has not been rendered yet.
class COrientationSym : public CPolySym {
public:
    COrientationSym() : COrientationSym(std::wstring(), nullptr) {}
    COrientationSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // Red brush while the draw thread's pending redraw has the orientation bit, else black;
    // then the polygon (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // A 2 Radius square; unplaced, its left-top is (w/2 - Radius, 5) with anchor 0.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // Angle = 2 pi - map angle.
    void Update(const TargetFix& plane, const CTargetData& target, double mapAngle) override;
};
