#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/MapProjection.h"
#include "live/computer/FltOpt.h"
#include "platform/gui/draw/DC.h"

#include <array>

void CFltOpt::Draw(plat::DC& dc, const CMapProjection& projection,
                   const CMapProfile& profile) const {
    const CSettings* settings = FindGlobal<CSettings>(L"Settings");
    if (settings == nullptr) {
        return;
    }
    const int legs = settings->system.optLegs;
    if (legs < 0 || legs >= kLegCounts) {
        return; // a leg count that addresses no route
    }
    // One copy, so the route drawn is the one of its total even while the target thread
    // improves it.
    const FltOptResult result = Snapshot();
    if (result.totals[static_cast<std::size_t>(legs)] <= 0) {
        return; // no route yet: its slots hold no places of the flight
    }
    const auto& route = result.routes[static_cast<std::size_t>(legs)];
    std::array<ScreenPoint, FltOptResult::kRouteSlots> points{};
    const int count = legs + 2;
    for (int i = 0; i < count; ++i) {
        const GeoPoint& p = route[static_cast<std::size_t>(i)].position;
        projection.ToScreen(p.lon, p.lat, points[static_cast<std::size_t>(i)].x,
                            points[static_cast<std::size_t>(i)].y);
    }
    profile.optColor.Select(&dc);
    dc.Polyline(points.data(), count);
}
