#pragma once

#include "core/types/Color.h"
#include "core/types/GeoPoint.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "live/computer/HistBuf.h"

#include <cstdint>
#include <string>
#include <vector>

class CAirspaceContainer;
class CMapProfile;
class CMapProjection;
class CPlaneData;
class CTargetData;
class CTask;
namespace plat {
class DC;
}

// What the map window learnt of the draw thread's finished surface while it held its lock.
struct MapSurfaceView {
    bool present = false; // there was a surface: the window projection follows it
    bool shown = false;   // a finished render was copied into the frame
    double zoom = 1000.0;
    // The time up to which the surface drew the trail (unknown: no trail on it).
    double trailEndTime = UnknownValue;
};

// The warning bar's two lines for the airspace the map shows as warned.
struct AirspaceWarningTexts {
    int index = -1; // store index; -1: none
    std::wstring first;
    std::wstring second;
};

// The layers the map window draws over the draw thread's finished map on every update, because
// they change faster than the map is rendered: the warned airspaces, the optimised route, the
// waypoint labels, the newest part of the trail and the markers of the target line. Each
// layer takes the window's projection; what the draw thread already rendered is never drawn
// again. Also the pure decisions of the update (automatic zoom, the task button's state) so
// that they can be checked alone.
//
// User-interface thread only. The buffers are the window's own and reused from update to
// update.
class CMapOverlays {
public:
    static constexpr Color kElevationMarkerColor = 0x0000FF;
    static constexpr Color kReachColor = 0x00FF00;
    static constexpr Color kSecondReachRimColor = 0x808080;
    static constexpr Color kSecondReachColor = 0x00FFFF;
    // Reference pixels of a marker's radius.
    static constexpr int kMarkerRadius = 2;
    // A zoom this close to the rendered one needs no new render.
    static constexpr double kZoomTolerance = 1e-8;

    // The automatic zoom (metres across the map) that keeps the target inside the middle of
    // the window: a quarter of the window's size stays free beyond the target on each axis.
    // An axis on which the aircraft and the target are level sets no limit; with the target
    // at the aircraft the zoom is zoomMax. A target already beyond that margin (a negative
    // factor) keeps the surface's zoom. Limited by zoomMax from above, then by zoomMin from
    // below (a value at or below the minimum becomes the minimum).
    static double AutoZoom(ScreenPoint aircraft, ScreenPoint target, int width, int height,
                           double surfaceZoom, double zoomMin, double zoomMax);
    // True when a zoom differs enough from the rendered one to render again.
    static bool NeedsRender(double zoom, double surfaceZoom);

    // Whether the task button shows: not for fewer than two task points; not while the
    // notice's end (an OLE date) is unknown or reached at the fix's time and the aircraft's
    // track is known; shown in every other case.
    static bool IsTaskSymbolShown(int points, double noticeUntil, double fixTime, bool trackValid);

    // The warning bar's lines for the altitude band: "Approaching %s!" with the band's height
    // and "My altitude: %s, My vario: %s".
    static std::wstring ApproachText(double bandAltitude);
    static std::wstring MyAltitudeText(const CPlaneData& plane);

    // Draws the airspaces marked as warned that overlap the area, highlighted. With texts, the
    // last of them in store order whose distances from the aircraft are known fills them
    // (its name and "Horz.dist.: %s, Vert.dist.: %s"); index stays -1 when none does.
    void DrawWarnedAirspaces(plat::DC& dc, CAirspaceContainer& airspace, const GeoRect& area,
                             const CMapProjection& projection, const CPlaneData& plane,
                             AirspaceWarningTexts* texts);
    // One time slice of the labels of the waypoints in view ("WpContainer"), nearest first.
    void DrawWaypointLabels(plat::DC& dc, const GeoRect& area, const CMapProjection& projection,
                            const CMapProfile& profile);
    // The trail from where the surface's trail ends (or the trail's length back from the
    // newest sample, whichever is later) to the newest sample of "HistBuf".
    void DrawTrailTip(plat::DC& dc, const CMapProjection& projection, const CMapProfile& profile,
                      double trailEndTime);
    // The markers on the target line: the terrain point of the glide with its elevation, and
    // where the glide runs out (on the remaining task for a task point, else on the line).
    void DrawTargetMarkers(plat::DC& dc, const CMapProjection& projection, const CPlaneData& plane,
                           const CTargetData& target, const CTask* task);

private:
    std::vector<ScreenPoint> m_points;
    std::vector<int> m_order;
    HistTrackBuffer m_trail;
};
