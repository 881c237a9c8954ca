#include "config/symbols/DragSym.h"

CDragSym::CDragSym(std::wstring name) : CMapSym(std::move(name), kIdDrag) {
    m_anchor = kAnchorTopLeft;
    m_visible = false;
    m_allowDrag = false;
    m_clickable = false;
    m_persistent = false;
}

std::unique_ptr<CMapSym> CDragSym::CreateInstance() const {
    return std::make_unique<CDragSym>();
}

void CDragSym::CopyFrom(const CMapSym& other) {
    if (&other == this) {
        return;
    }
    CMapSym::CopyFrom(other);
    if (const auto* drag = dynamic_cast<const CDragSym*>(&other)) {
        m_startRect = drag->m_startRect;
        m_start = drag->m_start;
        m_current = drag->m_current;
    }
}

void CDragSym::BeginDrag(const ScreenRect& rect, const ScreenPoint& point) {
    m_startRect = rect;
    m_start = point;
    m_current = point;
}

void CDragSym::GetDragOrigin(ScreenRect& rect, ScreenPoint& point) const {
    rect = m_startRect;
    point = m_start;
}
