#pragma once

#include "config/symbols/PolySym.h"

// The aircraft symbol (id 10), attached to the top-left corner without automatic anchoring,
// always centred horizontally in the map window and turned to the aircraft's track on the map.
// It blinks (is drawn only while Blink is set) while there is no 3-D fix.
class CAirplaneSym : public CPolySym {
public:
    // Map orientations (MapOrientation) that put the aircraft lower on the screen: track up
    // and goal up.
    static constexpr int kOrientationTrackUp = 5;
    static constexpr int kOrientationGoalUp = 6;

    CAirplaneSym() : CAirplaneSym(std::wstring(), nullptr) {}
    CAirplaneSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // Only while Blink is set: black brush, then the polygon (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // A 2 Radius square whose left is w/2 - Radius; unplaced, its centre lies at h/2, or at
    // 2h/3 with the track-up and goal-up orientations.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // True when the mask has the orientation bit.
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // Angle = track - map angle (plus 2 pi when negative); an unknown track keeps the angle.
    void Update(const TargetFix& plane, const CTargetData& target, double mapAngle) override;

    // Making the aircraft visible also sets Blink.
    void SetVisible(bool visible) override;
    void SetBlink(bool blink) { m_blink = blink; }
    bool GetBlink() const { return m_blink; }

private:
    bool m_blink = true;
};
