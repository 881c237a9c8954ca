#pragma once

#include "core/types/Unknown.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>

// What the waypoint file targets check of what a file left in the containers.

namespace fuzz {

// Waypoints and routes linked both ways, as the program links its global ones.
struct LinkedContainers {
    LinkedContainers() {
        waypoints.SetRteContainer(&routes);
        routes.SetWpContainer(&waypoints);
    }
    CWpContainer waypoints;
    CRteContainer routes;
};

// A coordinate on the globe or unknown; an elevation or length finite or unknown.
inline bool SoundWaypoint(const CWp& wp) {
    const auto within = [](double v, double limit) {
        return IsUnknown(v) || (std::isfinite(v) && std::fabs(v) <= limit + 1e-12);
    };
    return within(wp.lat, std::numbers::pi / 2) && within(wp.lon, std::numbers::pi) &&
           within(wp.elev, 1e300) && within(wp.rwdir, 1e300) && within(wp.rwlen, 1e300) &&
           wp.style >= 0 && wp.style < kWpStyleCount;
}

// Every waypoint sound and within the pool; every route point either a waypoint of the list,
// a point of the route's own, or missing.
inline void CheckLoaded(const CWpContainer& waypoints, const CRteContainer& routes) {
    FUZZ_CHECK(waypoints.GetCount() <= waypoints.GetPoolSize());
    for (int i = 0; i < waypoints.GetCount(); ++i) {
        const CWp* wp = waypoints.At(i);
        FUZZ_CHECK(wp != nullptr && SoundWaypoint(*wp));
        FUZZ_CHECK((wp->flags & (CWp::kFreeSlot | CWp::kRouteOwned)) == 0);
    }
    FUZZ_CHECK(routes.GetCount() <= routes.GetPoolSize());
    for (int r = 0; r < routes.GetCount(); ++r) {
        const CRte* route = routes.At(r);
        FUZZ_CHECK(route != nullptr && route->GetCount() <= CRte::kMaxPoints);
        for (int i = 0; i < route->GetCount(); ++i) {
            const CWp* point = route->GetPoint(i);
            if (point == nullptr) {
                continue;
            }
            if (route->IsOwnPoint(i)) {
                FUZZ_CHECK((point->flags & CWp::kRouteOwned) != 0 && SoundWaypoint(*point));
            } else {
                FUZZ_CHECK(waypoints.IndexOf(point) >= 0);
            }
        }
    }
}

// Two loads of what one wrote: the same waypoints in the same order, numbers within tolerance.
inline void CheckSameWaypoints(const CWpContainer& a, const CWpContainer& b, double tolerance) {
    FUZZ_CHECK(a.GetCount() == b.GetCount());
    const auto same = [&](double x, double y) {
        return IsUnknown(x) ? IsUnknown(y)
                            : !IsUnknown(y) && std::fabs(x - y) <= tolerance * (1 + std::fabs(x));
    };
    for (int i = 0; i < a.GetCount(); ++i) {
        const CWp& x = *a.At(i);
        const CWp& y = *b.At(i);
        FUZZ_CHECK(x.name.View() == y.name.View() && x.code.View() == y.code.View());
        FUZZ_CHECK(x.country.View() == y.country.View() && x.desc.View() == y.desc.View());
        FUZZ_CHECK(x.freq.View() == y.freq.View() && x.style == y.style);
        FUZZ_CHECK(same(x.lat, y.lat) && same(x.lon, y.lon) && same(x.elev, y.elev));
    }
}

// Two loads of what one wrote: routes of the same names and points.
inline void CheckSameRoutes(const CRteContainer& a, const CRteContainer& b) {
    FUZZ_CHECK(a.GetCount() == b.GetCount());
    for (int r = 0; r < a.GetCount(); ++r) {
        FUZZ_CHECK(a.At(r)->name == b.At(r)->name);
        FUZZ_CHECK(a.At(r)->IsEqual(*b.At(r)) && b.At(r)->IsEqual(*a.At(r)));
    }
}

} // namespace fuzz
