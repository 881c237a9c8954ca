#pragma once

#include "core/types/Unknown.h"
#include "navdata/waypoints/WpNameRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gpsr {

class CZmpTaskList;

// A waypoint as the plug-in exchanges it with the host in zmp text. userdata holds the
// receiver's raw record ("<data type>,<base64>", see CZmpUserData) so that a waypoint can go
// back to a receiver unchanged. Angles in radians, lengths in metres; UnknownValue when
// unknown. style is the internal style number (0 to 17, WaypointStyle).
struct CZmpWaypoint {
    std::wstring name;
    std::wstring code;
    std::wstring country;
    std::wstring desc;
    std::int32_t style = 0;
    double lat = UnknownValue;
    double lon = UnknownValue;
    double elev = UnknownValue;
    double rwdir = UnknownValue;
    double rwlen = UnknownValue;
    std::wstring freq;
    std::wstring userdata;

    bool HasPosition() const { return IsKnown(lat) && IsKnown(lon); }
};

// Waypoints are shared between the list and the task points that use them.
using ZmpWaypointRef = std::shared_ptr<CZmpWaypoint>;

// The waypoints of one transfer, in order, with the name rules of the receiver they are meant
// for and a link to the tasks that use them (not owned). A list is made and used by one export
// call at a time.
class CZmpWaypointList {
public:
    CZmpWaypointList() = default;
    CZmpWaypointList(const CZmpWaypointList&) = delete;
    CZmpWaypointList& operator=(const CZmpWaypointList&) = delete;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    // Null outside 0..count-1.
    ZmpWaypointRef GetAt(int index) const;
    const std::vector<ZmpWaypointRef>& Items() const { return m_items; }

    // Appends the waypoint (a null one is refused: -1); its index.
    int Add(ZmpWaypointRef waypoint);
    // Appends a copy of the record; its index.
    int Add(const CZmpWaypoint& waypoint);
    void Clear() { m_items.clear(); }

    // The first waypoint of that name, compared without regard to case; null when none (or
    // for an empty name).
    ZmpWaypointRef FindByName(std::wstring_view name) const;
    // The first waypoint of that name (without regard to case) whose position lies within
    // maxDistance metres of lat/lon (radians); null when none.
    ZmpWaypointRef FindByNameNear(std::wstring_view name, double lat, double lon,
                                  double maxDistance) const;
    // name when no waypoint carries it, otherwise name followed by 1, 2, ... until free.
    std::wstring FreeName(std::wstring_view name) const;

    const CWpNameRules& GetNameRules() const { return m_rules; }
    void SetNameRules(const CWpNameRules& rules) { m_rules = rules; }

    // The tasks whose points use these waypoints; null when there are none.
    CZmpTaskList* GetTaskList() const { return m_tasks; }
    void SetTaskList(CZmpTaskList* tasks) { m_tasks = tasks; }

private:
    std::vector<ZmpWaypointRef> m_items;
    CWpNameRules m_rules;
    CZmpTaskList* m_tasks = nullptr;
};

} // namespace gpsr
