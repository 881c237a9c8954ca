#pragma once

#include "core/base/ZelBase.h"
#include "core/geo/MapProjection.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "platform/gui/draw/Surface.h"

#include <cstdint>
#include <string>

class CMapViewLink;
class CPlaneData;

// One drawing surface of the draw thread ("WorkDraw" is rendered, "Draw" is the finished map
// the map window shows): the bitmap, enlarged beyond the visible size so that the aircraft can
// move a little before the map must be rendered again, and the view it was rendered with.
//
// No lock of its own: the draw thread's lock guards which surface plays which role and every
// view value; only the surface in the "WorkDraw" role is drawn into without that lock, by the
// draw thread alone.
class CDrawObj : public CZelBase {
public:
    // Rotation difference (radians) below which a render still fits: half a degree.
    static constexpr double kRotationTolerance = 0.0087266;

    explicit CDrawObj(std::wstring name);

    // valid := false; the old bitmap goes; the visible size := width x height, the allocated
    // size one half of the width larger both ways; a new bitmap of the display's format; when
    // it could be made, SetZoom(zoom, false). False when there is no bitmap.
    bool Resize(double zoom, int width, int height, double overshoot);
    // zoom := max(zoom, 1.0); the margin: in pan mode half of the extra height, else
    // round-half-up(width / zoom x overshoot), at most what the allocated size allows.
    void SetZoom(double zoom, bool pan, double overshoot);
    // The rotation of an orientation mode: 2 south up (pi), 3 and 4 the fixed rotations, 5 the
    // state's track when its fix status is above 2 and the track is known (else current), 6
    // the map window's bearing (0 when unknown; current without a map window), else 0.
    static double GetRotation(int mode, const CPlaneData& state, double current,
                              CMapViewLink* view);
    // Centres the surface on the state: mode, centre point = screen point + margin, rotation of
    // the mode, the projection; the centre position is read back from the projection.
    void SetCenter(const CPlaneData& state, int mode, ScreenPoint screenPoint, CMapViewLink* view);
    // True while the state's position lies less than margin / 2 from the centre point in x
    // and in y, and the rotation differs from the mode's by less than half a degree.
    bool IsStillValid(const CPlaneData& state, CMapViewLink* view) const;
    // Everything but the bitmap and the name.
    void CopyFrom(const CDrawObj& other);

    bool HasSurface() const { return !m_surface.IsNull(); }
    plat::Surface& Surface() { return m_surface; }
    const plat::Surface& Surface() const { return m_surface; }
    const CMapProjection& Projection() const { return m_projection; }
    // The part that is drawn: (0, 0, extent x, extent y).
    ScreenRect Extent() const { return ScreenRect{0, 0, extentX, extentY}; }

    bool valid = false;
    int width = 0;
    int height = 0;
    int allocWidth = 0;
    int allocHeight = 0;
    int extentX = 0;
    int extentY = 0;
    double centreLat = UnknownValue;
    double centreLon = UnknownValue;
    double rotation = 0.0;
    int orientationMode = 1;
    int centreX = 0;
    int centreY = 0;
    double zoom = 1000.0;
    double trailEndTime = UnknownValue;
    int margin = 0;

private:
    plat::Surface m_surface;
    CMapProjection m_projection;
};
