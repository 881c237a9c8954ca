#pragma once

#include "config/symbols/PolySym.h"

#include <string>

// The wind arrow (id 13) with its direction/speed label below it, attached to the top-left
// corner. The arrow sits in the upper part of the rectangle, Radius pixels below its top, and
// points downwind; without a known wind direction only the label is drawn.
class CWindSym : public CPolySym {
public:
    // The text the rectangle is at least as wide as.
    static constexpr std::wstring_view kWidthText = L"000\u00B0/00";

    CWindSym() : CWindSym(std::wstring(), nullptr) {}
    CWindSym(std::wstring name, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // The middle of the rectangle's width, Radius below its top.
    void GetCenter(ScreenPoint& center) const override;
    // With a known angle the black polygon; then the label in the profile's "Symbols" font,
    // centred at the bottom, clipped to the rectangle, on white unless transparent
    // (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // Radius from the shape; unplaced, left-top (5, 5) with anchor 0; 2 Radius wide (at least
    // as wide as kWidthText) and 2 Radius + the height of "H" - 2 high, texts measured in the
    // profile's "Symbols" font.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit and a changed "Symbols" font (CPolySym::SymbolsFontChanged).
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;
    // Label = bearing (degree sign, 0 as 360) "/" speed ("%02.0f"); with a known wind
    // direction Angle = direction - map angle + pi (plus 2 pi when negative), else unknown.
    void Update(const TargetFix& plane, const CTargetData& target, double mapAngle) override;
    // The base copy; from another wind arrow also its label and radius.
    void CopyFrom(const CMapSym& other) override;

    // Whether the arrow is drawn: the angle is known.
    bool HasArrow() const;
    const std::wstring& GetLabel() const { return m_label; }
    void SetLabel(std::wstring label) { m_label = std::move(label); }
    // The arrow's half-extent as last laid out.
    int GetArrowRadius() const { return m_radius; }
    void SetArrowRadius(int radius) { m_radius = radius; }

private:
    std::wstring m_label;
    int m_radius = 0;
};
