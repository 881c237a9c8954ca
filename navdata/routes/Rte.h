#pragma once

#include "navdata/task/TaskOptions.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CObsZone;
class CRteContainer;
class CTask;
class CWp;
class CWpContainer;
class CZelXmlReader;
class CZelXmlWriter;
struct CWpNameRules;

// A route: a stored task. A named list of points from the takeoff (position 0) over the start,
// the turnpoints and the finish to the landing (the last position), each point either a
// waypoint of the linked waypoint container (referred to, not owned) or a point of the route's
// own (a CWp with the flag RouteOwned, owned here), with an optional observation zone per
// position (none: the default zone of the point's kind) and the task options.
//
// A route lives in the record pool of its CRteContainer and never moves; Clear empties it for
// reuse. Not copyable: FromTask fills it from a task.
//
// No lock of its own: routes are loaded, edited and saved on the user-interface thread while
// the worker threads are paused, like the waypoints they point to.
class CRte {
public:
    // The pool record is free for reuse.
    static constexpr std::uint32_t kFreeSlot = 2;
    // The most positions a route takes: those of the largest task, its takeoff and its
    // landing. A file asking for more gets the first this many.
    static constexpr int kMaxPoints = 1280 + 2;
    // Two points closer than this in latitude and in longitude (radians) are the same.
    static constexpr double kSamePlace = 1e-8;

    CRte();
    ~CRte();
    CRte(const CRte&) = delete;
    CRte& operator=(const CRte&) = delete;

    // No positions: its own points and every zone go, the waypoints it referred to stay as
    // they are. The name and the options stay.
    void Clear();
    // Every zone goes; the positions stay, each with the default zone of its kind.
    void FreeZones();
    void SetName(std::wstring_view text) { name = text; }

    // Clear, then count positions (at most kMaxPoints), none with a point or a zone.
    void SetCount(int count);
    int GetCount() const { return static_cast<int>(m_points.size()); }
    // The point at a position: a waypoint of the list, a point of the route's own, or null
    // (also for a position outside the route).
    CWp* GetPoint(int index) const;
    // The zone at a position; null for the default zone or a position outside the route.
    CObsZone* GetZone(int index) const;
    // True when the point at the position is the route's own.
    bool IsOwnPoint(int index) const;

    // The position refers to a waypoint of the list (null: no point); a point of the route's
    // own that was there goes. Ignored outside the route.
    void SetWaypoint(int index, CWp* waypoint);
    // A new point of the route's own at the position (RouteOwned, empty texts, everything
    // unknown), replacing what was there; null outside the route or without memory.
    CWp* NewOwnPoint(int index);
    // A new zone at the position (reset, taking the defaults until it is given a shape),
    // replacing one that was there; null outside the route or without memory.
    CObsZone* NewZone(int index);
    void RemoveZone(int index);

    // The same points (within kSamePlace; where this route has none, the other's is not
    // looked at), the same options and the same zones (where this route has none, the
    // other's is not looked at). Names are not compared.
    bool IsEqual(const CRte& other) const;

    // Fills an empty route from a task: the takeoff, the task points and the landing. A point
    // linked to a waypoint of the list of waypoints (when given) is referred to; any other
    // point with a position becomes a point of the route's own; a point without either is
    // missing. A zone that is not the default one is copied (an assigned area's centre set to
    // the point's position, the target inside it). Defined in RteFromTask.cpp.
    void FromTask(const CTask& task, const CWpContainer* waypoints);

    // ---- the XML file (RteXml.cpp) ----
    // The route from the reader's current "Task" element: the name, the options and one
    // position per child of "Turnpoints" (at most kMaxPoints), placed by its "nr" (else by its
    // order; "Takeoff" first, "Landing" last). A point naming waypoint w of the file ("wpnr",
    // 1 .. count) refers to fileWaypoints[w - 1] when that list is given, else to the w-th
    // waypoint of the route container's waypoint list; a "Point" child is a point of the
    // route's own (a position off the globe stays unknown). A "Zone" child is the zone there;
    // zones are read while zoneBudget (when given) lasts, each taking one. nr gets the
    // element's "nr" - 1 (-1). False without an element, or without a list of waypoints.
    bool ReadXml(CZelXmlReader& reader, int& nr, CRteContainer& routes,
                 const std::vector<CWp*>* fileWaypoints = nullptr, int* zoneBudget = nullptr);
    // The attribute "nr" (index + 1) and the children of the open "Task" element; points of
    // the waypoint list by their number in it, others as free points. False without the
    // route container's link to its waypoints or when the writer refused anything.
    bool WriteXml(CZelXmlWriter& writer, int index, const CRteContainer& routes,
                  const CWpNameRules* rules) const;

    std::uint32_t flags = 0;
    std::wstring name;
    CTaskOptions options;

private:
    std::vector<CWp*> m_points;
    // The points of the route's own, at their positions (null where the point is a waypoint
    // of the list or missing).
    std::vector<std::unique_ptr<CWp>> m_own;
    std::vector<std::unique_ptr<CObsZone>> m_zones;
};
