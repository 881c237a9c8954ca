// The demo data that scripts/run puts into its demo home, made by data/make_demo.py into a
// temporary folder: each file must be accepted by the store that reads it in the program, and
// the profile must replay the bundled flight over those files.

#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/terrain/RecordingCanvas.h"
#include "live/terrain/TerrainContainer.h"
#include "live/terrain/TerrainDrawPass.h"
#include "live/terrain/TerrainFile.h"
#include "live/terrain/TerrainReference.h"
#include "navdata/NavTestSupport.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/os/CodePage.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <string>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The paths of the tests are ASCII.
std::wstring W(const std::filesystem::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// The first fix of the bundled flight: the demo airfield.
constexpr double kFieldLat = (51.0 + 0.642 / 60.0) * kDeg;
constexpr double kFieldLon = (7.0 + 0.604 / 60.0) * kDeg;

// The generator runs once for all the tests, into a folder of its own.
class DemoData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_out = s_dir->path() / "demo";
        const std::string command = "python3 '" ZEL_DEMO_SCRIPT "' '" + s_out.string() + "'";
        s_status = std::system(command.c_str());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override {
        ASSERT_EQ(s_status, 0) << "the generator failed";
        for (const char* name : {"demo.zmt", "demo.zmb", "demo.zmp", "Default.xml"}) {
            ASSERT_TRUE(std::filesystem::is_regular_file(s_out / name)) << name;
        }
        ASSERT_TRUE(std::filesystem::is_regular_file(s_out / "Flights" / "Demo.Igc"));
    }

    static inline std::unique_ptr<test::TempDir> s_dir;
    static inline std::filesystem::path s_out;
    static inline int s_status = -1;
};

TEST_F(DemoData, TerrainOpensAndKnowsTheGroundAroundTheFlight) {
    CTerrainContainer terrain;
    int error = -1;
    ASSERT_TRUE(terrain.Open(s_out / "demo.zmt", error)) << error;
    EXPECT_GT(terrain.GetTileCount(), 1);

    // The airfield lies in the plain, the hills east of it are higher, and the covered area
    // is centred near the flight.
    const double field = terrain.GetElevation(kFieldLon, kFieldLat);
    EXPECT_GE(field, 20.0);
    EXPECT_LE(field, 60.0);
    const double hills = terrain.GetElevation(7.55 * kDeg, 51.02 * kDeg);
    EXPECT_GT(hills, field + 150.0);
    EXPECT_UNKNOWN(terrain.GetElevation(0.0, 0.0));
    double lon = 0.0;
    double lat = 0.0;
    ASSERT_TRUE(terrain.GetCenter(lon, lat));
    EXPECT_NEAR(lon / kDeg, 6.8, 0.5);
    EXPECT_NEAR(lat / kDeg, 50.9, 0.5);
}

TEST_F(DemoData, TerrainDrawsBandsTownsAndNames) {
    int error = 0;
    int system = 0;
    const auto file = CTerrainFile::Open(s_out / "demo.zmt", error, system);
    ASSERT_TRUE(file);
    CMapProfile profile;
    test::DrawEverything(profile, 1e9);
    CMapProjection projection;
    projection.Setup(kFieldLon, kFieldLat, 200000.0, 480, 240, 320, 0.0);
    CTerrainDrawPass pass;
    pass.Prepare(file, 10.0, &profile, 10000.0, UnknownValue);
    test::RecordingCanvas canvas;
    for (int i = 0; i < file->GetTileCount(); ++i) {
        pass.DrawTile(canvas, i, projection);
        pass.DrawTileLabels(canvas, i, projection);
    }
    // Bands of 50 m from the plain up into the hills, every one of them a closed shape of the
    // tile or of a rectangle; a dot and a name for every town.
    std::set<int> bands;
    int polygons = 0;
    int dots = 0;
    std::set<std::string> names;
    for (const std::string& op : canvas.ops) {
        if (op.rfind("fill ", 0) == 0) {
            bands.insert(std::stoi(op.substr(5)));
        } else if (op.rfind("polygon ", 0) == 0) {
            ++polygons;
            const int count = std::stoi(op.substr(8));
            EXPECT_TRUE(count == 4 || count == 0 || count == 5) << op;
        } else if (op.rfind("ellipse ", 0) == 0) {
            ++dots;
        } else if (op.rfind("text ", 0) == 0) {
            names.insert(op.substr(op.find(' ', 5) + 1));
        }
    }
    EXPECT_GE(bands.size(), 6U);
    EXPECT_EQ(*bands.begin() % 50, 0);
    EXPECT_GT(polygons, file->GetTileCount());
    EXPECT_EQ(dots, 10);
    EXPECT_EQ(names.size(), 10U);
    EXPECT_EQ(names.count("Cologne"), 1U);
}

