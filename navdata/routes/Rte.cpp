/*
 * The positions of a route lie in three vectors of equal length: the pointer that readers follow,
 * the owner of a point made here, and the optional zone. SetCount sizes all three together, and
 * the setters then fill single positions, so an index that fits one vector fits the others. An
 * index outside them reads as null or changes nothing.
 */
#include "navdata/routes/Rte.h"

#include "navdata/task/ObsZone.h"
#include "navdata/waypoints/Wp.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

bool Inside(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

CRte::CRte() = default;

CRte::~CRte() {
    Clear();
}

void CRte::Clear() {
    // The references go before the points they may refer to.
    m_points.clear();
    m_own.clear();
    m_zones.clear();
}

void CRte::FreeZones() {
    // Only the zones are released, not their entries: shortening m_zones would break its match
    // with m_points.
    for (std::unique_ptr<CObsZone>& zone : m_zones) {
        zone.reset();
    }
}

void CRte::SetCount(int count) {
    Clear();
    // A count of -5 becomes 0 and 5000 becomes 1282.
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, kMaxPoints));
    m_points.assign(n, nullptr);
    m_own.resize(n);
    m_zones.resize(n);
}

CWp* CRte::GetPoint(int index) const {
    return Inside(index, m_points.size()) ? m_points[static_cast<std::size_t>(index)] : nullptr;
}

CObsZone* CRte::GetZone(int index) const {
    return Inside(index, m_zones.size()) ? m_zones[static_cast<std::size_t>(index)].get() : nullptr;
}

bool CRte::IsOwnPoint(int index) const {
    return Inside(index, m_own.size()) && m_own[static_cast<std::size_t>(index)] != nullptr;
}

void CRte::SetWaypoint(int index, CWp* waypoint) {
    if (!Inside(index, m_points.size())) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    m_points[i] = waypoint;
    // Handing a position the own point it already holds must not delete it, or m_points would be
    // left dangling.
    if (m_own[i].get() != waypoint) {
        m_own[i].reset();
    }
}

CWp* CRte::NewOwnPoint(int index) {
    if (!Inside(index, m_points.size())) {
        return nullptr;
    }
    std::unique_ptr<CWp> point(new (std::nothrow) CWp);
    if (!point) {
        return nullptr;
    }
    point->flags = CWp::kRouteOwned;
    const auto i = static_cast<std::size_t>(index);
    // The raw pointer is taken before the move, which leaves point null.
    m_points[i] = point.get();
    m_own[i] = std::move(point);
    return m_points[i];
}

CObsZone* CRte::NewZone(int index) {
    if (!Inside(index, m_zones.size())) {
        return nullptr;
    }
    std::unique_ptr<CObsZone> zone(new (std::nothrow) CObsZone);
    const auto i = static_cast<std::size_t>(index);
    // Without memory this moves in null, so the position falls back to the default zone.
    m_zones[i] = std::move(zone);
    return m_zones[i].get();
}

void CRte::RemoveZone(int index) {
    if (Inside(index, m_zones.size())) {
        m_zones[static_cast<std::size_t>(index)].reset();
    }
}

// The comparison is one-sided: a route without a zone at position 2 can equal one that has a zone
// there, but not the other way round. The tolerance of 1e-8 radians is about 6 cm of latitude.
bool CRte::IsEqual(const CRte& other) const {
    if (GetCount() != other.GetCount() || !options.IsEqual(other.options)) {
        return false;
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (const CObsZone* zone = GetZone(i)) {
            const CObsZone* otherZone = other.GetZone(i);
            if (otherZone == nullptr || !zone->IsEqual(*otherZone)) {
                return false;
            }
        }
        if (const CWp* point = GetPoint(i)) {
            const CWp* otherPoint = other.GetPoint(i);
            // Unknown coordinates are the same marker on both sides; a NaN is never the same.
            if (otherPoint == nullptr || !(std::fabs(point->lon - otherPoint->lon) <= kSamePlace) ||
                !(std::fabs(point->lat - otherPoint->lat) <= kSamePlace)) {
                return false;
            }
        }
    }
    return true;
}
