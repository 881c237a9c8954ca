#include "navdata/task/TaskPoint.h"
#include "core/base/Globals.h"
#include "core/io/BinArchive.h"
#include "navdata/NavTestSupport.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/TaskTestSupport.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace tasktest;

void ExpectZoneShape(const CObsZone& zone, const CObsZone& expected) {
    EXPECT_EQ(zone.style, expected.style);
    EXPECT_EQ(zone.line, expected.line);
    EXPECT_EQ(zone.r1, expected.r1);
    EXPECT_EQ(zone.r2, expected.r2);
    EXPECT_DOUBLE_EQ(zone.a1, expected.a1);
    EXPECT_DOUBLE_EQ(zone.a2, expected.a2);
    EXPECT_DOUBLE_EQ(zone.a12, expected.a12);
}

TEST(TaskPoint, ResetValues) {
    CTaskPoint point;
    point.name = L"X";
    point.lat = 0.5;
    point.legHeadwind = 3.0;
    point.wpIndex = 7;
    point.zone.r1 = 500;
    point.Reset();
    EXPECT_EQ(point.kind, CTaskPoint::kUnclassified);
    EXPECT_FALSE(point.autoName);
    EXPECT_TRUE(point.name.empty());
    EXPECT_EQ(point.reserved, 0.0);
    for (double v : {point.lat, point.lon, point.elev, point.legAlt, point.reachTime, point.optLon,
                     point.optLat, point.optDist, point.cumDist, point.legDist, point.legBearing}) {
        EXPECT_UNKNOWN(v);
    }
    EXPECT_EQ(point.legHeadwind, 0.0);
    EXPECT_EQ(point.wpIndex, -1);
    EXPECT_EQ(point.waypoint, nullptr);
    EXPECT_EQ(point.zone.r1, 10);
    EXPECT_TRUE(point.zone.useDefaults);
}

TEST(TaskPoint, CopyWithAndWithoutZone) {
    CTaskPoint source;
    source.kind = CTaskPoint::kTurnpoint;
    source.autoName = true;
    source.name = L"Source";
    source.reserved = 4.5;
    source.lat = 0.8;
    source.lon = 0.1;
    source.elev = 500.0;
    source.legAlt = 300.0;
    source.legHeadwind = 5.0;
    source.zone.r1 = 2000;
    source.zone.lat = 0.8;
    source.cumDist = 1000.0;
    source.legDist = 900.0;
    source.legBearing = 1.0;
    source.wpIndex = 3;
    source.reachTime = 45000.5;
    source.optLat = 0.81;
    source.optLon = 0.11;
    source.optDist = 950.0;

    CTaskPoint copy;
    copy.CopyFrom(source, false);
    EXPECT_EQ(copy.name, L"Source");
    EXPECT_TRUE(copy.autoName);
    EXPECT_EQ(copy.kind, CTaskPoint::kTurnpoint);
    EXPECT_EQ(copy.reserved, 4.5);
    EXPECT_EQ(copy.elev, 500.0);
    EXPECT_EQ(copy.cumDist, 1000.0);
    EXPECT_EQ(copy.wpIndex, 3);
    EXPECT_EQ(copy.reachTime, 45000.5);
    EXPECT_EQ(copy.optDist, 950.0);
    EXPECT_EQ(copy.zone.r1, 10); // the zone only with withZone
    EXPECT_UNKNOWN(copy.legAlt); // never the leg's height and wind
    EXPECT_EQ(copy.legHeadwind, 0.0);

    copy.CopyFrom(source, true);
    EXPECT_EQ(copy.zone.r1, 2000);
    EXPECT_EQ(copy.zone.lat, 0.8);
    EXPECT_UNKNOWN(copy.legAlt);

    CTaskPoint whole;
    whole.CopyWhole(source);
    EXPECT_EQ(whole.legAlt, 300.0);
    EXPECT_EQ(whole.legHeadwind, 5.0);
    EXPECT_EQ(whole.zone.r1, 2000);
}

