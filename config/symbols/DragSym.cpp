#include "config/symbols/DragSym.h"

#include "config/settings/Settings.h"
#include "config/symbols/MapSymDrawing.h"
#include "config/symbols/MapSymLinks.h"
#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Moves the rectangle and the point by (dx, dy).
void Shift(ScreenRect& rect, ScreenPoint& point, std::int64_t dx, std::int64_t dy) {
    rect.left = ClampToInt(rect.left + dx);
    rect.right = ClampToInt(rect.right + dx);
    rect.top = ClampToInt(rect.top + dy);
    rect.bottom = ClampToInt(rect.bottom + dy);
    point.x = ClampToInt(point.x + dx);
    point.y = ClampToInt(point.y + dy);
}

// Whether an edge lies close enough to its line to snap.
bool Near(int edge, int line) {
    return std::llabs(static_cast<std::int64_t>(line) - edge) < CDragSym::kSnapDistance;
}

} // namespace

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

void CDragSym::Draw(plat::DC& dc, const CMapProfile& profile) {
    Installed<MapSymDrawing>::Get().Draw(*this, dc, profile);
}

void CDragSym::SnapToLines(ScreenRect& rect, ScreenPoint& point, int a, int b, int c, int d) {
    if (Near(rect.left, a)) {
        Shift(rect, point, static_cast<std::int64_t>(a) - rect.left, 0);
    }
    if (Near(rect.right, c)) {
        Shift(rect, point, static_cast<std::int64_t>(c) - rect.right, 0);
    }
    if (Near(rect.top, b)) {
        Shift(rect, point, 0, static_cast<std::int64_t>(b) - rect.top);
    }
    if (Near(rect.bottom, d)) {
        Shift(rect, point, 0, static_cast<std::int64_t>(d) - rect.bottom);
    }
}

void CDragSym::DragTo(int x, int y, const CMapProfile& profile) {
    ScreenRect rect = m_startRect;
    ScreenPoint start = m_start;
    Shift(rect, start, static_cast<std::int64_t>(x) - m_start.x,
          static_cast<std::int64_t>(y) - m_start.y);
    m_current = start;
    int width = 0;
    int height = 0;
    if (!Installed<MapSymLinks>::Get().MapWindowSize(width, height)) {
        width = ScaleX(240);
        height = ScaleY(268);
    }
    SnapToLines(rect, m_current, 0, 0, width, height);

    const int growX = ScaleX(kSnapDistance);
    const int growY = ScaleY(kSnapDistance);
    for (auto it = profile.symOrder.begin(); it != profile.symOrder.end(); ++it) {
        const CMapSym* symbol = profile.GetSymbol(*it);
        if (symbol == nullptr || symbol == this || !symbol->IsVisible() ||
            symbol->GetId() == kIdDrag) {
            continue;
        }
        const int id = symbol->GetId();
        if (id >= kIdNavBoxFirst && id <= kIdNavBoxLast && !profile.showNavBoxes) {
            continue;
        }
        const ScreenRect grown{ClampToInt(static_cast<std::int64_t>(rect.left) - growX),
                               ClampToInt(static_cast<std::int64_t>(rect.top) - growY),
                               ClampToInt(static_cast<std::int64_t>(rect.right) + growX),
                               ClampToInt(static_cast<std::int64_t>(rect.bottom) + growY)};
        const ScreenRect& r = symbol->GetRect();
        if (ScreenRect::Intersect(grown, r).IsEmpty()) {
            continue;
        }
        SnapToLines(rect, m_current, r.right, r.bottom, r.left, r.top);
    }
    m_rect = rect;
}
