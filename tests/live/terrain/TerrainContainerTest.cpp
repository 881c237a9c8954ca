#include "live/terrain/TerrainContainer.h"

#include "TerrainFixtures.h"
#include "core/base/Globals.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

class TerrainContainerTest : public ::testing::Test {
protected:
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        return test::WriteTerrain(m_dir, name, bytes);
    }

    test::TempDir m_dir;
};

TEST_F(TerrainContainerTest, OpenSaysWhyAFileCannotBeUsed) {
    CTerrainContainer terrain;
    EXPECT_EQ(terrain.GetName(), L"TerrainContainer");
    int error = -1;

    EXPECT_FALSE(terrain.Open(m_dir / "missing.zmt", error));
    EXPECT_EQ(error, CTerrainContainer::kErrorOpen);
    EXPECT_EQ(terrain.GetOpenError(), ENOENT);

    EXPECT_FALSE(terrain.Open(m_dir.path(), error));
    EXPECT_EQ(error, CTerrainContainer::kErrorOpen) << "a folder";
    EXPECT_NE(terrain.GetOpenError(), 0);

    const auto fifo = m_dir / "fifo.zmt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(terrain.Open(fifo, error)) << "refused at once, not waited on";
    EXPECT_EQ(error, CTerrainContainer::kErrorOpen);

    std::string bytes = test::PlaneTerrain().Build();
    bytes[1] = 'X';
    EXPECT_FALSE(terrain.Open(Write("magic.zmt", bytes), error));
    EXPECT_EQ(error, CTerrainContainer::kErrorContent);
    EXPECT_EQ(terrain.GetOpenError(), 0);

    EXPECT_FALSE(terrain.Open(Write("empty.zmt", ""), error));
    EXPECT_EQ(error, CTerrainContainer::kErrorContent);

    EXPECT_TRUE(terrain.Open(Write("good.zmt", test::PlaneTerrain().Build()), error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(terrain.GetTileCount(), 4);
}

TEST_F(TerrainContainerTest, AnOpenStoreAnswersAndAClosedOneDoesNot) {
    CTerrainContainer terrain;
    ScopedGlobal global(terrain);
    ASSERT_EQ(FindGlobal<CTerrainContainer>(L"TerrainContainer"), &terrain);
    int error = 0;
    ASSERT_TRUE(terrain.Open(Write("a.zmt", test::PlaneTerrain().Build()), error));
    EXPECT_TRUE(terrain.IsOpen());
    EXPECT_EQ(terrain.GetTileCount(), 4);
    // Around the block of tiles and back: the remembered tile follows.
    for (double lon : {0.6, 0.8, 0.55, 0.99}) {
        for (double lat : {0.3, 0.45, 0.26}) {
            const int tile = (lon >= 0.75 ? 1 : 0) + (lat >= 0.375 ? 2 : 0);
            EXPECT_NEAR(terrain.GetElevation(lon, lat), test::PlaneValue(tile, lon, lat), 1e-9);
        }
    }
    EXPECT_UNKNOWN(terrain.GetElevation(0.4, 0.3));
    double lon = 0;
    double lat = 0;
    EXPECT_TRUE(terrain.GetCenter(lon, lat));
    EXPECT_DOUBLE_EQ(lon, 0.75);
    EXPECT_DOUBLE_EQ(lat, 0.375);
    double clearance = 1.0;
    double elevation = 0.0;
    const GeoPoint worst =
        terrain.CheckGlidePath(0.5, 0.3125, 500, 0.99, 0.3125, 500, clearance, elevation);
    EXPECT_EQ(clearance, -595.0);
    EXPECT_EQ(elevation, 1095.0);
    EXPECT_EQ(worst.lon, 63 / 64.0);

    // A query's file stays whole while the store lets it go.
    const std::shared_ptr<const CTerrainFile> held = terrain.Snapshot();
    terrain.Close();
    EXPECT_FALSE(terrain.IsOpen());
    EXPECT_EQ(terrain.GetTileCount(), 0);
    EXPECT_UNKNOWN(terrain.GetElevation(0.6, 0.3));
    EXPECT_FALSE(terrain.GetCenter(lon, lat));
    clearance = 12.0;
    elevation = 34.0;
    const GeoPoint none =
        terrain.CheckGlidePath(0.5, 0.3125, 500, 0.99, 0.3125, 500, clearance, elevation);
    EXPECT_UNKNOWN(none.lon);
    EXPECT_UNKNOWN(none.lat);
    EXPECT_EQ(clearance, 12.0);
    EXPECT_EQ(elevation, 34.0);
    int hint = 0;
    EXPECT_EQ(held->GetElevation(0.5, 0.25, hint), 0.0);
}

TEST_F(TerrainContainerTest, AFailedOpenLeavesTheStoreClosed) {
    CTerrainContainer terrain;
    int error = 0;
    ASSERT_TRUE(terrain.Open(Write("a.zmt", test::PlaneTerrain().Build()), error));
    EXPECT_FALSE(terrain.Open(Write("b.zmt", "\x1CZMT"), error));
    EXPECT_EQ(error, CTerrainContainer::kErrorContent);
    EXPECT_FALSE(terrain.IsOpen());
    EXPECT_EQ(terrain.GetTileCount(), 0);

    // Opening again replaces the file.
    test::ZmtFile other = test::PlaneTerrain();
    other.tiles.resize(1);
    ASSERT_TRUE(terrain.Open(Write("a.zmt", test::PlaneTerrain().Build()), error));
    ASSERT_TRUE(terrain.Open(Write("c.zmt", other.Build()), error));
    EXPECT_EQ(terrain.GetTileCount(), 1);
    EXPECT_UNKNOWN(terrain.GetElevation(0.8, 0.3));
}

TEST_F(TerrainContainerTest, EveryThreadAsksTheFileThatIsOpenNow) {
    test::ZmtFile high = test::PlaneTerrain();
    for (test::ZmtTile& tile : high.tiles) {
        for (std::int16_t& v : tile.grid) {
            v = static_cast<std::int16_t>(v + 10000);
        }
    }
    const auto low = Write("low.zmt", test::PlaneTerrain().Build());
    const auto highPath = Write("high.zmt", high.Build());
    auto elsewhere = [](const CTerrainContainer& terrain) {
        double e = 0;
        std::thread([&] { e = terrain.GetElevation(0.5, 0.25); }).join();
        return e;
    };
    // A thread that asked before a new file came gets the new file when it asks again.
    std::optional<CTerrainContainer> terrain(std::in_place);
    int error = 0;
    ASSERT_TRUE(terrain->Open(low, error));
    double here = terrain->GetElevation(0.5, 0.25);
    EXPECT_EQ(here, 0.0);
    std::thread asker([&] { EXPECT_EQ(terrain->GetElevation(0.5, 0.25), 0.0); });
    asker.join();
    ASSERT_TRUE(terrain->Open(highPath, error));
    EXPECT_EQ(terrain->GetElevation(0.5, 0.25), 10000.0);
    EXPECT_EQ(elsewhere(*terrain), 10000.0);
    terrain->Close();
    EXPECT_UNKNOWN(terrain->GetElevation(0.5, 0.25));

    // A new store where the old one was is not taken for it.
    ASSERT_TRUE(terrain->Open(low, error));
    EXPECT_EQ(terrain->GetElevation(0.5, 0.25), 0.0);
    terrain.reset();
    terrain.emplace();
    EXPECT_UNKNOWN(terrain->GetElevation(0.5, 0.25));
    EXPECT_EQ(terrain->GetTileCount(), 0);
    ASSERT_TRUE(terrain->Open(highPath, error));
    EXPECT_EQ(terrain->GetElevation(0.5, 0.25), 10000.0);
}

} // namespace
