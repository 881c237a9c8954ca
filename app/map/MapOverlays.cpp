/*
 * Draws the fast-changing layers that lie over the finished map surface and makes the small zoom
 * and button decisions of a map update. The static functions work on their arguments alone, while
 * the drawing methods take the window's projection and a device context for each call. Warned
 * airspaces, waypoint labels and the trail tip pass member buffers to the objects that do the
 * drawing. The target markers are worked out here, by turning a glide reach into a fraction of a
 * leg or line and interpolating between projected points.
 */
#include "app/map/MapOverlays.h"

#include "app/ZelDrawThread.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/Geometry.h"
#include "core/geo/MapProjection.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/state/PlaneData.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/DCState.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Infinity lets std::min drop a level axis without a special case: the other axis wins, and only
// two level axes leave infinity as the result.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// How far the zoom may grow on one axis: the aircraft's distance to the margin on the
// target's side over the target's distance from the aircraft. Level: no limit.
double AxisFactor(int aircraft, int target, int size) {
    // With size 400 the margin is 100. An aircraft at 200 and a target at 400 give (400 - 100 -
    // 200) / 200 = 0.5, so the picture must shrink by half. A target at 250 gives 100 / 50 = 2, so
    // it may double.
    const double margin = size / 4.0;
    if (target < aircraft) {
        return (aircraft - margin) / static_cast<double>(aircraft - target);
    }
    if (target > aircraft) {
        return (size - margin - aircraft) / static_cast<double>(target - aircraft);
    }
    return kNoLimit;
}

// Interpolates in screen pixels, not over the ground: fraction 0 gives from, 1 gives to. The
// callers here pass fractions of at least 0 and below 1.
ScreenPoint Lerp(ScreenPoint from, ScreenPoint to, double fraction) {
    return ScreenPoint{
        static_cast<int>(std::lround(from.x + (to.x - from.x) * fraction)),
        static_cast<int>(std::lround(from.y + (to.y - from.y) * fraction)),
    };
}

ScreenPoint Project(const CMapProjection& projection, double lat, double lon) {
    ScreenPoint p;
    // ToScreen takes longitude first, the reverse of this helper's parameters, so keep the order
    // when changing either side.
    projection.ToScreen(lon, lat, p.x, p.y);
    return p;
}

// A filled round marker of the reference radius (plus extra pixels) in one colour.
void Marker(plat::DC& dc, ScreenPoint p, Color color, int extra = 0) {
    // The radius is at least one pixel before extra is added. The box reaches one pixel further
    // right and down, so a radius of 2 gives a box 5 pixels wide. Pen and brush stay selected
    // afterwards, which is why the caller creates its DCState first.
    const int r = std::max(ScaleX(CMapOverlays::kMarkerRadius), 1) + extra;
    dc.SelectPen(plat::Pen{plat::PenStyle::Solid, 1, color});
    dc.SelectBrush(plat::Brush::Solid(color));
    dc.Ellipse(ScreenRect{p.x - r, p.y - r, p.x + r + 1, p.y + r + 1});
}

// Where the glide of the remaining task runs out: reach metres back from the last point,
// walked over the legs still ahead and the active one from the aircraft. None when the glide
// reaches the aircraft (the whole rest is within reach) or a leg is unknown. Under "TaskCS".
std::optional<ScreenPoint> TaskReachPoint(const CTask& task, const CPlaneData& plane,
                                          const CMapProjection& projection) {
    const double reach = task.reachDist;
    const int count = task.GetCount();
    const int active = task.active;
    if (!IsKnown(reach) || reach <= 0.0 || count < 2 || active < 0 || active >= count) {
        return std::nullopt;
    }
    double left = reach;
    // Walks backwards from the last point, where legDist of point k belongs to the leg from k - 1.
    // With 30 km of reach and a last leg of 20 km, 10 km are left; if the leg before it is 25 km
    // long, the mark lies 10 / 25 = 0.4 of the way back along it. A remainder equal to a leg moves
    // on with 0 left and marks the next point exactly.
    for (int k = count - 1; k > active; --k) {
        const CTaskPoint* to = task.GetPoint(k);
        const CTaskPoint* from = task.GetPoint(k - 1);
        if (to == nullptr || from == nullptr || !IsKnown(to->legDist) || to->legDist <= 0.0) {
            return std::nullopt;
        }
        if (left < to->legDist) {
            return Lerp(Project(projection, to->lat, to->lon),
                        Project(projection, from->lat, from->lon), left / to->legDist);
        }
        left -= to->legDist;
    }
    if (active == 0) {
        return std::nullopt; // before the start the way to the start zone is not counted
    }
    // The active leg is measured from the aircraft, since the part already flown no longer counts.
    // As left is never negative here, the test left >= dist also catches a distance of 0 before
    // the division.
    const CTaskPoint* point = task.GetPoint(active);
    double dist = UnknownValue;
    double bearing = UnknownValue;
    if (point == nullptr ||
        !DistanceBearing(dist, bearing, GeoPoint{plane.latitude, plane.longitude},
                         GeoPoint{point->lat, point->lon}) ||
        left >= dist) {
        return std::nullopt;
    }
    return Lerp(Project(projection, point->lat, point->lon),
                Project(projection, plane.latitude, plane.longitude), left / dist);
}

} // namespace

