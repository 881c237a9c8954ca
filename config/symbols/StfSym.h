#pragma once

#include "config/symbols/MapSym.h"

// The speed-to-fly bar (id 17), attached to the top-left corner and hidden by default: a black
// band across the middle and a bar from it, downward when the aircraft should fly faster and
// upward when slower. Its size follows a user factor; one metre per second of speed difference
// is 5 pixels of bar, as long as half the symbol's height at most.
class CStfSym : public CMapSym {
public:
    // A factor read from a store is used only within these bounds (the symbols page offers
    // 0.1 to 4.0).
    static constexpr double kMinFactor = 0.01;
    static constexpr double kMaxFactor = 100.0;
    static constexpr double kPixelsPerMs = 5.0;
    // Size at factor 1.0 on the 240 x 320 reference screen: the width, and one of the four
    // rows of the height.
    static constexpr double kWidth = 12.0;
    static constexpr double kRow = 14.0;

    // Where the band and the bar go, as filled rectangles (right and bottom exclusive); the
    // bar is empty for a value of 0.
    struct Bars {
        ScreenRect band;
        ScreenRect bar;
    };

    CStfSym() : CStfSym(std::wstring()) {}
    explicit CStfSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The size step, then the band and the bar in black (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // The size step; unplaced, left-top (5, h/4), anchor 0; then the base step.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The base copy; from another speed-to-fly bar also its factor.
    void CopyFrom(const CMapSym& other) override;

    // The newest flight values, which the map window hands over with each update: with a known
    // true airspeed v and vario w (m/s) and a fix status above 0 the value is
    // -5 ((2 A v + B) v + w - mc), A and B the quadratic and linear coefficients of the working
    // polar; otherwise 0.
    void UpdateFlight(double airspeed, double vario, int fixStatus, double polarA, double polarB,
                      double mc);

    // The size step: when the factor differs from the one the size was last computed with, or
    // the symbol has no size yet, width = round(factor x ScaleXf(kWidth)) and height = 4 x
    // round(factor x ScaleYf(kRow)), keeping the left-top.
    void ApplyFactor();
    // The band (2 t high, t = max(ScaleY(2), height/28)) across the whole width at the middle,
    // and the bar, inset by max(ScaleX(2), width/6) on both sides, from the middle over
    // round(value) pixels limited to half the height.
    Bars GetBars() const;

    void SetFactor(double factor) { m_factor = factor; }
    double GetFactor() const { return m_factor; }
    double GetStfValue() const { return m_stfValue; }
    void SetStfValue(double value) { m_stfValue = value; }

protected:
    // After the base's values: "Factor" (double); a factor outside kMinFactor .. kMaxFactor
    // keeps the current one.
    void LoadRecord(CZelConfig& store) override;
    [[nodiscard]] bool SaveRecord(CZelConfig& store) const override;

    // The factor the size was last computed with.
    double m_lastFactor = 1.0;

private:
    double m_stfValue = 0.0;
    double m_factor = 1.0;
};
