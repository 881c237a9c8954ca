// The drawing half of the task.

#include "config/settings/Settings.h"
#include "config/settings/gui/ObsZoneStyle.h"
#include "core/geo/MapProjection.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/gui/ObsZoneDraw.h"
#include "platform/gui/draw/DC.h"

#include <algorithm>

namespace {

bool HasPosition(const CTaskPoint& point) {
    return !IsUnknown(point.lat) && !IsUnknown(point.lon);
}

} // namespace

void CTask::Draw(plat::DC& dc, const CMapProjection& projection, const CMapProfile* profile,
                 std::vector<ScreenPoint>& points, int onlyZone) {
    if (profile == nullptr) {
        return;
    }
    CTaskLock lock;
    const int n = m_count;
    if (n <= 0) {
        return;
    }
    const ObsZoneDrawStyle zoneStyle = MakeObsZoneDrawStyle(GetAppSettings(), *profile);
    for (int i = 0; i < n; ++i) {
        if (onlyZone < 0 || onlyZone == i) {
            m_points[static_cast<std::size_t>(i)].zone.Draw(dc, projection, zoneStyle, points);
        }
    }
    if (points.size() < static_cast<std::size_t>(n)) {
        points.resize(static_cast<std::size_t>(n));
    }
    if (const auto pen = profile->taskColor.Pen().GetHandle()) {
        dc.SelectPen(*pen);
    }
    // One line through the points; a point without a position breaks it, rather than pulling
    // it off the map.
    int run = 0;
    for (int i = 0; i <= n; ++i) {
        const CTaskPoint* point = i < n ? &m_points[static_cast<std::size_t>(i)] : nullptr;
        if (point != nullptr && HasPosition(*point)) {
            ScreenPoint& s = points[static_cast<std::size_t>(run++)];
            projection.ToScreen(point->lon, point->lat, s.x, s.y);
            continue;
        }
        if (run >= 2) {
            dc.Polyline(points.data(), run);
        }
        run = 0;
    }
}