double CMapOverlays::AutoZoom(ScreenPoint aircraft, ScreenPoint target, int width, int height,
                              double surfaceZoom, double zoomMin, double zoomMax) {
    // The smaller factor decides, so the target stays within the margin on both axes.
    const double f =
        std::min(AxisFactor(aircraft.x, target.x, width), AxisFactor(aircraft.y, target.y, height));
    double zoom = surfaceZoom;
    if (f == kNoLimit) {
        zoom = zoomMax; // the target is where the aircraft is
    } else if (f >= 0.0) {
        // Zoom is metres across the map, hence the division: factor 0.5 turns 1000 into 2000,
        // factor 2 into 500. A factor of 0, with the aircraft exactly on the margin, becomes
        // infinity and is then cut to zoomMax.
        zoom = f > 0.0 ? surfaceZoom / f : kNoLimit;
    }
    zoom = std::min(zoom, zoomMax);
    // The negated comparison also sends a NaN zoom to zoomMin, which a plain zoom <= zoomMin would
    // let through.
    if (!(zoom > zoomMin)) {
        zoom = zoomMin;
    }
    return zoom;
}

bool CMapOverlays::NeedsRender(double zoom, double surfaceZoom) {
    // Negated so that a NaN on either side asks for a render instead of passing as equal.
    return !(std::fabs(zoom - surfaceZoom) < kZoomTolerance);
}

bool CMapOverlays::IsTaskSymbolShown(int points, double noticeUntil, double fixTime,
                                     bool trackValid) {
    if (points < 2) {
        return false;
    }
    // A known end with an unknown fix time counts as not yet reached, so the button stays visible.
    const bool reached = !IsKnown(noticeUntil) || (IsKnown(fixTime) && fixTime >= noticeUntil);
    return !(reached && trackValid);
}

std::wstring CMapOverlays::ApproachText(double bandAltitude) {
    return StrPrintf(LoadStr(129, L"Approaching %s!"), FormatAltitude(L"%.0f", bandAltitude, true));
}

std::wstring CMapOverlays::MyAltitudeText(const CPlaneData& plane) {
    return StrPrintf(LoadStr(30009, L"My altitude: %s, My vario: %s"),
                     FormatAltitude(L"%.0f", plane.baroAltitude, true),
                     FormatVario(L"%.1f", plane.vario[0], true));
}

void CMapOverlays::DrawWarnedAirspaces(plat::DC& dc, CAirspaceContainer& airspace,
                                       const GeoRect& area, const CMapProjection& projection,
                                       const CPlaneData& plane, AirspaceWarningTexts* texts) {
    if (!airspace.IsOpen() || airspace.GetMarkedCount() == 0) {
        return;
    }
    const plat::DCState keep(dc);
    airspace.DrawMarked(&dc, area, projection, m_points);
    // The highlighting above is done even without texts. Nothing resets texts here, so the caller
    // has to pass a fresh structure or an old index would remain.
    if (texts == nullptr) {
        return;
    }
    // The last marked airspace in store order is the one the bar names.
    for (int i = airspace.GetCount() - 1; i >= 0; --i) {
        const AirspaceRecord* record = airspace.GetRecord(i);
        if (record == nullptr || airspace.GetDeactivation(record) >= 0 ||
            !GeoRectsOverlap(record->Box(), area)) {
            continue;
        }
        AirspaceInfo info;
        if (airspace.QueryRecord(record, &info, nullptr, &plane) &&
            IsKnown(info.horizontalDistance) && IsKnown(info.verticalDistance)) {
            texts->index = i;
            texts->first = info.Name();
            texts->second =
                StrPrintf(LoadStr(30010, L"Horz.dist.: %s, Vert.dist.: %s"),
                          CAirspaceContainer::FormatHorizontalDistance(info.horizontalDistance),
                          CAirspaceContainer::FormatVerticalDistance(info.verticalDistance, true));
        }
        return;
    }
}

