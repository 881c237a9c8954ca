#pragma once

// A small real airspace file under "AirspaceContainer" and live "Settings", for the airspace
// lists and the warning dialog: two nested airspaces and one far away.

#include "../../live/airspace/AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/Units.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/state/PlaneData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace test {

// An OLE date of a summer afternoon, the fixes' time.
inline constexpr double kAirspaceNow = 45123.6;

enum NestedAirspace {
    kOuter = 0, // CTR class D, 2000 x 2000 units at (0, 0), ground to 1000 m MSL
    kInner = 1, // restricted, 1000 x 1000 units at (500, 500), 500 m MSL to FL95
    kFar = 2,   // TMA class C, 500 x 500 units at (6000, 0), 1500 m MSL to 2500 m MSL
};

inline std::vector<zmb::Airspace> NestedAirspaces() {
    using namespace zmb;
    std::vector<Airspace> list;
    Airspace outer = MakeAirspace(0, 0, Outline({{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}}, true),
                                  "OUTER CTR");
    outer.type = 1;
    outer.cls = 4;
    outer.lowerKind = 1;
    outer.lower = 0;
    outer.upperKind = 2;
    outer.upper = 1000;
    list.push_back(outer);
    Airspace inner = MakeAirspace(
        500, 500, Outline({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, true), "INNER R");
    inner.type = 2;
    inner.lowerKind = 2;
    inner.lower = 500;
    inner.upperKind = 3;
    inner.upper = 2896;
    list.push_back(inner);
    Airspace far =
        MakeAirspace(6000, 0, Outline({{0, 0}, {500, 0}, {500, 500}, {0, 500}}, true), "FAR TMA");
    far.type = 6;
    far.cls = 3;
    far.lowerKind = 2;
    far.lower = 1500;
    far.upperKind = 2;
    far.upper = 2500;
    list.push_back(far);
    return list;
}

// The position (x, y) in units of the samples' origin.
inline GeoPoint PointAt(int x, int y) {
    return GeoPoint{zmb::Lat(y), zmb::Lon(x)};
}

// A fix at (x, y) at a pressure altitude (unknown: none).
inline void SetPlane(CPlaneData& plane, int x, int y, double altitude) {
    plane.Reset();
    plane.time = kAirspaceNow;
    plane.latitude = zmb::Lat(y);
    plane.longitude = zmb::Lon(x);
    plane.baroAltitude = altitude;
    plane.gpsAltitude = altitude;
}

class AirspaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetUnits(UnitConfig::Metric());
        zmb::OpenList(store, dir, NestedAirspaces(), "nested.zmb");
    }

    // The airspace's deactivation word.
    std::int32_t Word(int index) const { return store.GetDeactivation(store.GetRecord(index)); }

    TempDir dir;
    CAirspaceContainer store{L"AirspaceContainer"};
    ScopedGlobal useStore{store};
    CSettings settings{L"Settings"};
    ScopedGlobal useSettings{settings};
};

} // namespace test
