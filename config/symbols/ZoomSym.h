#pragma once

#include "config/symbols/MapSym.h"
#include "core/types/Unknown.h"

// The map scale (id 16): a bracket of ScaleBarWidth pixels with the distance it spans,
// attached to the top-right corner. Without a usable scale it has no bar (width -1).
class CZoomSym : public CMapSym {
public:
    CZoomSym() : CZoomSym(std::wstring()) {}
    explicit CZoomSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;

    int GetScaleBarWidth() const { return m_scaleBarWidth; }
    // Distance of the bar in the user distance unit; UnknownValue when unknown.
    double GetScaleDistance() const { return m_scaleDistance; }
    void SetScale(int barWidth, double distance) {
        m_scaleBarWidth = barWidth;
        m_scaleDistance = distance;
    }

private:
    int m_scaleBarWidth = -1;
    double m_scaleDistance = UnknownValue;
};