void CMapOverlays::DrawWaypointLabels(plat::DC& dc, const GeoRect& area,
                                      const CMapProjection& projection,
                                      const CMapProfile& profile) {
    const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    if (waypoints == nullptr || waypoints->GetCount() == 0) {
        return;
    }
    // Only the waypoints in view are ordered: those outside would not be drawn anyway.
    waypoints->SortByDistance(area, m_order);
    // One slice: the nearest come first, and the next update draws again.
    int index = static_cast<int>(m_order.size()) - 1;
    // The size is cast to int before the subtraction, so an empty order gives -1 and not a huge
    // unsigned value.
    waypoints->DrawLabels(dc, area, projection, profile, index, &m_order);
}

void CMapOverlays::DrawTrailTip(plat::DC& dc, const CMapProjection& projection,
                                const CMapProfile& profile, double trailEndTime) {
    const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
    if (history == nullptr || profile.fltLen <= 0) {
        return;
    }
    const std::optional<HistSample> last = history->GetLast();
    if (!last || !IsKnown(last->time)) {
        return;
    }
    const double newest = last->time;
    // Sample times count in days and fltLen in seconds: 21600 gives 0.25, a start six hours before
    // the newest sample.
    double from = newest - profile.fltLen / 86400.0;
    if (IsKnown(trailEndTime)) {
        from = std::max(from, trailEndTime);
    }
    // Nothing is left to draw when the surface's trail already reaches the newest sample.
    if (!(from < newest)) {
        return;
    }
    // The same simplification mark as the render's, on the window's own copy of the samples.
    const plat::DCState keep(dc);
    history->DrawTrack(dc, projection, profile, CZelDrawThread::kTrailMark, m_trail, from, newest,
                       false);
}

void CMapOverlays::DrawTargetMarkers(plat::DC& dc, const CMapProjection& projection,
                                     const CPlaneData& plane, const CTargetData& target,
                                     const CTask* task) {
    if (!IsKnown(plane.latitude) || !IsKnown(plane.longitude) || !IsKnown(target.lat) ||
        !IsKnown(target.lon)) {
        return;
    }
    const plat::DCState keep(dc);
    const ScreenPoint a = Project(projection, plane.latitude, plane.longitude);
    const ScreenPoint t = Project(projection, target.lat, target.lon);

    // The terrain point of the glide with its elevation.
    if (IsKnown(target.obstacleLat) && IsKnown(target.obstacleLon)) {
        const ScreenPoint p = Project(projection, target.obstacleLat, target.obstacleLon);
        Marker(dc, p, kElevationMarkerColor);
        dc.SetBkMode(plat::BkMode::Transparent);
        dc.SetTextColor(kElevationMarkerColor);
        dc.TextOut(p.x + ScaleX(kMarkerRadius) + 2, p.y,
                   FormatAltitude(L"%.0f", target.obstacleElev, true));
    }

    if (target.kind == kTargetTaskPoint) {
        if (task != nullptr) {
            std::optional<ScreenPoint> p;
            {
                // The lock covers only the reading of the task; the marker is painted after it is
                // released.
                CTaskLock lock;
                p = TaskReachPoint(*task, plane, projection);
            }
            if (p) {
                Marker(dc, *p, kReachColor);
            }
        }
        return;
    }
    const double dist = target.dist;
    // This must precede the divisions below, which use dist as the full length of the line.
    if (!IsKnown(dist) || dist <= 0.0) {
        return;
    }
    // A reach at or beyond the target gets no marker. With dist 20000, a reach of 15000 lies at
    // 0.75 of the line from aircraft to target.
    const auto within = [dist](double reach) {
        return IsKnown(reach) && reach > 0.0 && reach < dist;
    };
    if (within(target.rangeMc)) {
        Marker(dc, Lerp(a, t, target.rangeMc / dist), kReachColor);
    }
    if (within(target.rangeMc0)) {
        const ScreenPoint p = Lerp(a, t, target.rangeMc0 / dist);
        // The larger disc goes first and the smaller one covers its middle, leaving a one-pixel
        // rim.
        Marker(dc, p, kSecondReachRimColor, 1);
        Marker(dc, p, kSecondReachColor);
    }
}
