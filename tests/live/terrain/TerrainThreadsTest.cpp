// ctest-labels: threads
#include "live/terrain/TerrainContainer.h"

#include "RecordingCanvas.h"
#include "TerrainFixtures.h"
#include "TerrainReference.h"
#include "config/settings/Settings.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The user-interface thread opens and closes the terrain while the reader and target threads
// ask for elevations and glide checks and the draw thread draws: every answer comes whole from
// one of the two files, or from none.
TEST(TerrainThreads, ReadersSeeOneFileOrTheOtherWhileItIsSwapped) {
    test::TempDir dir;
    test::ZmtFile high = test::PlaneTerrain();
    for (test::ZmtTile& tile : high.tiles) {
        for (std::int16_t& v : tile.grid) {
            v = static_cast<std::int16_t>(v + 10000);
        }
    }
    test::ZmtFile small = test::PlaneTerrain();
    small.tiles.resize(2);
    const auto lowPath = test::WriteTerrain(dir, "low.zmt", test::PlaneTerrain().Build());
    const auto highPath = test::WriteTerrain(dir, "high.zmt", high.Build());
    const auto smallPath = test::WriteTerrain(dir, "small.zmt", small.Build());

    CTerrainContainer terrain;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<long> lookups{0};

    auto reader = [&](unsigned seed) {
        unsigned r = seed;
        auto next = [&r] {
            r = r * 1103515245u + 12345u;
            return static_cast<double>((r >> 8) & 0xFFFF) / 65536.0;
        };
        while (!done.load()) {
            const double lon = 0.5 + 0.5 * next();
            const double lat = 0.25 + 0.25 * next();
            const int tile = (lon >= 0.75 ? 1 : 0) + (lat >= 0.375 ? 2 : 0);
            const double e = terrain.GetElevation(lon, lat);
            const double plane = test::PlaneValue(tile, lon, lat);
            if (!IsUnknown(e) && std::fabs(e - plane) > 1e-6 &&
                std::fabs(e - plane - 10000) > 1e-6) {
                ++failures;
            }
            const int count = terrain.GetTileCount();
            if (count != 0 && count != 4 && count != 2) {
                ++failures;
            }
            double clearance = 0.0; // left alone while the store is closed
            double elevation = 0.0;
            terrain.CheckGlidePath(0.5, lat, 500, 0.99, lat, 500, clearance, elevation);
            if (clearance > 0.0) {
                ++failures;
            }
            double clon = 0;
            double clat = 0;
            if (terrain.GetCenter(clon, clat) && clon != 0.75 && clon != 0.625) {
                ++failures;
            }
            ++lookups;
        }
    };

    // The drawing thread with a pass of its own.
    auto drawer = [&] {
        CMapProfile profile;
        test::DrawEverything(profile, 100000.0);
        CMapProjection projection;
        projection.Setup(0.3, 0.75, 100000.0, 240, 120, 160, 0.0);
        CTerrainDrawPass pass;
        while (!done.load()) {
            test::RecordingCanvas canvas;
            pass.Prepare(terrain.Snapshot(), 50.0, &profile, 10000.0, 500.0);
            int cursor = pass.File() ? pass.File()->GetTileCount() - 1 : 0;
            while (cursor >= 0) {
                pass.DrawTiles(canvas, 1.0, 0.0, 0.0, 2.0, projection, cursor);
            }
            cursor = 3;
            while (cursor >= 0) {
                pass.DrawLabels(canvas, 1.0, 0.0, 0.0, 2.0, projection, cursor);
            }
        }
    };

    std::thread r1(reader, 1u);
    std::thread r2(reader, 2u);
    std::thread d(drawer);
    // The files change once the readers look, so that they meet however the machine schedules
    // the threads.
    EXPECT_TRUE(test::Eventually([&] { return lookups.load() > 0; }));
    int error = 0;
    for (int i = 0; i < 150; ++i) {
        const auto& path = i % 3 == 0 ? lowPath : (i % 3 == 1 ? highPath : smallPath);
        if (!terrain.Open(path, error)) {
            ++failures;
        }
        if (i % 5 == 0) {
            terrain.Close();
        }
        std::this_thread::yield();
    }
    done.store(true);
    r1.join();
    r2.join();
    d.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(lookups.load(), 0);
}

} // namespace
