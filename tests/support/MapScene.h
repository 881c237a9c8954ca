#pragma once

// A large moving-map scene for the benchmarks, the soak run and the long threads test, made
// up from a recipe: generated terrain around one area, airspaces and waypoints spread over a
// wider one, a task over three of the waypoints, a flight history of hours at one sample a
// second (as the program keeps it for a 1 Hz receiver) and, beginning where that history
// ends, an IGC flight with one fix a second for the file reader to replay. Every store is
// registered under the name the program gives it, with the settings' first map page showing
// everything, and the map symbols installed as the program installs them at start.
//
// The course flown: laps of an ellipse around the centre, each ten-minute cycle eight minutes
// of cruise at 30 m/s sinking 1 m/s and two minutes circling (150 m radius, 25 s a turn)
// climbing 4 m/s.

#include "config/settings/Settings.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/ZmbWriter.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "live/terrain/TerrainGenerator.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"
#include "support/InstalledMapSymbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace test {

struct MapSceneRecipe {
    double centreLat = 50.9; // degrees
    double centreLon = 7.0;
    // Terrain: tiles of a quarter degree around the centre.
    int terrainTilesX = 12;
    int terrainTilesY = 8;
    int terrainGridSteps = 64;
    int terrainHills = 240;
    // Degrees over which airspaces and waypoints are spread around the centre.
    double spreadLat = 4.0;
    double spreadLon = 6.0;
    int airspaces = 1000;
    int waypoints = 5000; // the task's three among them
    int historySeconds = 21600;
    int flightSeconds = 7200;
    unsigned seed = 7;
    // The first map page's width (metres) and how much of the trail it draws (seconds).
    double screenDist = 35000.0;
    int trailSeconds = 21600;

    // A small scene of the same kind for tests that run under the sanitizers.
    static MapSceneRecipe Small() {
        MapSceneRecipe r;
        r.terrainTilesX = 4;
        r.terrainTilesY = 4;
        r.terrainGridSteps = 32;
        r.terrainHills = 30;
        r.spreadLat = 1.0;
        r.spreadLon = 1.5;
        r.airspaces = 150;
        r.waypoints = 600;
        r.historySeconds = 3600;
        r.flightSeconds = 1800;
        return r;
    }
};

// One position of the course, seconds after the history's first sample.
struct CourseFix {
    double lat = 0.0; // radians
    double lon = 0.0;
    double altitude = 0.0; // metres
    double speed = 0.0;    // m/s
    double track = 0.0;    // radians
    double vario = 0.0;    // m/s
    bool circling = false;
};

class MapScene {
public:
    static constexpr double kDeg = std::numbers::pi / 180.0;
    static constexpr double kTileDegrees = 0.25;
    // The history begins on this day at 06:00 UTC.
    static constexpr int kYear = 2026;
    static constexpr int kMonth = 7;
    static constexpr int kDay = 15;
    static constexpr int kStartSecond = 6 * 3600;

