#pragma once

#include "core/base/ZelBase.h"
#include "core/types/ScreenRect.h"
#include "core/types/Unknown.h"
#include "navdata/task/TaskOptions.h"
#include "navdata/task/TaskPoint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMapProfile;
class CMapProjection;
class CRte;
class CWpContainer;
namespace plat {
class DC;
}

// A soaring task: an ordered list of task points from the start over the turnpoints to the
// finish, with a takeoff and a landing point of its own, the task options, the leg and task
// distances, a classification text ("300km-FAItr.(300km)") and the navigation state of the
// flight. The program has two: "Task", the task being flown, which the target thread navigates
// for every fix, and "EditTask", the copy that the task dialogs and the map's task editing
// change and that replaces "Task" (CopyFrom) when the pilot accepts it.
//
// The points live in an array of GetCapacity() points, of which the first GetCount() are in
// use; it grows by doubling from 10 and never shrinks. A pointer to a point (a target's
// source, the result of AddPoint) stays valid only until the array grows or points move
// (AddPoint, InsertPoint, RemovePoint, Reverse, SetCapacity, CopyFrom).
//
// Threads: "TaskCS" (CTaskLock) guards "Task". Every operation of the task takes it for its
// own duration; whoever reads or writes points and fields of "Task" directly while the worker
// threads run holds a CTaskLock around that (the target thread around each navigation step,
// the user-interface thread around an edit made of several calls). "EditTask" belongs to the
// user-interface thread; its operations take the lock too, which costs nothing but a short
// wait while the target thread navigates.
class CTask : public CZelBase {
public:
    static constexpr int kInitialCapacity = 10;
    // The most points a task can hold: a declaration or a recovery file asking for more is
    // refused rather than followed into an allocation of any size.
    static constexpr int kMaxCapacity = 1280;
    // A five-point task is a triangle only when its start lies this near its finish (metres).
    static constexpr double kClosedTriangle = 10.0;

    explicit CTask(std::wstring name);
    ~CTask() override;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // No points in use, no assigned area selected, no turn sum.
    void ResetLegState();
    // Grows the array to n points (kept points keep their contents and zones); n < 1 empties
    // it. A smaller positive n, one above kMaxCapacity, or no memory change nothing else.
    // Clears the selected area. Returns the capacity.
    int SetCapacity(int n);
    int GetCapacity() const { return m_capacity; }
    int GetCount() const { return m_count; }
    // Point index, 0 .. GetCount() - 1; null outside.
    CTaskPoint* GetPoint(int index);
    const CTaskPoint* GetPoint(int index) const;

    // A reset point appended, the array grown when full (to twice its size, at least 10);
    // recalculated when asked. Null when the array cannot grow.
    CTaskPoint* AddPoint(bool recalculate);
    // A reset point at index, the points from there on moved up by one. index == count
    // appends without recalculation; outside 0 .. count, or with a full array, null. The
    // caller recalculates.
    CTaskPoint* InsertPoint(int index);
    // Removes point index (ignored outside the points), the later points moving down; no
    // recalculation. Returns the count.
    int RemovePoint(int index);
    // Links every point, the takeoff and the landing to the nearest waypoint within 50 m of
    // its zone centre (none without a container): after waypoints were loaded.
    void LinkWaypoints(CWpContainer* container);

    // Every point, the takeoff and the landing reset; no points; recalculated.
    void Clear();
    // Every point reset; no points; recalculated. The takeoff and landing stay.
    void ClearPoints();
    // The points in reverse order: the start keeps its zone's shape (the zone moving with it
    // to the new start's position), the new finish gets a zone of the defaults, the points
    // between swap with their zones. Recalculated.
    void Reverse();
    // Kinds, zones (defaults, orientation, assigned-area targets), legs, distances, elevations,
    // auto-names and the classification. Every edit ends with it.
    void Recalculate();
    // The whole task of other with its navigation state, under "TaskCS". Not copied: the
    // sound block, the notice and the selected area.
    void CopyFrom(const CTask& other);
    // The task of a stored route: its name and options, and a point for every position
    // between the route's takeoff and landing that holds a point (the point's name, position
    // and elevation; a waypoint of the list stays linked), with a copy of the route's zone
    // there. With the assigned-area marker the last point's zone becomes an area (none with
    // fewer than two points). Recalculated. Defined in TaskFromRoute.cpp.
    void FromRoute(const CRte& route);

    // Draws the zone of every point (only that of point onlyZone when it is 0 or more) and the
    // task line through the points in the profile's TaskColor pen; nothing without a profile
    // or points. points is the caller's array, grown as needed. Drawing half:
    // gui/TaskDraw.cpp.
    void Draw(plat::DC& dc, const CMapProjection& projection, const CMapProfile* profile,
              std::vector<ScreenPoint>& points, int onlyZone);

    // The highest index of a point nearer than maxDist metres to the position (radians); -1.
    int FindPointNear(double lon, double lat, double maxDist) const;
    // The first leg (the index of the point that ends it, 1 .. count - 1) that passes the
    // position nearer than maxDist metres across and lies beside it, not beyond either end;
    // -1.
    int FindLegNear(double lon, double lat, double maxDist) const;

    // The flown state back to before the start: nothing active, no figures, no notice, every
    // zone not entered and without track, the scored positions at the points.
    void ResetNavigation();

    // ---- navigation state ----
    double remainingDist = UnknownValue;     // task distance still to fly
    double glideMargin = UnknownValue;       // final-glide margin over the rest of the task
    double reachDist = UnknownValue;         // distance along the task the glide reaches
    double achievedDist = 0.0;               // scored distance flown so far
    double startAlt = UnknownValue;          // altitude at the start
    std::wstring ldText;                     // required glide ratio to the finish, "N/A"
    double ete = UnknownValue;               // time to the finish, days
    double soundBlockedUntil = UnknownValue; // no start or turnpoint sound before this date
    std::int32_t active = 0;                 // the point being flown to; count: finished
    std::int32_t pendingLeg = 0;             // the point that the next leg makes active
    double noticeUntil = UnknownValue;       // the map shows the notice until this date
    std::wstring noticeCaption;
    std::wstring noticeValue;

    // ---- the task ----
    bool triangle = false;
    bool fai = false;               // the triangle meets the FAI rule
    std::int32_t selectedArea = -1; // the assigned area the map's task editing moves; -1
    double triangleDist = 0.0;      // 0 when not a triangle
    double taskDist = 0.0;          // start to finish along the points; unknown without positions
    // Sum over the legs of (lat_i - lat_i-1) x (lon_i-1 + lon_i): twice the signed area of the
    // points, whose sign tells in which sense the task turns.
    double turnSum = 0.0;
    std::wstring classText;
    std::wstring name; // the task's name (that of the route it came from)
    CTaskPoint takeoff;
    CTaskPoint landing;
    CTaskOptions options;

private:
    // Zone centres, defaults, leg figures and orientations, and the points' positions. True
    // when the last point's orientation was computed here (its style follows the legs).
    bool UpdateZones();
    void ClassifyTriangle();

    std::unique_ptr<CTaskPoint[]> m_points;
    std::int32_t m_capacity = 0;
    std::int32_t m_count = 0;
};
