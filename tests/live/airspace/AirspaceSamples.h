#pragma once

// A small airspace file shared by the airspace tests: five records around 47.6 N 11.5 E, with
// positions given in whole units of the file's scale so that every test position is exact.

#include "ZmbWriter.h"
#include "config/settings/Settings.h"
#include "live/airspace/AirspaceContainer.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test::zmb {

// The origin of the samples in units of kScale.
inline constexpr int kWestUnits = 210000;  // about 11.47 E
inline constexpr int kSouthUnits = 870000; // about 47.54 N

// Longitude and latitude (radians) of a position given in units from the samples' origin.
inline double Lon(int units) {
    return static_cast<double>(kWestUnits + units) * static_cast<double>(kScale);
}
inline double Lat(int units) {
    return static_cast<double>(kSouthUnits + units) * static_cast<double>(kScale);
}

// Sample records, by index.
enum Sample {
    kSquare = 0, // closed 1000 x 1000 square at (0, 0); CTR, class D; ground to 1000 m MSL
    kOpen = 1,   // the same square at (3000, 0) without its closing point; class C
    kNotch = 2,  // closed, a vertex at (1000, 500) of (0, 3000) with both neighbours north; TMA
    kSpike = 3,  // closed, a vertex at (1000, 500) of (3000, 3000) with both neighbours south; (R)
    kMoved = 4,  // a 500-unit square reached through an origin move, with a skipped entry
    kSampleCount
};

// Where each sample lies: the origin of its points, in units from the samples' origin.
inline constexpr int kSampleOrigin[kSampleCount][2] = {
    {0, 0}, {3000, 0}, {0, 3000}, {3000, 3000}, {6000, 0}};

inline Airspace MakeAirspace(int x, int y, std::vector<Entry> entries, std::string name) {
    Airspace a;
    a.west = static_cast<float>(Lon(x));
    a.south = static_cast<float>(Lat(y));
    a.entries = std::move(entries);
    a.name = std::move(name);
    return a;
}

inline std::vector<Airspace> SampleAirspaces() {
    std::vector<Airspace> list;
    Airspace square =
        MakeAirspace(kSampleOrigin[kSquare][0], kSampleOrigin[kSquare][1],
                     Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true), "CTR SQUARE");
    square.type = 1;
    square.cls = 4;
    square.lowerKind = 1;
    square.lower = 0;
    square.upperKind = 2;
    square.upper = 1000;
    list.push_back(square);

    Airspace open =
        MakeAirspace(kSampleOrigin[kOpen][0], kSampleOrigin[kOpen][1],
                     Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, false), "OPEN SQUARE");
    open.cls = 3;
    open.lowerKind = 2;
    open.lower = 500;
    open.upperKind = 3;
    open.upper = 2896;
    list.push_back(open);

    Airspace notch = MakeAirspace(
        kSampleOrigin[kNotch][0], kSampleOrigin[kNotch][1],
        Outline({{0, 0}, {2000, 0}, {2000, 1000}, {1000, 500}, {0, 1000}}, true), "NOTCH");
    notch.type = 6;
    notch.cls = 5;
    list.push_back(notch);

    Airspace spike = MakeAirspace(
        kSampleOrigin[kSpike][0], kSampleOrigin[kSpike][1],
        Outline({{0, 0}, {1000, 500}, {2000, 0}, {2000, 1000}, {0, 1000}}, true), "SPIKE");
    spike.type = 2;
    list.push_back(spike);

    std::vector<Entry> moved = {Move(500, 500), Entry{0x02, 7, 7}};
    for (const Entry& e : Outline({{0, 0}, {500, 0}, {500, 500}, {0, 500}}, true)) {
        moved.push_back(e);
    }
    Airspace shifted =
        MakeAirspace(kSampleOrigin[kMoved][0], kSampleOrigin[kMoved][1], moved, "MOVED");
    shifted.type = 10;
    list.push_back(shifted);
    return list;
}

// The samples written to a file in dir; returns its path.
inline std::filesystem::path WriteSamples(const TempDir& dir, const Layout& layout = {},
                                          const std::string& name = "samples.zmb") {
    const auto path = dir / name;
    WriteFile(path, Build(SampleAirspaces(), layout).bytes);
    return path;
}

// Opens a file that must open.
inline void OpenOk(CAirspaceContainer& store, const std::filesystem::path& path) {
    int error = -1;
    ASSERT_TRUE(store.Open(path, error)) << "error " << error;
    ASSERT_EQ(error, 0);
}

// Writes the airspaces to a file in dir and opens it.
inline void OpenList(CAirspaceContainer& store, const TempDir& dir,
                     const std::vector<Airspace>& list, const std::string& name) {
    const auto path = dir / name;
    WriteFile(path, Build(list).bytes);
    OpenOk(store, path);
}

// Warnings as the settings give them: every kind, 2 minutes ahead, 500 m across, 100 m above
// and below.
inline void WarnOfEverything(CSettings::WarningsGroup& warnings) {
    warnings.airspaceShowWarnings = true;
    warnings.asWarnMeTime = 120;
    warnings.asWarnMeDis = 500.0;
    warnings.asWarnMeAlt = 100.0;
    warnings.asWarnings.fill(1);
}

} // namespace test::zmb
