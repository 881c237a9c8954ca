#pragma once

#include "config/symbols/MapSym.h"
#include "core/types/Unknown.h"

#include <string>

// The map scale (id 16): a bracket of ScaleBarWidth pixels with the distance it spans,
// attached to the top-right corner. Without a usable scale it has no bar (width -1) and draws
// nothing.
class CZoomSym : public CMapSym {
public:
    // The distances a bar may span, in the user distance unit.
    static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200};
    // Bit of the pending redraw mask while a new zoom is not rendered yet.
    static constexpr std::uint32_t kZoomPending = 0x1;

    CZoomSym() : CZoomSym(std::wstring()) {}
    explicit CZoomSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    // The distance in the "Symbols" font over the bracket, in red while a new zoom waits for
    // its render (MapSymDrawing). Nothing without a bar.
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // The bar for a w-pixel window at the profile's ScreenDist: the largest step below a fifth
    // of the window's width in the user distance unit; none when no step is below it (or
    // without a width or a usable scale): then nothing more is laid out. Otherwise w/5 wide
    // and the height of "1" in the "Symbols" font + 4 high; unplaced, left-top (w - w/5 - 5,
    // 5), anchor 1.
    void Layout(plat::DC& dc, const CMapProfile& profile, int w, int h) override;
    // The fonts bit and a changed "Symbols" font (with its colour): the height follows it.
    bool NeedsReset(std::uint32_t mask, const CMapProfile& profile,
                    int profileIndex) const override;

    // The bar's width in pixels and distance (user unit) for metresAcross metres over w pixels
    // at unitFactor user units per metre; false, width -1 and distance unknown, without one.
    static bool ComputeScale(double metresAcross, int w, double unitFactor, int& barWidth,
                             double& distance);

    int GetScaleBarWidth() const { return m_scaleBarWidth; }
    // Distance of the bar in the user distance unit; UnknownValue when unknown.
    double GetScaleDistance() const { return m_scaleDistance; }
    void SetScale(int barWidth, double distance) {
        m_scaleBarWidth = barWidth;
        m_scaleDistance = distance;
    }
    // "%.1f" below 1, else "%.0f", of the distance.
    std::wstring ScaleText() const;

private:
    int m_scaleBarWidth = -1;
    double m_scaleDistance = UnknownValue;
};
