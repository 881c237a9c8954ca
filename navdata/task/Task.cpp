#include "navdata/task/Task.h"

#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/io/BinArchive.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetEnvironment.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskPlaces.h"
#include "navdata/waypoints/WpContainer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

using taskplaces::CentreOf;
using taskplaces::DistanceBetween;
using taskplaces::PositionOf;

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFullCircleEpsilon = 1e-8;

// bearing + pi, reduced by a turn when it passes one.
double Opposite(double bearing) {
    const double turned = bearing + kPi;
    return turned > kTwoPi ? turned - kTwoPi : turned;
}

} // namespace

CTask::CTask(std::wstring name) : CZelBase(std::move(name)) {
    SetCapacity(kInitialCapacity);
    ResetLegState();
    ResetNavigation();
    classText = LoadStr(45109, L"Unknown task");
}

CTask::~CTask() = default;

void CTask::ResetLegState() {
    m_count = 0;
    selectedArea = -1;
    turnSum = 0.0;
}

int CTask::SetCapacity(int n) {
    CTaskLock lock;
    selectedArea = -1;
    if (n < 1) {
        m_points.reset();
        m_capacity = 0;
        m_count = 0;
        return m_capacity;
    }
    if (n <= m_capacity || n > kMaxCapacity) {
        return m_capacity;
    }
    std::unique_ptr<CTaskPoint[]> grown(new (std::nothrow) CTaskPoint[static_cast<std::size_t>(n)]);
    if (!grown) {
        return m_capacity;
    }
    for (int i = 0; i < m_capacity; ++i) {
        grown[static_cast<std::size_t>(i)].CopyWhole(m_points[static_cast<std::size_t>(i)]);
    }
    m_points = std::move(grown);
    m_capacity = n;
    m_count = std::min(m_count, n);
    return m_capacity;
}

CTaskPoint* CTask::GetPoint(int index) {
    return index >= 0 && index < m_count ? &m_points[static_cast<std::size_t>(index)] : nullptr;
}

const CTaskPoint* CTask::GetPoint(int index) const {
    return index >= 0 && index < m_count ? &m_points[static_cast<std::size_t>(index)] : nullptr;
}

CTaskPoint* CTask::AddPoint(bool recalculate) {
    CTaskLock lock;
    if (m_count >= m_capacity) {
        const int doubled = m_capacity * 2;
        SetCapacity(doubled > 8 ? std::min(doubled, kMaxCapacity) : kInitialCapacity);
    }
    if (m_count >= m_capacity) {
        return nullptr;
    }
    CTaskPoint& point = m_points[static_cast<std::size_t>(m_count)];
    point.Reset();
    ++m_count;
    if (recalculate) {
        Recalculate();
    }
    return &point;
}

CTaskPoint* CTask::InsertPoint(int index) {
    CTaskLock lock;
    if (index == m_count) {
        return AddPoint(false);
    }
    if (index < 0 || index > m_count || AddPoint(true) == nullptr) {
        return nullptr;
    }
    for (int i = m_count - 1; i > index; --i) {
        m_points[static_cast<std::size_t>(i)].CopyWhole(m_points[static_cast<std::size_t>(i - 1)]);
    }
    CTaskPoint& point = m_points[static_cast<std::size_t>(index)];
    point.Reset();
    return &point;
}

int CTask::RemovePoint(int index) {
    CTaskLock lock;
    if (index >= 0 && index < m_count) {
        for (int i = index; i < m_count - 1; ++i) {
            m_points[static_cast<std::size_t>(i)].CopyWhole(
                m_points[static_cast<std::size_t>(i + 1)]);
        }
        --m_count;
    }
    return m_count;
}

void CTask::LinkWaypoints(CWpContainer* container) {
    CTaskLock lock;
    for (int i = 0; i < m_count; ++i) {
        m_points[static_cast<std::size_t>(i)].LinkNearestWaypoint(container);
    }
    takeoff.LinkNearestWaypoint(container);
    landing.LinkNearestWaypoint(container);
}

