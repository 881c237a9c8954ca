#pragma once

#include "config/symbols/MapSym.h"

#include <vector>

class CSymDef;

// A map symbol drawn as a polygon from a shape definition, scaled by a user size factor and
// the screen's scale and rotated on the screen: base of the aircraft, the orientation arrow,
// the wind arrow and the final-glide bar.
//
// The shape is not owned: it belongs to the program-wide definition sets, which live from
// start-up to exit.
class CPolySym : public CMapSym {
public:
    // Bits of the settings-change mask the shape symbols answer in NeedsReset.
    static constexpr std::uint32_t kChangeOrientation = 0x2;
    static constexpr std::uint32_t kChangeFonts = 0x40;

    // A size factor read from a store is used only within these bounds (the symbols page
    // offers 0.1 to 4.0).
    static constexpr double kMinFactor = 0.01;
    static constexpr double kMaxFactor = 100.0;

    CPolySym() : CPolySym(std::wstring(), kIdNone, nullptr) {}
    CPolySym(std::wstring name, int id, const CSymDef* symDef);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // Gives the symbol its shape (none leaves it without one): one screen point per shape
    // point, the display scale from the shape's factor (1.0 without a shape), and the points
    // are recomputed on next use.
    void SetSymDef(const CSymDef* symDef);
    const CSymDef* GetSymDef() const { return m_symDef; }
    void SetFactor(double factor) { m_factor = factor; }
    double GetFactor() const { return m_factor; }
    // Clockwise rotation on the screen, radians.
    void SetAngle(double angle) { m_angle = angle; }
    double GetAngle() const { return m_angle; }
    // Pixels per definition unit at factor 1.0.
    double GetDisplayScale() const { return m_displayScale; }

    // Half-extent in pixels: the largest round(|c| x factor x display scale) over every x
    // and y of the shape; 0 without a shape.
    int Radius() const;

    // Recomputes the screen points around the centre when the centre, the shape, the factor
    // (beyond 1e-6) or the angle (by 1e-6 or more) changed since the last time. Nothing
    // without a shape. Returns true when the points were recomputed.
    bool TransformPoints();
    const std::vector<ScreenPoint>& GetScreenPoints() const { return m_points; }

    // The points, outlined in white when transparent (else black) and filled with the brush
    // the caller selected (MapSymDrawing::DrawPolygon).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;

    // The base move; the points are then recomputed on next use.
    void MoveTo(int x, int y, int w, int h) override;
    // The base copy; from another polygon symbol also its display scale, factor, angle and
    // shape (the screen points are this object's own and are recomputed on next use).
    void CopyFrom(const CMapSym& other) override;
    // The base comparison and, for another polygon symbol, factors within 0.001 and the same
    // shape.
    bool IsEqual(const CMapSym* other) const override;

protected:
    // a + 2 pi when a is negative.
    static double WrapNegative(double a);
    // The fonts bit is in the mask and the profile's "Symbols" font (with its colour) differs
    // from that of the same profile in the settings snapshot "DlgSettings"; without a snapshot
    // to compare with, any fonts change counts.
    static bool SymbolsFontChanged(std::uint32_t mask, const CMapProfile& profile,
                                   int profileIndex);
    // Radius, limited so that sizes made from it stay far inside the int range (a shape from
    // the registry may be given any factor).
    int LayoutRadius() const;
    // Sets the rectangle's size (each limited to 0 .. kMaxCoord), keeping its left-top.
    void SetSize(std::int64_t width, std::int64_t height);

    // After the base's values: "Factor" and "SymDef" (the shape's name, empty without one).
    // A stored shape name that names no known shape keeps the current shape; a factor
    // outside kMinFactor .. kMaxFactor keeps the current factor.
    void LoadRecord(CZelConfig& store) override;
    [[nodiscard]] bool SaveRecord(CZelConfig& store) const override;

    const CSymDef* m_symDef = nullptr;
    double m_factor = 1.0;
    double m_displayScale = 1.0;
    double m_angle = 0.0;
    std::vector<ScreenPoint> m_points;

private:
    // What the screen points were last computed from.
    struct Cache {
        bool valid = false;
        double factor = 0.0;
        double angle = 0.0;
        const CSymDef* symDef = nullptr;
        ScreenPoint center;
    };
    Cache m_cache;
};