TEST(TaskPoint, FromWaypointAndTargetData) {
    navtest::ScopedSettings settings;
    CWpContainer container;
    container.Reset();
    CWp* wp = navtest::AddWaypoint(container, L"Buochs", 46.974, 8.397, 450.0);
    ASSERT_NE(wp, nullptr);

    CTaskPoint point;
    point.wpIndex = 4;
    point.SetFromWaypoint(*wp, true);
    EXPECT_EQ(point.name, L"Buochs");
    EXPECT_EQ(point.lat, wp->lat);
    EXPECT_EQ(point.zone.lon, wp->lon);
    EXPECT_EQ(point.elev, 450.0);
    EXPECT_EQ(point.waypoint, wp);
    EXPECT_EQ(point.wpIndex, -1);

    // An assigned area keeps its target; only the centre moves.
    point.zone.aat = true;
    point.lat = 0.7;
    point.SetFromWaypoint(*wp, false);
    EXPECT_EQ(point.lat, 0.7);
    EXPECT_EQ(point.zone.lat, wp->lat);

    CTargetData target;
    target.SetFrom(point, false);
    EXPECT_EQ(target.kind, kTargetTaskPoint);
    EXPECT_EQ(target.source, &point);
    EXPECT_EQ(target.name, L"Buochs");
    EXPECT_EQ(target.lat, 0.7);
    EXPECT_EQ(target.elev, 450.0);

    // And back: the waypoint made from a task point.
    CWp made;
    made.code.Assign(L"BUO");
    made.rwlen = 1500.0;
    made.SetFromTaskPoint(point);
    EXPECT_EQ(made.name.View(), L"Buochs");
    EXPECT_TRUE(made.name.IsOwn());
    EXPECT_TRUE(made.code.IsEmpty());
    EXPECT_EQ(made.style, kWpStyleWaypoint);
    EXPECT_EQ(made.lat, wp->lat); // the zone's centre, not the area's target
    EXPECT_EQ(made.lon, wp->lon);
    EXPECT_EQ(made.elev, 450.0);
    EXPECT_EQ(made.rwlen, 1500.0);
    EXPECT_NE(made.flags & CWp::kRouteOwned, 0);
}

