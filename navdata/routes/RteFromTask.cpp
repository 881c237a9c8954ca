// The route made from a task: apart from the route itself, so that the routes and the task,
// which each know the other (CTask::FromRoute), do not include each other.

#include "navdata/routes/Rte.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"

static_assert(CRte::kMaxPoints == CTask::kMaxCapacity + 2,
              "a route holds the largest task with its takeoff and landing");

void CRte::FromTask(const CTask& task, const CWpContainer* waypoints) {
    // The flown task may be navigated meanwhile: its points are read as one whole.
    CTaskLock lock;
    const int taskCount = task.GetCount();
    SetCount(taskCount + 2);
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const CTaskPoint* point = nullptr;
        if (i == 0) {
            point = &task.takeoff;
        } else if (i == count - 1) {
            point = &task.landing;
        } else {
            point = task.GetPoint(i - 1);
        }
        if (point == nullptr) {
            continue;
        }
        // The link is followed only into the list itself: a task point may still hold a
        // waypoint of a route or of an earlier load, which is not the list's to refer to.
        CWp* linked = point->waypoint;
        if (linked != nullptr && waypoints != nullptr && waypoints->IndexOf(linked) >= 0 &&
            (linked->flags & CWp::kRouteOwned) == 0) {
            SetWaypoint(i, linked);
        } else if (!IsUnknown(point->lat) && !IsUnknown(point->lon)) {
            if (CWp* own = NewOwnPoint(i)) {
                own->SetFromTaskPoint(*point);
            }
        }
        if (!point->zone.useDefaults) {
            if (CObsZone* zone = NewZone(i)) {
                zone->CopyFrom(point->zone, true);
                if (zone->aat) {
                    zone->lat = point->lat;
                    zone->lon = point->lon;
                    zone->ClearOutline();
                }
            }
        }
    }
    name = task.name;
    options = task.options;
}