void CTask::Clear() {
    CTaskLock lock;
    takeoff.Reset();
    landing.Reset();
    ClearPoints();
}

void CTask::ClearPoints() {
    CTaskLock lock;
    for (int i = 0; i < m_capacity; ++i) {
        m_points[static_cast<std::size_t>(i)].Reset();
    }
    m_count = 0;
    Recalculate();
}

void CTask::Reverse() {
    CTaskLock lock;
    const int n = m_count;
    CTaskPoint spare;
    for (int i = 0; i < n / 2; ++i) {
        CTaskPoint& front = m_points[static_cast<std::size_t>(i)];
        CTaskPoint& back = m_points[static_cast<std::size_t>(n - 1 - i)];
        // The zones travel with their points, except at the ends: the start keeps its zone,
        // and the new finish gets the spare's reset zone, which takes the defaults.
        const bool withZones = i != 0;
        spare.CopyFrom(front, withZones);
        front.CopyFrom(back, withZones);
        back.CopyFrom(spare, true);
    }
    if (n >= 2) {
        // The start zone keeps its shape but belongs at the new start, not at the old one's
        // place (which is now the finish).
        CTaskPoint& start = m_points[0];
        start.zone.lat = start.lat;
        start.zone.lon = start.lon;
        start.zone.ClearOutline();
    }
    Recalculate();
}

bool CTask::UpdateZones() {
    const int n = m_count;
    for (int i = 0; i < n; ++i) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        CObsZone& zone = point.zone;
        if (IsUnknown(zone.lat) || IsUnknown(zone.lon)) {
            zone.lat = point.lat;
            zone.lon = point.lon;
        }
        if (zone.useDefaults) {
            point.ApplyDefaultZone();
        }
        zone.ClearOutline();
        if (i > 0) {
            DistanceBearing(zone.legDist, zone.legBearing,
                            CentreOf(m_points[static_cast<std::size_t>(i - 1)].zone),
                            CentreOf(zone));
        }
    }
    CObsZone& first = m_points[0].zone;
    DistanceBearing(first.legDist, first.legBearing, CentreOf(first),
                    CentreOf(m_points[static_cast<std::size_t>(n - 1)].zone));

    bool lastOriented = false;
    for (int i = 0; i < n; ++i) {
        CObsZone& zone = m_points[static_cast<std::size_t>(i)].zone;
        const CObsZone* next =
            i + 1 < n ? &m_points[static_cast<std::size_t>(i + 1)].zone : nullptr;
        bool oriented = false;
        switch (zone.style) {
        case CObsZone::kStyleSymmetric:
            if (i > 0 && next != nullptr && IsKnown(zone.legBearing) && IsKnown(next->legBearing)) {
                zone.a12 = BisectorDirection(zone.legBearing, next->legBearing);
                oriented = true;
            }
            break;
        case CObsZone::kStyleNext:
            if (next != nullptr) {
                if (IsKnown(next->legBearing)) {
                    zone.a12 = next->legBearing;
                    oriented = true;
                }
            } else if (i > 0 && IsKnown(zone.legBearing)) {
                // The last point has no next leg: it faces the course as a start facing its
                // first leg does, towards where the glider comes from.
                zone.a12 = Opposite(zone.legBearing);
                oriented = true;
            }
            break;
        case CObsZone::kStylePrevious:
            if (IsKnown(zone.legBearing)) {
                zone.a12 = Opposite(zone.legBearing);
                oriented = true;
            }
            break;
        case CObsZone::kStyleStart: {
            double d = UnknownValue;
            double b = UnknownValue;
            if (DistanceBearing(d, b, CentreOf(zone), CentreOf(first)) && d > 0.0) {
                zone.a12 = b;
                oriented = true;
            }
            break;
        }
        default: // fixed and unknown: as stored
            break;
        }
        if (i == n - 1) {
            lastOriented = oriented;
        }
    }

    for (int i = 0; i < n; ++i) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        const CObsZone& zone = point.zone;
        if (zone.aat && zone.HitTest(point.lon, point.lat)) {
            continue; // the target chosen inside the area stays
        }
        GeoPoint position = CentreOf(zone);
        if (zone.aat && std::fabs(zone.a1 - kPi) > kFullCircleEpsilon && IsKnown(zone.lat) &&
            IsKnown(zone.lon)) {
            position = DestinationPoint(position, (zone.r1 + static_cast<double>(zone.r2)) / 2.0,
                                        zone.a12 + kPi);
        }
        point.lat = position.lat;
        point.lon = position.lon;
    }
    return lastOriented;
}

