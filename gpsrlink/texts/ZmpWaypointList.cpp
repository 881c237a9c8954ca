/*
 * Keeps shared waypoints in the order they were added and finds them by name with a linear scan,
 * so among equal names the earliest wins. Add lets no null pointer in, which is why the scans use
 * each item unchecked. Nothing here refuses a duplicate name; FreeName gives a caller a name to
 * avoid one.
 */
#include "gpsrlink/texts/ZmpWaypointList.h"

#include "core/geo/Geometry.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"

#include <climits>
#include <utility>

namespace gpsr {

ZmpWaypointRef CZmpWaypointList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(index)];
}

int CZmpWaypointList::Add(ZmpWaypointRef waypoint) {
    // The limit keeps the count and the returned index within int.
    if (!waypoint || GetCount() == INT_MAX) {
        return -1;
    }
    m_items.push_back(std::move(waypoint));
    return GetCount() - 1;
}

int CZmpWaypointList::Add(const CZmpWaypoint& waypoint) {
    return Add(std::make_shared<CZmpWaypoint>(waypoint));
}

ZmpWaypointRef CZmpWaypointList::FindByName(std::wstring_view name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const ZmpWaypointRef& item : m_items) {
        if (CStrList::EqualNoCase(item->name, name)) {
            return item;
        }
    }
    return nullptr;
}

// A namesake that is too far away, or for which DistanceBearing fails, does not end the search: a
// later one of the same name may still lie near enough.
ZmpWaypointRef CZmpWaypointList::FindByNameNear(std::wstring_view name, double lat, double lon,
                                                double maxDistance) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const ZmpWaypointRef& item : m_items) {
        if (!CStrList::EqualNoCase(item->name, name)) {
            continue;
        }
        double distance = 0.0;
        double bearing = 0.0;
        if (DistanceBearing(distance, bearing, GeoPoint{item->lat, item->lon},
                            GeoPoint{lat, lon}) &&
            distance <= maxDistance) {
            return item;
        }
    }
    return nullptr;
}

// With "LAKE" and "lake1" in the list, "Lake" gives "Lake2". The name is not reserved, so add the
// waypoint before asking for the next one.
std::wstring CZmpWaypointList::FreeName(std::wstring_view name) const {
    if (!FindByName(name)) {
        return std::wstring(name);
    }
    // Each waypoint can take at most one number, so a free one is found within count + 1 tries.
    for (int n = 1; n <= GetCount() + 1 && n < INT_MAX; ++n) {
        std::wstring candidate = StrPrintf(L"%s%d", name, n);
        if (!FindByName(candidate)) {
            return candidate;
        }
    }
    return std::wstring(name);
}

} // namespace gpsr
