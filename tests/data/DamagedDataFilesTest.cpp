// The loaders of the terrain, airspace and waypoint files on the demo files, damaged as a
// card, a copy or a user damages them: each damage fails the load with the error id of its
// text, never with 0 and never as a success that loaded part of the file without a word.
#include "live/airspace/AirspaceContainer.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/NavTestSupport.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

enum class Loader { Terrain, Airspace, Waypoints };

// The load of the file by its loader: its result, the error id and (waypoints) how many
// waypoints it kept.
struct Loaded {
    bool ok = false;
    int error = -1;
    int waypoints = 0;
};

Loaded Load(Loader loader, const fs::path& path) {
    Loaded out;
    switch (loader) {
    case Loader::Terrain: {
        CTerrainContainer terrain;
        out.ok = terrain.Open(path, out.error);
        break;
    }
    case Loader::Airspace: {
        CAirspaceContainer airspace;
        out.ok = airspace.Open(path, out.error);
        break;
    }
    case Loader::Waypoints: {
        CWpContainer waypoints;
        CRteContainer routes;
        waypoints.SetRteContainer(&routes);
        routes.SetWpContainer(&waypoints);
        out.ok = waypoints.Load(W(path), out.error);
        out.waypoints = waypoints.GetCount();
        waypoints.SetRteContainer(nullptr);
        routes.SetWpContainer(nullptr);
        break;
    }
    }
    return out;
}

class DamagedDataFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<test::TempDir>();
        s_demo = s_dir->path() / "demo";
        const std::string command =
            "python3 '" ZEL_DEMO_SCRIPT "' '" + s_demo.string() + "' > /dev/null";
        s_status = std::system(command.c_str());
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override { ASSERT_EQ(s_status, 0) << "the generator failed"; }

    static std::string Demo(const char* name) { return test::ReadFileBytes(s_demo / name); }

    static inline std::unique_ptr<test::TempDir> s_dir;
    static inline fs::path s_demo;
    static inline int s_status = -1;
    navtest::ScopedSettings m_settings;
    navtest::ScriptedUser m_user;
    test::TempDir m_dir;
};

constexpr int kOpen = 45301;
constexpr int kParse = 45304;
constexpr int kFormat = 45298;

TEST_F(DamagedDataFiles, EveryDamageFailsWithItsOwnCode) {
    const std::string terrain = Demo("demo.zmt");
    const std::string airspace = Demo("demo.zmb");
    const std::string waypoints = Demo("demo.zmp");
    ASSERT_FALSE(terrain.empty());
    ASSERT_FALSE(waypoints.empty());
    // The waypoint text up to a point inside the last line's description.
    const std::size_t marker = waypoints.find("-----Related Tasks-----");
    ASSERT_NE(marker, std::string::npos);
    const std::size_t lastDesc = waypoints.rfind(",\"", marker);

    const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    const auto loop = [](const fs::path& p) {
        fs::create_symlink(p.string() + ".b", p);
        fs::create_symlink(p, p.string() + ".b");
    };
    const auto folder = [](const fs::path& p) { fs::create_directory(p); };
    const auto bytes = [](std::string text) {
        return [text](const fs::path& p) { test::WriteFileBytes(p, text); };
    };
    struct Case {
        const char* what;
        Loader loader;
        const char* name;
        std::function<void(const fs::path&)> make;
        int error;
    };
    const Case cases[] = {
        {"terrain FIFO", Loader::Terrain, "t1.zmt", fifo, kOpen},
        {"terrain loop", Loader::Terrain, "t2.zmt", loop, kOpen},
        {"terrain folder", Loader::Terrain, "t3.zmt", folder, kOpen},
        {"terrain empty", Loader::Terrain, "t4.zmt", bytes(""), kFormat},
        {"terrain header cut", Loader::Terrain, "t5.zmt", bytes(terrain.substr(0, 100)), kFormat},
        {"terrain cut in half", Loader::Terrain, "t6.zmt",
         bytes(terrain.substr(0, terrain.size() / 2)), kFormat},
        {"airspace FIFO", Loader::Airspace, "a1.zmb", fifo, kOpen},
        {"airspace loop", Loader::Airspace, "a2.zmb", loop, kOpen},
        {"airspace cut in half", Loader::Airspace, "a3.zmb",
         bytes(airspace.substr(0, airspace.size() / 2)), -1},
        {"waypoints FIFO", Loader::Waypoints, "w1.zmp", fifo, kOpen},
        {"waypoints loop", Loader::Waypoints, "w2.zmp", loop, kOpen},
        {"waypoints cut inside a number", Loader::Waypoints, "w3.zmp",
         bytes(waypoints.substr(0, waypoints.size() / 2)), kParse},
        {"waypoints cut inside a description", Loader::Waypoints, "w4.zmp",
         bytes(waypoints.substr(0, lastDesc + 4)), kParse},
        {"waypoints cut after a comma", Loader::Waypoints, "w5.zmp",
         bytes(waypoints.substr(0, lastDesc + 1)), kParse},
        {"tasks cut inside a name", Loader::Waypoints, "w6.zmp",
         bytes(waypoints.substr(0, waypoints.rfind("\"Demo Field\"") + 4)), kParse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = m_dir / c.name;
        c.make(path);
        const Loaded loaded = Load(c.loader, path);
        EXPECT_FALSE(loaded.ok);
        if (c.error >= 0) {
            EXPECT_EQ(loaded.error, c.error);
        } else {
            EXPECT_GT(loaded.error, 0);
        }
        // What a cut waypoint file held before the cut stays loaded.
        if (c.loader == Loader::Waypoints && c.error == kParse) {
            EXPECT_GT(loaded.waypoints, 3);
        }
    }
}

TEST_F(DamagedDataFiles, AWholeLastLineWithoutItsLineEndStillLoads) {
    // Some tools end the last line without a line end: nothing is missing.
    std::string text = Demo("demo.zmp");
    const std::size_t marker = text.find("-----Related Tasks-----");
    ASSERT_NE(marker, std::string::npos);
    text.resize(marker);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    test::WriteFileBytes(m_dir / "w.zmp", text + "  ");
    const Loaded loaded = Load(Loader::Waypoints, m_dir / "w.zmp");
    EXPECT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.waypoints, 14);
    test::WriteFileBytes(m_dir / "x.zmp", text);
    EXPECT_TRUE(Load(Loader::Waypoints, m_dir / "x.zmp").ok);
}

} // namespace