    // Writes the files into a fresh folder under TMPDIR and fills the stores; throws
    // std::runtime_error when something cannot be made.
    explicit MapScene(const MapSceneRecipe& recipe = {}) : m_recipe(recipe) {
        MakeFolder();
        ConfigureSettings();
        InstallSymbols();
        MakeTerrain();
        MakeAirspace();
        MakeWaypointsAndTask();
        MakeHistory();
        WriteFlight();
    }
    ~MapScene() {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    MapScene(const MapScene&) = delete;
    MapScene& operator=(const MapScene&) = delete;

    const MapSceneRecipe& Recipe() const { return m_recipe; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The IGC flight that continues the history.
    const std::filesystem::path& FlightPath() const { return m_flight; }

    // The course at a second after the history's first sample.
    CourseFix Course(double second) const {
        CourseFix f = Base(second);
        const CourseFix next = Base(second + 1.0);
        const double dy = (next.lat - f.lat) * EarthRadius;
        const double dx = (next.lon - f.lon) * EarthRadius * std::cos(f.lat);
        f.track = std::atan2(dx, dy);
        if (f.track < 0.0) {
            f.track += 2.0 * std::numbers::pi;
        }
        f.speed = std::hypot(dx, dy);
        return f;
    }
    // OLE date of a second after the history's first sample.
    static double TimeAt(double second) {
        return DateFromYmd(kYear, kMonth, kDay) + (kStartSecond + second) / 86400.0;
    }

    // The symbols first: the settings make their profiles' symbols through them.
    test::InstalledMapSymbols mapSymbols;
    CSettings settings{L"Settings"};
    CZelCS taskCS{CTaskLock::kLockName};
    CTask task{L"Task"};
    CTerrainContainer terrain;
    CAirspaceContainer airspace;
    CWpContainer waypoints;
    CHistBuf history;
    // Registered for the life of the scene.
    ScopedGlobal settingsGlobal{settings};
    ScopedGlobal taskLockGlobal{taskCS};
    ScopedGlobal taskGlobal{task};
    ScopedGlobal terrainGlobal{terrain};
    ScopedGlobal airspaceGlobal{airspace};
    ScopedGlobal waypointsGlobal{waypoints};
    ScopedGlobal historyGlobal{history};

private:
    static constexpr double kCycle = 600.0;
    static constexpr double kCruise = 480.0;
    static constexpr double kCruiseSpeed = 30.0;
    static constexpr double kCircleRadius = 150.0;
    static constexpr double kTurnSeconds = 25.0;
    static constexpr double kSemiMajor = 40000.0; // metres, east-west
    static constexpr double kSemiMinor = 30000.0;

    CourseFix Base(double second) const {
        const double cycles = std::floor(second / kCycle);
        const double within = second - cycles * kCycle;
        const double cruised = cycles * kCruise + std::min(within, kCruise);
        // Along the ellipse by its mean radius: near enough to an even speed.
        const double angle = cruised * kCruiseSpeed / (0.5 * (kSemiMajor + kSemiMinor));
        double east = kSemiMajor * std::sin(angle);
        double north = kSemiMinor * std::cos(angle);
        CourseFix f;
        f.circling = within > kCruise;
        if (f.circling) {
            const double turn = 2.0 * std::numbers::pi * (within - kCruise) / kTurnSeconds;
            east += kCircleRadius * (std::sin(turn + angle) - std::sin(angle));
            north += kCircleRadius * (std::cos(turn + angle) - std::cos(angle));
        }
        // Each cycle sinks as much as it climbs.
        f.altitude = 1500.0 - std::min(within, kCruise) + 4.0 * std::max(0.0, within - kCruise);
        f.vario = f.circling ? 4.0 : -1.0;
        const double lat0 = m_recipe.centreLat * kDeg;
        f.lat = lat0 + north / EarthRadius;
        f.lon = m_recipe.centreLon * kDeg + east / (EarthRadius * std::cos(lat0));
        return f;
    }

    void MakeFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zel-mapscene-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        m_folder = pattern;
    }

    void ConfigureSettings() {
        CMapProfile& profile = settings.GetProfile(0);
        profile.screenDist = m_recipe.screenDist;
        profile.mapOrientation = 1;
        profile.showMap = true;
        profile.showAirspace = true;
        profile.showWp = true;
        profile.showTask = true;
        profile.showCurTrk = true;
        profile.fltTrack = true;
        profile.fltLen = m_recipe.trailSeconds;
        settings.system.page = 0;
        settings.system.mapOvershoot = 3000.0;
        settings.system.recoverFolder = m_folder.wstring();
    }

    void InstallSymbols() {
        // The program gives the aircraft its shape from the symbol sets it loads at start.
        auto* plane =
            dynamic_cast<CPolySym*>(settings.GetProfile(0).FindSymbol(CMapSym::kIdAirplane));
        for (CSymDef* def : CSymbols::BuiltInSymDefs()) {
            if (plane != nullptr && def->GetName() == L"Glider 1") {
                plane->SetSymDef(def);
            }
        }
    }

    void MakeTerrain() {
        TerrainRecipe t;
        t.tileWidth = kTileDegrees * kDeg;
        t.tileHeight = kTileDegrees * kDeg;
        t.tilesX = m_recipe.terrainTilesX;
        t.tilesY = m_recipe.terrainTilesY;
        t.west = m_recipe.centreLon * kDeg - t.tileWidth * t.tilesX / 2.0;
        t.south = m_recipe.centreLat * kDeg - t.tileHeight * t.tilesY / 2.0;
        t.gridSteps = m_recipe.terrainGridSteps;
        t.hills = m_recipe.terrainHills;
        t.seed = m_recipe.seed;
        const std::filesystem::path path = m_folder / "scene.zmt";
        WriteBytes(path, TerrainGenerator(t).Build().Build());
        int error = 0;
        if (!terrain.Open(path, error)) {
            throw std::runtime_error("terrain does not open: " + std::to_string(error));
        }
    }

    void MakeAirspace() {
        std::mt19937 random(m_recipe.seed + 1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double scale = static_cast<double>(zmb::kScale);
        std::vector<zmb::Airspace> list;
        for (int i = 0; i < m_recipe.airspaces; ++i) {
            const double lat =
                (m_recipe.centreLat + (unit(random) - 0.5) * m_recipe.spreadLat) * kDeg;
            const double lon =
                (m_recipe.centreLon + (unit(random) - 0.5) * m_recipe.spreadLon) * kDeg;
            // 1.5 to 15 km across the middle, 12 to 64 corners, a ragged outline.
            const double radius = (1500.0 + unit(random) * unit(random) * 13500.0) / EarthRadius;
            const int corners = 12 + static_cast<int>(unit(random) * 52.0);
            const double cosLat = std::cos(lat);
            const double west = std::floor((lon - 1.3 * radius / cosLat) / scale);
            const double south = std::floor((lat - 1.3 * radius) / scale);
            std::vector<std::pair<int, int>> outline;
            for (int k = 0; k < corners; ++k) {
                const double a = 2.0 * std::numbers::pi * k / corners;
                const double r = radius * (0.75 + 0.5 * unit(random));
                outline.emplace_back(
                    static_cast<int>(std::lround((lon + r * std::sin(a) / cosLat) / scale - west)),
                    static_cast<int>(std::lround((lat + r * std::cos(a)) / scale - south)));
            }
            zmb::Airspace a;
            a.west = static_cast<float>(west * scale);
            a.south = static_cast<float>(south * scale);
            a.entries = zmb::Outline(outline, true);
            a.type = static_cast<std::uint8_t>(i % 13);
            a.cls = static_cast<std::uint8_t>((i / 13) % 7);
            a.lower = static_cast<std::int16_t>(300 * (i % 6));
            a.upperKind = static_cast<std::uint8_t>(2 + i % 2);
            a.upper = static_cast<std::int16_t>(a.lower + 1000 + 250 * (i % 9));
            a.name = "SCENE AIRSPACE " + std::to_string(i + 1);
            list.push_back(std::move(a));
        }
        const std::filesystem::path path = m_folder / "scene.zmb";
        WriteBytes(path, zmb::Build(list).bytes);
        int error = 0;
        if (!airspace.Open(path, error)) {
            throw std::runtime_error("airspace does not open: " + std::to_string(error));
        }
    }

    CWp* AddWaypoint(const std::wstring& name, double lat, double lon, double elev,
                     std::int32_t style) {
        CWp* wp = waypoints.AddNew();
        if (wp == nullptr) {
            throw std::runtime_error("no waypoint slot");
        }
        wp->name.Assign(name);
        wp->lat = lat;
        wp->lon = lon;
        wp->elev = elev;
        wp->style = style;
        return wp;
    }

    void MakeWaypointsAndTask() {
        waypoints.AllocSlots(m_recipe.waypoints + 16);
        // The task: from where the replay starts round two points of the course and back.
        const double start = m_recipe.historySeconds;
        const double lap = 2.0 * std::numbers::pi * 0.5 * (kSemiMajor + kSemiMinor) / kCruiseSpeed /
                           kCruise * kCycle;
        const CourseFix corners[3] = {Base(start), Base(start + lap / 3.0),
                                      Base(start + 2.0 * lap / 3.0)};
        const wchar_t* names[3] = {L"Scene Start", L"Scene Turn 1", L"Scene Turn 2"};
        CWp* taskPoints[3] = {};
        for (int k = 0; k < 3; ++k) {
            taskPoints[k] = AddWaypoint(names[k], corners[k].lat, corners[k].lon, 120.0,
                                        k == 0 ? kWpStyleGliderSite : kWpStyleWaypoint);
        }
        std::mt19937 random(m_recipe.seed + 2);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 3; i < m_recipe.waypoints; ++i) {
            const double lat =
                (m_recipe.centreLat + (unit(random) - 0.5) * m_recipe.spreadLat) * kDeg;
            const double lon =
                (m_recipe.centreLon + (unit(random) - 0.5) * m_recipe.spreadLon) * kDeg;
            AddWaypoint(L"WP" + std::to_wstring(i), lat, lon, 80.0 + 10.0 * (i % 60),
                        1 + i % (kWpStyleCount - 1));
        }
        const std::lock_guard lock(taskCS);
        for (int k : {0, 1, 2, 0}) {
            CTaskPoint* point = task.AddPoint(false);
            if (point == nullptr) {
                throw std::runtime_error("no task point");
            }
            point->SetFromWaypoint(*taskPoints[k], true);
        }
        task.Recalculate();
    }

    void MakeHistory() {
        history.Allocate(std::max(GetHistSize(), m_recipe.historySeconds));
        CPlaneData state(L"SceneSample");
        for (int s = 0; s < m_recipe.historySeconds; ++s) {
            const CourseFix f = Course(s);
            state.time = TimeAt(s);
            state.fixStatus = 3;
            state.latitude = f.lat;
            state.longitude = f.lon;
            state.baroAltitude = f.altitude;
            state.gpsAltitude = f.altitude;
            state.energyAltitude = f.altitude;
            state.groundSpeed = f.speed;
            state.track = f.track;
            state.vario[0] = f.vario;
            // Flying all along: the replay that follows is no takeoff that starts a new flight.
            state.flags =
                static_cast<std::uint16_t>(kPlaneFlying | (f.circling ? kPlaneCirclingRight : 0));
            history.AddSample(state, false);
        }
    }

    static std::string Angle(double radians, int degreeDigits, char positive, char negative) {
        const double degrees = std::fabs(radians / kDeg);
        int whole = static_cast<int>(degrees);
        int thousandths = static_cast<int>(std::lround((degrees - whole) * 60000.0));
        if (thousandths >= 60000) {
            ++whole;
            thousandths -= 60000;
        }
        char text[40];
        std::snprintf(text, sizeof text, "%0*d%05d%c", degreeDigits, whole, thousandths,
                      radians < 0.0 ? negative : positive);
        return text;
    }

    void WriteFlight() {
        m_flight = m_folder / "scene.igc";
        std::string text = "AXXXSCENE GENERATED FLIGHT\r\n";
        char line[128];
        std::snprintf(line, sizeof line, "HFDTE%02d%02d%02d\r\n", kDay, kMonth, kYear % 100);
        text += line;
        for (int k = 0; k < m_recipe.flightSeconds; ++k) {
            const double second = m_recipe.historySeconds + k;
            const int clock = (kStartSecond + static_cast<int>(second)) % 86400;
            const CourseFix f = Course(second);
            const int alt = static_cast<int>(std::lround(f.altitude));
            std::snprintf(line, sizeof line, "B%02d%02d%02d%s%sA%05d%05d\r\n", clock / 3600,
                          clock / 60 % 60, clock % 60, Angle(f.lat, 2, 'N', 'S').c_str(),
                          Angle(f.lon, 3, 'E', 'W').c_str(), alt, alt);
            text += line;
        }
        WriteBytes(m_flight, text);
    }

    static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }

    MapSceneRecipe m_recipe;
    std::filesystem::path m_folder;
    std::filesystem::path m_flight;
};

} // namespace test
