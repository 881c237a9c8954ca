// The task made from a stored route: apart from the task itself, so that the task and the
// routes, which each know the other (CRte::FromTask), do not include each other.

#include "navdata/routes/Rte.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/Wp.h"

#include <algorithm>

void CTask::FromRoute(const CRte& route) {
    CTaskLock lock;
    Clear();
    name = route.name;
    // The first and the last positions are the route's takeoff and landing.
    for (int i = 1; i < route.GetCount() - 1; ++i) {
        CWp* waypoint = route.GetPoint(i);
        if (waypoint == nullptr) {
            continue;
        }
        CTaskPoint* point = AddPoint(false);
        if (point == nullptr) {
            continue;
        }
        if (const CObsZone* zone = route.GetZone(i)) {
            point->zone.CopyFrom(*zone, true);
            point->zone.useDefaults = false;
        }
        point->lat = point->zone.lat;
        point->lon = point->zone.lon;
        point->SetFromWaypoint(*waypoint, false);
        // A point of the route's own dies with the route (a reload, a removal): the task keeps
        // its name and position, not a link to it.
        if ((waypoint->flags & CWp::kRouteOwned) != 0) {
            point->waypoint = nullptr;
        }
    }
    options = route.options;
    if (options.isAat) {
        if (CTaskPoint* last = GetPoint(std::max(GetCount() - 1, 1))) {
            last->zone.aat = true;
        }
    }
    Recalculate();
}
