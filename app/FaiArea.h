#pragma once

#include "core/base/ZelBase.h"
#include "core/geo/Geometry.h"
#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"

#include <array>

class CMapProfile;
class CMapProjection;
namespace plat {
class DC;
}

// The area over the map where the missing third turn point of a triangle task may lie for the
// triangle to meet the FAI rules, given one leg: two polygons on the sphere (the small-triangle
// and the large-triangle area), computed when first drawn after the leg is set. The
// program-wide object is "FaiArea"; the map's task editing sets and clears the leg and draws
// the area in its redraw.
//
// User-interface thread only (the map window sets, clears and draws it).
class CFaiArea : public CZelBase {
public:
    static constexpr int kSmallPoints = 30;
    static constexpr int kLargePoints = 60;
    // A count of -1: the polygon is still to be computed; 0: there is none.
    static constexpr int kNotComputed = -1;
    // A leg no longer than this (metres) has no area.
    static constexpr double kMinLeg = 10000.0;

    explicit CFaiArea(std::wstring name = L"FaiArea");

    // The leg's ends: P1, P2 := a, b with the flag set, else b, a (the flag chooses the side of
    // the leg the area lies on); both polygons are to be computed again.
    void SetFaiLeg(const GeoPoint& a, const GeoPoint& b, bool side);
    // Forgets both polygons: nothing is drawn until a leg is set again.
    void Clear();

    // Computes each polygon still to be computed with the given limits. The area lies on the
    // clockwise side of the direction P1 to P2.
    //  - Small triangles (below rules.faiDist, every side at least fac28 of the total): the
    //    totals from c / (1 - 2 fac28) to the smaller of c / fac28 and faiDist, 30 points.
    //  - Large triangles (from faiDist on, every side between fac25 and fac45 of the total):
    //    up to 60 points; none when no such triangle has the leg as a side.
    // A leg of kMinLeg or less, or limits that allow no triangle, give no polygon.
    void Compute(const FaiRules& rules);
    // Draws both polygons (computing them first with the live settings' limits) projected to
    // the screen, by the profile's FaiFillStyle: 0 the outline only; 1 see-through (the
    // settings' silver fill masked in, then the profile's FaiFill merged); otherwise FaiFill
    // opaque. The outline, an open polyline in FaiFill's pen, comes last. Nothing when neither
    // polygon has points.
    void DrawFaiArea(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile);

    // The angle at P1 of a triangle on the sphere with sides a = |P1 X|, b = |P2 X| and
    // c = |P1 P2| (radians of arc): acos((cos b - cos c cos a) / (sin c sin a)), the argument
    // clamped to [-1, 1] so that sides that do not close a triangle give 0 or pi rather than
    // no number; 0 when the argument is no number at all (a side of 0).
    static double AngleAtP1(double a, double b, double c);

    const GeoPoint& P1() const { return m_p1; }
    const GeoPoint& P2() const { return m_p2; }
    int SmallCount() const { return m_smallCount; }
    int LargeCount() const { return m_largeCount; }
    // True when either polygon has points or is still to be computed.
    bool HasArea() const { return m_smallCount != 0 || m_largeCount != 0; }
    const std::array<GeoPoint, kSmallPoints>& SmallPolygon() const { return m_small; }
    const std::array<GeoPoint, kLargePoints>& LargePolygon() const { return m_large; }

private:
    void ComputeSmall(const FaiRules& rules);
    void ComputeLarge(const FaiRules& rules);
    // The third point for sides a and b (radians of arc) opposite the leg.
    GeoPoint ThirdPoint(double a, double b) const;
    void DrawPolygon(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile,
                     const GeoPoint* points, int count);

    GeoPoint m_p1;
    GeoPoint m_p2;
    int m_smallCount = 0;
    int m_largeCount = 0;
    // The leg as the last computation found it: length (radians of arc) and course P1 to P2.
    double m_leg = 0.0;
    double m_course = 0.0;
    std::array<GeoPoint, kSmallPoints> m_small{};
    std::array<GeoPoint, kLargePoints> m_large{};
    std::array<ScreenPoint, kLargePoints> m_screen{};
};

// The program-wide FAI area "FaiArea", on the user-interface thread, with a clear asked for from
// another thread done first.
CFaiArea& FaiArea();
// Any thread: the area is forgotten before the user-interface thread next looks at it. A new
// flight is noticed on the reader thread, which must not touch the area itself.
void RequestFaiAreaClear();
