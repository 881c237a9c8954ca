// ctest-labels: threads
#include "app/map/MapOverlays.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/MapProjection.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"

#include "../navdata/waypoints/WpTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numbers>
#include <thread>

namespace {

// The draw thread selects and draws the waypoints of its render while the map window draws
// their labels over the finished map: neither disturbs the other.
TEST(MapOverlaysThreads, LabelsAreDrawnWhileTheDrawThreadSelectsWaypoints) {
    CSettings settings(L"Settings");
    ScopedGlobal settingsGlobal{settings};
    CMapProfile& profile = settings.GetProfile(0);
    profile.showWp = true;
    CWpContainer waypoints;
    ScopedGlobal waypointsGlobal{waypoints};
    waypoints.AllocSlots(60);
    for (int i = 0; i < 50; ++i) {
        navtest::AddWaypoint(waypoints, L"WP" + std::to_wstring(i), 47.0 + (i % 7) * 0.01,
                             11.0 + (i / 7) * 0.01);
    }
    CMapProjection projection;
    projection.Setup(47.03 * std::numbers::pi / 180.0, 11.03 * std::numbers::pi / 180.0, 20000.0,
                     240, 120, 160, 0.0);
    GeoRect area;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, 240, 320}, projection, area);

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread drawThread([&] {
        plat::Surface work;
        work.Create(240, 320, plat::Surface::DisplayFormat());
        plat::DC dc(work);
        for (int round = 0; !stop.load(); ++round) {
            waypoints.SelectVisible(area, &profile, round % 2 == 0 ? 20000.0 : 5000.0,
                                    round * 0.01);
            for (int index = waypoints.GetSize() - 1; index >= 0;) {
                waypoints.DrawWaypoints(dc, area, projection, index);
            }
            rounds.fetch_add(1);
        }
    });
    plat::Surface back;
    back.Create(240, 320, plat::Surface::DisplayFormat());
    CMapOverlays overlays;
    // The labels are drawn over and over until the render thread has been round a few times.
    for (int i = 0; i < 50 || rounds.load() < 3; ++i) {
        plat::DC dc(back);
        overlays.DrawWaypointLabels(dc, area, projection, profile);
    }
    stop.store(true);
    drawThread.join();
    EXPECT_GT(waypoints.GetVisibleCount(), 0);
}

} // namespace