TEST(TaskPoint, DefaultZones) {
    navtest::ScopedSettings settings;
    const struct {
        std::int32_t kind;
        const CObsZone* defaults;
    } cases[] = {
        {CTaskPoint::kStart, &settings->taskOptions.ozStart},
        {CTaskPoint::kTurnpoint, &settings->taskOptions.ozPoint},
        {CTaskPoint::kFinish, &settings->taskOptions.ozFinish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CTaskPoint point;
        point.kind = c.kind;
        point.zone.lat = 0.8;
        point.zone.aat = true;
        point.zone.useDefaults = false;
        point.zone.maxa = 0.0;
        point.ApplyDefaultZone();
        ExpectZoneShape(point.zone, *c.defaults);
        EXPECT_EQ(point.zone.lat, 0.8); // the centre stays
        EXPECT_FALSE(point.zone.aat);
        EXPECT_TRUE(point.zone.useDefaults);
        EXPECT_TRUE(point.HasDefaultZone());

        // An assigned area is never the default, whatever its shape.
        point.zone.aat = true;
        EXPECT_FALSE(point.HasDefaultZone());
        point.zone.aat = false;
        point.zone.r1 += 1;
        EXPECT_FALSE(point.HasDefaultZone());
        point.zone.r1 -= 1;
        // A12 counts for the fixed style only.
        point.zone.a12 += 1.0;
        EXPECT_EQ(point.HasDefaultZone(), c.defaults->style != CObsZone::kStyleFixed);
    }
    // Other kinds take nothing and compare with a reset zone.
    CTaskPoint other;
    other.zone.r1 = 777;
    other.zone.useDefaults = false;
    other.ApplyDefaultZone();
    EXPECT_EQ(other.zone.r1, 777);
    EXPECT_TRUE(other.zone.useDefaults);
    EXPECT_FALSE(other.HasDefaultZone());
    other.zone.Reset();
    EXPECT_TRUE(other.HasDefaultZone());
}

TEST(TaskPoint, LinkNearestWaypoint) {
    navtest::ScopedSettings settings;
    CWpContainer container;
    container.Reset();
    const GeoPoint a = kBase;
    const GeoPoint b = Go(kBase, 0.2, 90.0);
    navtest::AddWaypoint(container, L"A", a.lat / kRadiansPerDegree, a.lon / kRadiansPerDegree);
    navtest::AddWaypoint(container, L"B", b.lat / kRadiansPerDegree, b.lon / kRadiansPerDegree);

    CTaskPoint point;
    point.autoName = true;
    const GeoPoint near = Go(kBase, 0.04, 0.0);
    point.zone.lat = near.lat;
    point.zone.lon = near.lon;
    point.LinkNearestWaypoint(&container);
    ASSERT_NE(point.waypoint, nullptr);
    EXPECT_EQ(point.waypoint->name.View(), L"A");
    EXPECT_FALSE(point.autoName);

    const GeoPoint far = Go(kBase, 0.1, 0.0);
    point.zone.lat = far.lat;
    point.autoName = true;
    point.LinkNearestWaypoint(&container);
    EXPECT_EQ(point.waypoint, nullptr);
    EXPECT_TRUE(point.autoName);
    point.zone.lat = near.lat;
    point.LinkNearestWaypoint(nullptr);
    EXPECT_EQ(point.waypoint, nullptr);
}

TEST(TaskPoint, DescribeTable) {
    navtest::ScopedSettings settings;
    CWpContainer container(L"WpContainer");
    container.Reset();
    ScopedGlobal global(container);
    navtest::AddWaypoint(container, L"A", 47.0, 8.0);

    const struct {
        double km;
        double directionDeg;
        std::int32_t kind;
        const wchar_t* name;
    } cases[] = {
        {0.05, 200.0, CTaskPoint::kTurnpoint, L"A"},
        {0.5, 10.0, CTaskPoint::kTurnpoint, L"Near A"},
        {2.5, 45.0, CTaskPoint::kTurnpoint, L"2.50km NE from A"},
        {2.5, 180.0, CTaskPoint::kStart, L"2.50km S from A"},
        {4.0, 45.0, CTaskPoint::kTurnpoint, L"Point"},
        {4.0, 0.0, CTaskPoint::kStart, L"Start"},
        {4.0, 270.0, CTaskPoint::kFinish, L"Finish"},
        {4.0, 90.0, CTaskPoint::kUnclassified, L"Point"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.km);
        CTaskPoint point;
        point.kind = c.kind;
        const GeoPoint where = Go(kBase, c.km, c.directionDeg);
        point.lat = where.lat;
        point.lon = where.lon;
        point.Describe();
        EXPECT_EQ(point.name, c.name);
    }

    // Without waypoints (or without a position) the base word.
    CTaskPoint lost;
    lost.kind = CTaskPoint::kFinish;
    lost.Describe();
    EXPECT_EQ(lost.name, L"Finish");
}

// ---- recovery record ------------------------------------------------------------------------

void MakeFullPoint(CTaskPoint& point) {
    point.kind = CTaskPoint::kFinish;
    point.autoName = true;
    point.name = L"Z\u00fcrich \u2708";
    point.reserved = 2.25;
    point.lat = Deg(47.4);
    point.lon = Deg(8.5);
    point.elev = 432.0;
    point.cumDist = 123456.0;
    point.legDist = 23456.0;
    point.legBearing = 2.5;
    point.legAlt = 800.0;
    point.reachTime = 45000.75;
    point.optLon = Deg(8.51);
    point.optLat = Deg(47.41);
    point.optDist = 120000.0;
    point.legHeadwind = -3.5;
    point.zone.style = CObsZone::kStyleFixed;
    point.zone.r1 = 5000;
    point.zone.lat = point.lat;
    point.zone.lon = point.lon;
    point.zone.aat = true;
    point.zone.useDefaults = false;
    point.zone.AddTrackPoint(ZoneFix{45000.5, GeoPoint{Deg(47.41), Deg(8.51)}});
}

void ExpectSamePoint(const CTaskPoint& a, const CTaskPoint& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.autoName, b.autoName);
    EXPECT_EQ(a.name, b.name);
    for (auto field : {&CTaskPoint::reserved, &CTaskPoint::lat, &CTaskPoint::lon, &CTaskPoint::elev,
                       &CTaskPoint::cumDist, &CTaskPoint::legDist, &CTaskPoint::legBearing,
                       &CTaskPoint::legAlt, &CTaskPoint::reachTime, &CTaskPoint::optLon,
                       &CTaskPoint::optLat, &CTaskPoint::optDist, &CTaskPoint::legHeadwind}) {
        EXPECT_EQ(a.*field, b.*field);
    }
    EXPECT_TRUE(a.zone.IsEqual(b.zone));
    EXPECT_EQ(a.zone.GetTrackCount(), b.zone.GetTrackCount());
}

