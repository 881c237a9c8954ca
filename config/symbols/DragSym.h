#pragma once

#include "config/symbols/MapSym.h"

// The frame shown while the user drags a symbol (id 2). Not visible, draggable, clickable or
// stored by default.
class CDragSym : public CMapSym {
public:
    CDragSym() : CDragSym(std::wstring()) {}
    explicit CDragSym(std::wstring name);

    std::unique_ptr<CMapSym> CreateInstance() const override;
    // The base copy; from another drag frame also its rectangles and points.
    void CopyFrom(const CMapSym& other) override;

    // Starts a drag: the starting rectangle is rect, start and current point are point.
    void BeginDrag(const ScreenRect& rect, const ScreenPoint& point);
    void GetDragOrigin(ScreenRect& rect, ScreenPoint& point) const;
    ScreenPoint GetDragPoint() const { return m_current; }

private:
    ScreenRect m_startRect;
    ScreenPoint m_start;
    ScreenPoint m_current;
};
