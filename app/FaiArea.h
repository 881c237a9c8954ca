#pragma once

#include "core/base/ZelBase.h"
#include "core/types/GeoPoint.h"

#include <array>

// The area over the map where the missing third turn point of a triangle task may lie for the
// triangle to meet the FAI rules, given one leg: two polygons on the sphere (the small-triangle
// and the large-triangle area), computed when first drawn after the leg is set. The
// program-wide object is "FaiArea". This part holds the leg and the polygons and forgets them;
// computing and drawing belong to the map's task editing.
//
// User-interface thread only (the map window sets, clears and draws it).
class CFaiArea : public CZelBase {
public:
    static constexpr int kSmallPoints = 30;
    static constexpr int kLargePoints = 60;
    // A count of -1: the polygon is still to be computed; 0: there is none.
    static constexpr int kNotComputed = -1;

    explicit CFaiArea(std::wstring name = L"FaiArea");

    // The leg's ends: P1, P2 := a, b with the flag set, else b, a (the flag chooses the side of
    // the leg the area lies on); both polygons are to be computed again.
    void SetFaiLeg(const GeoPoint& a, const GeoPoint& b, bool side);
    // Forgets both polygons: nothing is drawn until a leg is set again.
    void Clear();

    const GeoPoint& P1() const { return m_p1; }
    const GeoPoint& P2() const { return m_p2; }
    int SmallCount() const { return m_smallCount; }
    int LargeCount() const { return m_largeCount; }
    // True when either polygon has points or is still to be computed.
    bool HasArea() const { return m_smallCount != 0 || m_largeCount != 0; }
    const std::array<GeoPoint, kSmallPoints>& SmallPolygon() const { return m_small; }
    const std::array<GeoPoint, kLargePoints>& LargePolygon() const { return m_large; }

private:
    GeoPoint m_p1;
    GeoPoint m_p2;
    int m_smallCount = 0;
    int m_largeCount = 0;
    std::array<GeoPoint, kSmallPoints> m_small{};
    std::array<GeoPoint, kLargePoints> m_large{};
};

// The program-wide FAI area "FaiArea", on the user-interface thread, with a clear asked for from
// another thread done first.
CFaiArea& FaiArea();
// Any thread: the area is forgotten before the user-interface thread next looks at it. A new
// flight is noticed on the reader thread, which must not touch the area itself.
void RequestFaiAreaClear();