void CTask::Recalculate() {
    CTaskLock lock;
    classText = LoadStr(45109, L"Unknown task");
    triangle = false;
    fai = false;
    taskDist = 0.0;
    triangleDist = 0.0;
    const int n = m_count;
    if (n < 2) {
        turnSum = 0.0;
        return;
    }
    m_points[0].kind = CTaskPoint::kStart;
    for (int i = 1; i < n; ++i) {
        m_points[static_cast<std::size_t>(i)].kind = CTaskPoint::kTurnpoint;
    }
    m_points[static_cast<std::size_t>(n - 1)].kind = CTaskPoint::kFinish;

    const bool lastOriented = UpdateZones();

    CTaskPoint& start = m_points[0];
    CTaskPoint& last = m_points[static_cast<std::size_t>(n - 1)];
    start.cumDist = 0.0;
    start.legDist = 0.0;
    for (int i = 1; i < n; ++i) {
        const CTaskPoint& previous = m_points[static_cast<std::size_t>(i - 1)];
        CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        DistanceBearing(point.legDist, point.legBearing, PositionOf(previous), PositionOf(point));
        point.cumDist = IsKnown(point.legDist) && IsKnown(previous.cumDist)
                            ? previous.cumDist + point.legDist
                            : UnknownValue;
    }
    start.legDist = DistanceBetween(PositionOf(start), PositionOf(last));
    start.legBearing = m_points[1].legBearing;
    taskDist = last.cumDist;

    TargetEnvironment& environment = Installed<TargetEnvironment>::Get();
    for (int i = 0; i < n; ++i) {
        CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        point.optLon = point.lon;
        point.optLat = point.lat;
        if (IsUnknown(point.elev) && IsKnown(point.lat) && IsKnown(point.lon)) {
            point.elev = environment.GetElevation(point.lon, point.lat);
        }
        if (point.autoName) {
            point.Describe();
        }
        point.legAlt = UnknownValue;
    }

    ClassifyTriangle();

    // A finish line is crossed in the direction of flight: turned, the glider flying on along
    // the last leg crosses it from its zone side. Only an orientation made anew here is turned,
    // so that a stored one is not turned again on every recalculation.
    if (last.zone.line && lastOriented) {
        last.zone.a12 = Opposite(last.zone.a12);
    }

    if (n == 2) {
        if (IsKnown(last.legDist) && last.legDist > 0.0) {
            classText = LoadStr(45110, L"Goal");
        }
    } else if (n == 3) {
        if (IsKnown(start.legDist)) {
            classText =
                start.legDist > 0.0 ? LoadStr(45111, L"Broken Leg") : LoadStr(45112, L"Out&Return");
        }
    } else {
        if (fai) {
            classText = LoadStr(45113, L"FAItr.");
        } else if (triangle) {
            classText = LoadStr(45114, L"Tri.");
        } else {
            classText = LoadStr(45115, L"Polygon");
        }
        if (triangle && n == 5) {
            classText += L"(" + FormatDistance(triangleDist, true) + L")";
        }
    }
    classText = FormatDistance(taskDist, true) + L"-" + classText;

    turnSum = 0.0;
    for (int i = 1; i < n; ++i) {
        const CTaskPoint& p0 = m_points[static_cast<std::size_t>(i - 1)];
        const CTaskPoint& p1 = m_points[static_cast<std::size_t>(i)];
        if (IsKnown(p0.lat) && IsKnown(p0.lon) && IsKnown(p1.lat) && IsKnown(p1.lon)) {
            turnSum += (p1.lat - p0.lat) * (p0.lon + p1.lon);
        }
    }
}

