#pragma once

#include "core/types/ScreenRect.h"

#include <string_view>

// What the terrain drawing draws on: the device context of a map surface in the program, a
// recorder in tests, nothing at all in the fuzzer. The walk over a tile's entries decides what
// to draw; the canvas knows the pens and brushes of the map profile and the context.
class CTerrainCanvas {
public:
    virtual ~CTerrainCanvas() = default;

    // Selects the fill of the altitude band of `altitude` metres; false, nothing selected, for
    // a band that is left unpainted (a white colour-scheme entry).
    virtual bool SelectAltitudeFill(int altitude) = 0;
    // The fill (pen and brush), or the pen alone, of the profile's zoom colour k (1 to 5).
    virtual void SelectZoomFill(int k) = 0;
    virtual void SelectZoomPen(int k) = 0;

    virtual void Polygon(const ScreenPoint* points, int count) = 0;
    virtual void Polyline(const ScreenPoint* points, int count) = 0;
    virtual void Ellipse(const ScreenRect& rect) = 0;
    // Text with its top-left corner at (x, y), in the selected font and text colour.
    virtual void Text(int x, int y, std::wstring_view text) = 0;
};