TEST(TaskPoint, RecoveryRecordRoundTrip) {
    test::TempDir dir;
    CTaskPoint point;
    MakeFullPoint(point);
    CTaskOptions options{7200, true};
    {
        CBinArchive archive;
        ASSERT_TRUE(archive.Open(dir / "mzm_task.rcv", true));
        ASSERT_TRUE(point.WriteBinary(archive));
        ASSERT_TRUE(options.WriteBinary(archive));
        ASSERT_TRUE(archive.Close());
    }
    CBinArchive archive;
    ASSERT_TRUE(archive.Open(dir / "mzm_task.rcv", false));
    CTaskPoint back;
    ASSERT_TRUE(back.ReadBinary(archive));
    ExpectSamePoint(back, point);
    CTaskOptions optionsBack;
    ASSERT_TRUE(optionsBack.ReadBinary(archive));
    EXPECT_TRUE(optionsBack.IsEqual(options));
    // Past the end: the options read nothing and stay cleared.
    EXPECT_FALSE(optionsBack.ReadBinary(archive));
    EXPECT_TRUE(optionsBack.IsEqual(CTaskOptions{}));
}

TEST(TaskPoint, RecoveryRecordsThatAreNotSound) {
    test::TempDir dir;
    const struct {
        const char* what;
        void (*spoil)(CTaskPoint&);
    } cases[] = {
        {"latitude off the globe", [](CTaskPoint& p) { p.lat = 2.0; }},
        {"longitude off the globe", [](CTaskPoint& p) { p.optLon = -4.0; }},
        {"not a number",
         [](CTaskPoint& p) { p.cumDist = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinite",
         [](CTaskPoint& p) { p.legHeadwind = std::numeric_limits<double>::infinity(); }},
        {"zone", [](CTaskPoint& p) { p.zone.a12 = std::numeric_limits<double>::infinity(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTaskPoint point;
        MakeFullPoint(point);
        c.spoil(point);
        const auto path = dir / "mzm_task.rcv";
        {
            CBinArchive archive;
            ASSERT_TRUE(archive.Open(path, true));
            point.WriteBinary(archive);
            ASSERT_TRUE(archive.Close());
        }
        CBinArchive archive;
        ASSERT_TRUE(archive.Open(path, false));
        CTaskPoint back;
        back.name = L"before";
        EXPECT_FALSE(back.ReadBinary(archive));
        EXPECT_FALSE(archive.IsOk());
        EXPECT_TRUE(back.name.empty()); // left reset
        EXPECT_UNKNOWN(back.lat);
    }

    // A short record fails as well.
    CTaskPoint point;
    MakeFullPoint(point);
    const auto path = dir / "short.rcv";
    {
        CBinArchive archive;
        ASSERT_TRUE(archive.Open(path, true));
        point.WriteBinary(archive);
        ASSERT_TRUE(archive.Close());
    }
    std::string bytes = test::ReadFileBytes(path);
    bytes.resize(bytes.size() - 100);
    test::WriteFileBytes(path, bytes);
    CBinArchive archive;
    ASSERT_TRUE(archive.Open(path, false));
    CTaskPoint back;
    EXPECT_FALSE(back.ReadBinary(archive));
    EXPECT_TRUE(back.name.empty());
}

} // namespace
