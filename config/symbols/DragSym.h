#pragma once

#include "config/symbols/MapSym.h"

// The frame shown while the user drags a symbol (id 2). Not visible, draggable, clickable or
// stored by default.
class CDragSym : public CMapSym {
public:
    CDragSym() : CDragSym(std::wstring()) {}
    explicit CDragSym(std::wstring name);

    // An edge closer than this many pixels to a line it may snap to moves onto it.
    static constexpr int kSnapDistance = 8;

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The rectangle filled and framed in black (MapSymDrawing).
    void Draw(plat::DC& dc, const CMapProfile& profile) override;
    // The base copy; from another drag frame also its rectangles and points.
    void CopyFrom(const CMapSym& other) override;

    // Starts a drag: the starting rectangle is rect, start and current point are point.
    void BeginDrag(const ScreenRect& rect, const ScreenPoint& point);
    void GetDragOrigin(ScreenRect& rect, ScreenPoint& point) const;
    ScreenPoint GetDragPoint() const { return m_current; }
    // Moves the frame with the finger to (x, y): the starting rectangle moved by the way from
    // the start point, then snapped to the edges of the map window (MapSymLinks; the 240 x 268
    // reference area, scaled, without one), then to those of every visible symbol of the
    // profile near it (within ScaleX(8) / ScaleY(8)): its left edge to the symbol's right, its
    // top to the symbol's bottom, its right to the symbol's left, its bottom to the symbol's
    // top. Snapping moves the current point as well. Navigation boxes count only while the
    // profile shows them.
    void DragTo(int x, int y, const CMapProfile& profile);
    // The snap to the lines a (left edge), b (top), c (right), d (bottom), in the order left,
    // right, top, bottom: an edge less than kSnapDistance pixels from its line moves the
    // rectangle and the point by the difference.
    static void SnapToLines(ScreenRect& rect, ScreenPoint& point, int a, int b, int c, int d);

private:
    ScreenRect m_startRect;
    ScreenPoint m_start;
    ScreenPoint m_current;
};