TEST_F(DemoData, AirspaceOpensWithItsFourAreas) {
    CAirspaceContainer airspace;
    int error = -1;
    ASSERT_TRUE(airspace.Open(s_out / "demo.zmb", error)) << error;
    ASSERT_EQ(airspace.GetCount(), 4);
    const AirspaceRecord* ctr = airspace.GetRecord(0);
    ASSERT_NE(ctr, nullptr);
    EXPECT_EQ(ctr->Type(), 1);
    EXPECT_EQ(ctr->Class(), 4);
    EXPECT_EQ(ctr->LowerKind(), kLimitGround);
    // The control zone's centre is inside it, the airfield (some 20 km away) is not.
    const int inside = airspace.HitTest(ctr, 7.143 * kDeg, 50.866 * kDeg, 0.0, 0.0, nullptr);
    EXPECT_NE(inside & CAirspaceContainer::kHitInside, 0);
    const int outside = airspace.HitTest(ctr, kFieldLon, kFieldLat, 0.0, 0.0, nullptr);
    EXPECT_EQ(outside & CAirspaceContainer::kHitInside, 0);

    const GeoRect around{50.9 * kDeg, 50.8 * kDeg, 7.1 * kDeg, 7.2 * kDeg};
    bool foundCtr = false;
    for (const AirspaceInfo& info : airspace.FindNear(&around, nullptr)) {
        foundCtr = foundCtr || info.Name() == L"Demo CTR";
    }
    EXPECT_TRUE(foundCtr);
}

TEST_F(DemoData, WaypointsLoadWithTheFlownTriangle) {
    plat::SetSystemCodePage("WINDOWS-1252");
    navtest::ScopedSettings settings;
    navtest::ScriptedUser user;
    CWpContainer waypoints;
    CRteContainer routes;
    waypoints.SetRteContainer(&routes);
    routes.SetWpContainer(&waypoints);

    int error = -1;
    ASSERT_TRUE(waypoints.Load(W(s_out / "demo.zmp"), error)) << error;
    EXPECT_TRUE(user.errors.empty());
    EXPECT_GE(waypoints.GetCount(), 4);
    const CWp* field = waypoints.FindByName(L"Demo Field");
    ASSERT_NE(field, nullptr);
    EXPECT_NEAR(field->lat, kFieldLat, 1e-6);
    EXPECT_NEAR(field->lon, kFieldLon, 1e-6);

    ASSERT_EQ(routes.GetCount(), 1);
    const CRte* task = routes.At(0);
    EXPECT_EQ(task->name, L"Demo triangle");
    ASSERT_EQ(task->GetCount(), 7);
    EXPECT_EQ(task->GetPoint(1), field);
    EXPECT_EQ(task->GetPoint(5), field);
    for (int i = 2; i <= 4; ++i) {
        ASSERT_NE(task->GetPoint(i), nullptr);
        EXPECT_FALSE(task->IsOwnPoint(i)) << i;
    }
}

TEST_F(DemoData, ProfileReplaysTheFlightOverTheDemoFiles) {
    test::RegSandbox sandbox;
    test::SettingsTestServices services;
    services.MakeFoldersIn(sandbox.Dir().path());
    test::ScopedSettingsServices useServices{services};
    CZelRegConfig registry{L"RegConfig"};
    ScopedGlobal registryGlobal{registry};

    CZelXmlConfig profile;
    ASSERT_EQ(profile.Open(W(s_out / "Default.xml")), 1);
    CSettings settings(L"Settings");
    settings.SetConfig(&profile);
    std::uint8_t done = 1;
    settings.Load(done);
    EXPECT_EQ(settings.system.reader, 3); // the IGC file replay
    EXPECT_EQ(settings.system.fileTerrain, W(s_out / "demo.zmt"));
    EXPECT_EQ(settings.system.fileWaypoints, W(s_out / "demo.zmp"));
    EXPECT_EQ(settings.system.fileAirspace, W(s_out / "demo.zmb"));
    EXPECT_EQ(settings.fileReader.fileName, W(s_out / "Flights" / "Demo.Igc"));
    EXPECT_TRUE(settings.fileReader.repeat);
}

} // namespace
