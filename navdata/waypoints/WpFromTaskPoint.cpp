// The waypoint made from a task point: apart from the record, so that the waypoints and the
// task points, which each know the other, do not include each other.

#include "navdata/task/TaskPoint.h"
#include "navdata/waypoints/Wp.h"

void CWp::SetFromTaskPoint(const CTaskPoint& point) {
    FreeStrings();
    flags &= ~kSharedStrings;
    name.Assign(point.name);
    country.Clear();
    code.Clear();
    desc.Clear();
    freq.Clear();
    style = kWpStyleWaypoint;
    lat = point.zone.lat;
    lon = point.zone.lon;
    elev = point.elev;
}