void CTask::ClassifyTriangle() {
    triangle = false;
    fai = false;
    triangleDist = 0.0;
    double legs[3] = {UnknownValue, UnknownValue, UnknownValue};
    if (m_count == 4) {
        for (int i = 0; i < 3; ++i) {
            legs[i] = m_points[static_cast<std::size_t>(i + 1)].legDist;
        }
        if (!IsKnown(legs[0]) || !IsKnown(legs[1]) || !IsKnown(legs[2])) {
            return;
        }
        triangle = true;
        triangleDist = legs[0] + legs[1] + legs[2];
    } else if (m_count == 5) {
        const double closing = m_points[0].legDist;
        if (!IsKnown(closing) || !(closing < kClosedTriangle) || !IsKnown(taskDist)) {
            return;
        }
        const double d = DistanceBetween(PositionOf(m_points[1]), PositionOf(m_points[3]));
        legs[0] = m_points[2].legDist;
        legs[1] = m_points[3].legDist;
        legs[2] = d;
        if (!IsKnown(d) || !IsKnown(legs[0]) || !IsKnown(legs[1])) {
            return;
        }
        const double perimeter = taskDist - m_points[1].legDist - m_points[4].legDist + d;
        if (!(perimeter * 1.75 >= taskDist * 1.5)) {
            return;
        }
        triangle = true;
        triangleDist = perimeter;
    } else {
        return;
    }
    fai = MeetsFaiRule(legs[0], legs[1], legs[2], triangleDist, LiveFaiRules());
}

void CTask::CopyFrom(const CTask& other) {
    if (&other == this) {
        return;
    }
    CTaskLock lock;
    Clear();
    SetCapacity(other.m_capacity);
    triangle = other.triangle;
    fai = other.fai;
    m_count = std::min(other.m_count, m_capacity);
    triangleDist = other.triangleDist;
    taskDist = other.taskDist;
    classText = other.classText;
    name = other.name;
    turnSum = other.turnSum;
    options = other.options;
    if (!IsUnknown(other.takeoff.lat) && !IsUnknown(other.takeoff.lon)) {
        takeoff.CopyWhole(other.takeoff);
    }
    if (!IsUnknown(other.landing.lat) && !IsUnknown(other.landing.lon)) {
        landing.CopyWhole(other.landing);
    }
    for (int i = 0; i < m_count; ++i) {
        m_points[static_cast<std::size_t>(i)].CopyWhole(
            other.m_points[static_cast<std::size_t>(i)]);
    }
    active = other.active;
    remainingDist = other.remainingDist;
    achievedDist = other.achievedDist;
    glideMargin = other.glideMargin;
    reachDist = other.reachDist;
    ldText = other.ldText;
    ete = other.ete;
    startAlt = other.startAlt;
    pendingLeg = other.pendingLeg;
}

int CTask::FindPointNear(double lon, double lat, double maxDist) const {
    CTaskLock lock;
    const GeoPoint where{lat, lon};
    for (int i = m_count - 1; i >= 0; --i) {
        const double d = DistanceBetween(where, PositionOf(m_points[static_cast<std::size_t>(i)]));
        if (IsKnown(d) && d < maxDist) {
            return i;
        }
    }
    return -1;
}

int CTask::FindLegNear(double lon, double lat, double maxDist) const {
    CTaskLock lock;
    const GeoPoint where{lat, lon};
    for (int i = 1; i < m_count; ++i) {
        const CTaskPoint& point = m_points[static_cast<std::size_t>(i)];
        double d = UnknownValue;
        double b = UnknownValue;
        if (!DistanceBearing(d, b, where, PositionOf(point)) || !IsKnown(point.legBearing) ||
            !IsKnown(point.legDist)) {
            continue;
        }
        const double a = b - point.legBearing;
        const double along = std::cos(a) * d;
        const double across = std::fabs(std::sin(a) * d);
        if (along > 0.0 && along < point.legDist && across < maxDist) {
            return i;
        }
    }
    return -1;
}
