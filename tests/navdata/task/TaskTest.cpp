#include "navdata/task/Task.h"
#include "core/base/Globals.h"
#include "core/geo/Geometry.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/TaskTestSupport.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tasktest;

// The live settings (metric, the default zones) and a flight computer whose terrain answers
// 321 m everywhere.
class Task : public ::testing::Test {
protected:
    void SetUp() override { environment.elevation = 321.0; }

    navtest::ScopedSettings settings;
    navtest::FakeEnvironment environment;
};

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// ---- classification -------------------------------------------------------------------------

// A triangle A, B, C of 100 km sides around the base, A north of it.
struct Triangle {
    GeoPoint a = Go(kBase, 100.0 / std::sqrt(3.0), 0.0);
    GeoPoint b = Go(kBase, 100.0 / std::sqrt(3.0), 120.0);
    GeoPoint c = Go(kBase, 100.0 / std::sqrt(3.0), 240.0);
    // Half-way between C and A.
    GeoPoint ca = DestinationPoint(c, Metres(c, a) / 2.0, Bearing(c, a));
    // 150 km from both C and A, on the side away from B.
    GeoPoint far =
        DestinationPoint(ca, std::sqrt(150.0 * 150.0 - 50.0 * 50.0) * 1000.0, Bearing(kBase, ca));
};

TEST_F(Task, ClassificationTable) {
    const Triangle t;
    const struct {
        const char* what;
        std::vector<GeoPoint> places;
        const wchar_t* classText;
        bool triangle;
        bool fai;
    } cases[] = {
        {"no point", {}, L"Unknown task", false, false},
        {"one point", {kBase}, L"Unknown task", false, false},
        {"goal", {kBase, Go(kBase, 100.2, 30.0)}, L"100km-Goal", false, false},
        {"goal of no length", {kBase, kBase}, L"0.00km-Unknown task", false, false},
        {"out and return",
         {kBase, Go(kBase, 150.3, 90.0), kBase},
         L"301km-Out&Return",
         false,
         false},
        {"broken leg",
         {kBase, Go(kBase, 50.0, 90.0), Go(kBase, 40.0, 0.0)},
         L"114km-Broken Leg",
         false,
         false},
        {"fai triangle of five points",
         {t.ca, t.a, t.b, t.c, t.ca},
         L"300km-FAItr.(300km)",
         true,
         true},
        {"five points far from a triangle",
         {t.far, t.a, t.b, t.c, t.far},
         L"500km-Polygon",
         false,
         false},
        {"five points not closed",
         {t.ca, t.a, t.b, t.c, Go(t.ca, 0.02, 0.0)},
         L"300km-Polygon",
         false,
         false},
        // Four points are a triangle whatever their shape; the FAI rule below 750 km wants every
        // leg at least 28 %, from 750 km on between 25 % and 45 %.
        {"small fai", {East(0), East(35), East(70), East(120)}, L"120km-FAItr.", true, true},
        {"small, short leg", {East(0), East(30), East(70), East(120)}, L"120km-Tri.", true, false},
        {"large, short leg",
         {East(0), East(190), East(490), East(800)},
         L"800km-Tri.",
         true,
         false},
        {"large fai", {East(0), East(200.1), East(500.1), East(800)}, L"800km-FAItr.", true, true},
        {"large, long leg",
         {East(0), East(200.1), East(430), East(800)},
         L"800km-Tri.",
         true,
         false},
        {"polygon", {t.ca, t.a, t.b, t.c, t.far, t.ca}, L"542km-Polygon", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CTask task(L"EditTask");
        task.Clear();
        for (const GeoPoint& where : c.places) {
            Append(task, where);
        }
        task.Recalculate();
        EXPECT_EQ(Narrow(task.classText), Narrow(c.classText));
        EXPECT_EQ(task.triangle, c.triangle);
        EXPECT_EQ(task.fai, c.fai);
        if (!c.triangle) {
            EXPECT_EQ(task.triangleDist, 0.0);
        }
    }
}

TEST_F(Task, TriangleFigures) {
    const Triangle t;
    CTask task(L"EditTask");
    MakeTask(task, {t.ca, t.a, t.b, t.c, t.ca});
    const double ab = Metres(t.a, t.b);
    const double bc = Metres(t.b, t.c);
    const double ca = Metres(t.c, t.a);
    EXPECT_NEAR(task.taskDist, ca / 2.0 + ab + bc + ca / 2.0, 1e-3);
    EXPECT_NEAR(task.triangleDist, ab + bc + ca, 1e-3);
    EXPECT_NEAR(task.triangleDist, 300000.0, 100.0);

    // Legs, cumulative distances and the start's closing leg.
    const CTaskPoint* start = task.GetPoint(0);
    EXPECT_EQ(start->cumDist, 0.0);
    EXPECT_NEAR(start->legDist, 0.0, 1e-6);
    EXPECT_EQ(start->legBearing, task.GetPoint(1)->legBearing);
    EXPECT_NEAR(task.GetPoint(2)->legDist, ab, 1e-6);
    EXPECT_NEAR(task.GetPoint(2)->cumDist, ca / 2.0 + ab, 1e-3);
    EXPECT_EQ(start->kind, CTaskPoint::kStart);
    EXPECT_EQ(task.GetPoint(1)->kind, CTaskPoint::kTurnpoint);
    EXPECT_EQ(task.GetPoint(4)->kind, CTaskPoint::kFinish);

    // Elevations from the terrain, the scored positions at the points, no leg heights.
    for (int i = 0; i < task.GetCount(); ++i) {
        const CTaskPoint* p = task.GetPoint(i);
        EXPECT_EQ(p->elev, 321.0);
        EXPECT_EQ(p->optLat, p->lat);
        EXPECT_EQ(p->optLon, p->lon);
        EXPECT_UNKNOWN(p->legAlt);
    }

    // The points run clockwise (A north, B south-east, C south-west): the turn sum is negative,
    // and positive after reversing.
    EXPECT_LT(task.turnSum, 0.0);
    task.Reverse();
    EXPECT_GT(task.turnSum, 0.0);
}

TEST_F(Task, FaiLimitsComeFromTheSettings) {
    CTask task(L"EditTask");
    MakeTask(task, {East(0), East(35), East(70), East(120)});
    EXPECT_TRUE(task.fai);
    settings->taskOptions.fac28 = 0.3; // 35 km is 29.2 %
    task.Recalculate();
    EXPECT_FALSE(task.fai);
    settings->taskOptions.faiDist = 100000.0; // now the large rule: 50 km is 41.7 %, within 45 %
    task.Recalculate();
    EXPECT_TRUE(task.fai);
    settings->taskOptions.fac45 = 0.4;
    task.Recalculate();
    EXPECT_FALSE(task.fai);
}

// Points without a position give unknown legs, never figures made of the unknown marker.
TEST_F(Task, PointsWithoutPosition) {
    CTask task(L"EditTask");
    task.Clear();
    Append(task, kBase);
    task.AddPoint(false);
    Append(task, Go(kBase, 50.0, 0.0));
    Append(task, Go(kBase, 50.0, 90.0));
    task.Recalculate();
    EXPECT_UNKNOWN(task.GetPoint(1)->legDist);
    EXPECT_UNKNOWN(task.GetPoint(1)->cumDist);
    EXPECT_UNKNOWN(task.GetPoint(3)->cumDist);
    EXPECT_UNKNOWN(task.taskDist);
    EXPECT_FALSE(task.triangle);
    EXPECT_EQ(task.classText, L"---km-Polygon");
    EXPECT_TRUE(std::isfinite(task.turnSum));
}

// ---- zones ----------------------------------------------------------------------------------

TEST_F(Task, DefaultZonesAndTheirOrientation) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 60.0, 80.0);
    const GeoPoint c = Go(b, 50.0, 170.0);
    CTask task(L"EditTask");
    MakeTask(task, {a, b, c});
    const CObsZone& start = task.GetPoint(0)->zone;
    const CObsZone& turn = task.GetPoint(1)->zone;
    const CObsZone& finish = task.GetPoint(2)->zone;
    EXPECT_EQ(start.style, CObsZone::kStyleNext);
    EXPECT_EQ(turn.style, CObsZone::kStyleSymmetric);
    EXPECT_EQ(finish.style, CObsZone::kStylePrevious);
    EXPECT_EQ(start.r1, 3000);
    EXPECT_TRUE(start.useDefaults);
    // The centres are the points; the zone legs run between the centres.
    EXPECT_EQ(turn.lat, b.lat);
    EXPECT_NEAR(turn.legDist, Metres(a, b), 1e-6);
    EXPECT_NEAR(start.legDist, Metres(a, c), 1e-6);
    // The start faces its first leg, the turnpoint the bisector, the finish the way back.
    EXPECT_NEAR(start.a12, Bearing(a, b), 1e-12);
    EXPECT_NEAR(turn.a12, BisectorDirection(turn.legBearing, finish.legBearing), 1e-12);
    EXPECT_NEAR(finish.a12, std::fmod(Bearing(b, c) + kPi, 2 * kPi), 1e-12);
}

TEST_F(Task, OrientationStyles) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 40.0, 0.0);
    const GeoPoint c = Go(b, 40.0, 90.0);
    const GeoPoint d = Go(c, 40.0, 200.0);
    const struct {
        const char* what;
        int index;
        std::int32_t style;
        double a12;
    } cases[] = {
        {"next on the start", 0, CObsZone::kStyleNext, Bearing(a, b)},
        {"next on a turnpoint", 1, CObsZone::kStyleNext, Bearing(b, c)},
        // The last point has no next leg: it faces the way back, as Previous does.
        {"next on the finish", 3, CObsZone::kStyleNext, std::fmod(Bearing(c, d) + kPi, 2 * kPi)},
        {"previous on a turnpoint", 2, CObsZone::kStylePrevious,
         std::fmod(Bearing(b, c) + kPi, 2 * kPi)},
        {"previous on the start", 0, CObsZone::kStylePrevious,
         std::fmod(Bearing(a, d) + kPi, 2 * kPi)},
        {"start on a turnpoint", 2, CObsZone::kStyleStart, Bearing(c, a)},
        {"start on the start", 0, CObsZone::kStyleStart, 1.25},
        {"symmetric on the start", 0, CObsZone::kStyleSymmetric, 1.25},
        {"symmetric on the finish", 3, CObsZone::kStyleSymmetric, 1.25},
        {"fixed", 1, CObsZone::kStyleFixed, 1.25},
        {"unknown", 1, CObsZone::kStyleUnknown, 1.25},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.what);
        CTask task(L"EditTask");
        MakeTask(task, {a, b, c, d});
        CObsZone& zone = task.GetPoint(c2.index)->zone;
        zone.useDefaults = false;
        zone.style = c2.style;
        zone.a12 = 1.25;
        task.Recalculate();
        EXPECT_NEAR(zone.a12, c2.a12, 1e-12);
        task.Recalculate();
        EXPECT_NEAR(zone.a12, c2.a12, 1e-12);
    }
}

// A finish line is crossed in the direction of flight: an orientation made from the legs is
// turned once, a fixed one is left as stored however often the task is recalculated.
TEST_F(Task, FinishLine) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 40.0, 60.0);
    for (const std::int32_t style : {CObsZone::kStylePrevious, CObsZone::kStyleNext}) {
        SCOPED_TRACE(style);
        CTask task(L"EditTask");
        MakeTask(task, {a, b});
        CObsZone& finish = task.GetPoint(1)->zone;
        finish.useDefaults = false;
        finish.style = style;
        finish.line = true;
        for (int i = 0; i < 3; ++i) {
            task.Recalculate();
            EXPECT_NEAR(finish.a12, Bearing(a, b), 1e-12);
        }
        // Flying through it along the leg crosses it from the zone side.
        const GeoPoint before = Go(b, 0.5, Bearing(a, b) / kRadiansPerDegree + 180.0);
        const GeoPoint after = Go(b, 0.5, Bearing(a, b) / kRadiansPerDegree);
        EXPECT_EQ(finish.CheckPassage(ZoneFix{45000.0002, after}, ZoneFix{45000.0001, before}),
                  LineCrossed);
    }
    CTask task(L"EditTask");
    MakeTask(task, {a, b});
    CObsZone& finish = task.GetPoint(1)->zone;
    finish.useDefaults = false;
    finish.style = CObsZone::kStyleFixed;
    finish.line = true;
    finish.a12 = 0.5;
    task.Recalculate();
    task.Recalculate();
    task.Recalculate();
    EXPECT_EQ(finish.a12, 0.5);
}

TEST_F(Task, AssignedAreaTargets) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 80.0, 90.0);
    const GeoPoint c = Go(a, 80.0, 180.0);
    CTask task(L"EditTask");
    MakeTask(task, {a, b, c});
    CTaskPoint& area = *task.GetPoint(1);
    area.zone.useDefaults = false;
    area.zone.aat = true;
    area.zone.style = CObsZone::kStyleFixed;
    area.zone.r1 = 20000;
    area.zone.r2 = 10000;
    area.zone.a1 = Deg(60.0);
    area.zone.a12 = Deg(270.0); // the area lies east of its centre

    // A target outside the area moves half-way between the radii on the area's axis.
    area.lat = a.lat;
    area.lon = a.lon;
    task.Recalculate();
    EXPECT_NEAR(Metres(b, PositionOf(area)), 15000.0, 1e-3);
    EXPECT_NEAR(Bearing(b, PositionOf(area)), Deg(90.0), 1e-9);
    EXPECT_NEAR(task.GetPoint(1)->cumDist, Metres(a, PositionOf(area)), 1e-6);

    // A target inside stays.
    const GeoPoint inside = Go(b, 18.0, 120.0);
    area.lat = inside.lat;
    area.lon = inside.lon;
    task.Recalculate();
    EXPECT_EQ(area.lat, inside.lat);
    EXPECT_EQ(area.lon, inside.lon);
    EXPECT_EQ(area.zone.lat, b.lat); // the centre stays where it is

    // A full-circle area puts an outside target at its centre.
    area.zone.a1 = kPi;
    area.zone.r2 = 0;
    area.lat = a.lat;
    area.lon = a.lon;
    task.Recalculate();
    EXPECT_EQ(area.lat, b.lat);
    EXPECT_EQ(area.lon, b.lon);

    // Other zones put the point at their centre.
    area.zone.aat = false;
    area.lat = inside.lat;
    task.Recalculate();
    EXPECT_EQ(area.lat, b.lat);
}

// ---- editing --------------------------------------------------------------------------------

TEST_F(Task, ConstructionAndReset) {
    CTask task(L"Task");
    EXPECT_EQ(task.GetCapacity(), CTask::kInitialCapacity);
    EXPECT_EQ(task.GetCount(), 0);
    EXPECT_EQ(task.selectedArea, -1);
    EXPECT_EQ(task.classText, L"Unknown task");
    EXPECT_EQ(task.ldText, L"N/A");
    EXPECT_EQ(task.active, 0);
    EXPECT_UNKNOWN(task.remainingDist);
    EXPECT_EQ(task.GetPoint(0), nullptr);
    EXPECT_EQ(task.GetPoint(-1), nullptr);
}

TEST_F(Task, AddPointGrowsKeepingPointsAndZones) {
    CTask task(L"EditTask");
    for (int i = 0; i < 10; ++i) {
        CTaskPoint& p = Append(task, Go(kBase, 10.0 * i, 45.0), L"P" + std::to_wstring(i));
        p.zone.r1 = 1000 + i;
        p.zone.useDefaults = false;
        p.zone.aat = true;
        p.zone.AddTrackPoint(ZoneFix{45000.0 + i, PositionOf(p)});
    }
    EXPECT_EQ(task.GetCapacity(), 10);
    task.selectedArea = 3;
    CTaskPoint* eleventh = task.AddPoint(true);
    ASSERT_NE(eleventh, nullptr);
    EXPECT_EQ(task.GetCapacity(), 20);
    EXPECT_EQ(task.GetCount(), 11);
    EXPECT_EQ(task.selectedArea, -1);
    EXPECT_EQ(eleventh, task.GetPoint(10));
    for (int i = 0; i < 10; ++i) {
        const CTaskPoint* p = task.GetPoint(i);
        EXPECT_EQ(p->name, L"P" + std::to_wstring(i));
        EXPECT_EQ(p->zone.r1, 1000 + i);
        EXPECT_EQ(p->zone.GetTrackCount(), 1);
        EXPECT_EQ(p->zone.GetTrack()[0].time, 45000.0 + i);
    }
}

TEST_F(Task, CapacityLimits) {
    CTask task(L"EditTask");
    EXPECT_EQ(task.SetCapacity(5), 10); // never shrinks
    EXPECT_EQ(task.SetCapacity(CTask::kMaxCapacity + 1), 10);
    EXPECT_EQ(task.SetCapacity(CTask::kMaxCapacity), CTask::kMaxCapacity);
    for (int i = 0; i < CTask::kMaxCapacity; ++i) {
        ASSERT_NE(task.AddPoint(false), nullptr);
    }
    EXPECT_EQ(task.AddPoint(false), nullptr);
    EXPECT_EQ(task.InsertPoint(3), nullptr);
    EXPECT_EQ(task.GetCount(), CTask::kMaxCapacity);
    EXPECT_EQ(task.SetCapacity(0), 0);
    EXPECT_EQ(task.GetCount(), 0);
    ASSERT_NE(task.AddPoint(false), nullptr);
    EXPECT_EQ(task.GetCapacity(), 10);
}

TEST_F(Task, InsertAndRemove) {
    CTask task(L"EditTask");
    MakeTask(task, {kBase, Go(kBase, 20.0, 0.0), Go(kBase, 20.0, 90.0)});
    task.GetPoint(1)->zone.r1 = 4321;
    task.GetPoint(1)->zone.useDefaults = false;

    EXPECT_EQ(task.InsertPoint(-1), nullptr);
    EXPECT_EQ(task.InsertPoint(4), nullptr);
    CTaskPoint* appended = task.InsertPoint(3);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(task.GetCount(), 4);
    EXPECT_EQ(appended, task.GetPoint(3));

    CTaskPoint* inserted = task.InsertPoint(1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(task.GetCount(), 5);
    EXPECT_TRUE(inserted->name.empty());
    EXPECT_UNKNOWN(inserted->lat);
    EXPECT_EQ(task.GetPoint(0)->name, L"P0");
    EXPECT_EQ(task.GetPoint(2)->name, L"P1");
    EXPECT_EQ(task.GetPoint(2)->zone.r1, 4321);
    EXPECT_EQ(task.GetPoint(3)->name, L"P2");

    EXPECT_EQ(task.RemovePoint(1), 4);
    EXPECT_EQ(task.GetPoint(1)->name, L"P1");
    EXPECT_EQ(task.GetPoint(1)->zone.r1, 4321);
    EXPECT_EQ(task.RemovePoint(4), 4);
    EXPECT_EQ(task.RemovePoint(-1), 4);
    EXPECT_EQ(task.RemovePoint(3), 3);
}

TEST_F(Task, Reverse) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 30.0, 0.0);
    const GeoPoint c = Go(a, 30.0, 90.0);
    const GeoPoint d = Go(a, 60.0, 45.0);
    CTask task(L"EditTask");
    MakeTask(task, {a, b, c, d});
    CTaskPoint& start = *task.GetPoint(0);
    start.zone.useDefaults = false;
    start.zone.style = CObsZone::kStyleFixed;
    start.zone.line = true;
    start.zone.r1 = 2500;
    start.zone.a12 = 0.75;
    for (int i = 1; i < 4; ++i) {
        task.GetPoint(i)->zone.useDefaults = false;
        task.GetPoint(i)->zone.r1 = 1000 * i;
    }
    task.Recalculate();

    task.Reverse();
    const wchar_t* names[] = {L"P3", L"P2", L"P1", L"P0"};
    const GeoPoint places[] = {d, c, b, a};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(task.GetPoint(i)->name, names[i]);
        EXPECT_NEAR(task.GetPoint(i)->lat, places[i].lat, 1e-12);
        EXPECT_NEAR(task.GetPoint(i)->lon, places[i].lon, 1e-12);
    }
    // The start keeps its zone, now at the new start; the points between swap with theirs;
    // the new finish takes the default finish zone.
    const CObsZone& newStart = task.GetPoint(0)->zone;
    EXPECT_TRUE(newStart.line);
    EXPECT_EQ(newStart.r1, 2500);
    EXPECT_EQ(newStart.a12, 0.75);
    EXPECT_NEAR(newStart.lat, d.lat, 1e-12);
    EXPECT_EQ(task.GetPoint(1)->zone.r1, 2000);
    EXPECT_EQ(task.GetPoint(2)->zone.r1, 1000);
    const CObsZone& newFinish = task.GetPoint(3)->zone;
    EXPECT_TRUE(newFinish.useDefaults);
    EXPECT_EQ(newFinish.style, settings->taskOptions.ozFinish.style);
    EXPECT_EQ(newFinish.r1, settings->taskOptions.ozFinish.r1);
    EXPECT_NEAR(newFinish.lat, a.lat, 1e-12);

    // An odd count leaves the middle point where it is.
    MakeTask(task, {a, b, c});
    task.Reverse();
    EXPECT_EQ(task.GetPoint(1)->name, L"P1");
    EXPECT_EQ(task.GetPoint(0)->name, L"P2");
}

TEST_F(Task, ClearAndClearPoints) {
    CTask task(L"EditTask");
    MakeTask(task, {kBase, Go(kBase, 20.0, 0.0)});
    task.takeoff.name = L"Takeoff";
    task.landing.lat = kBase.lat;
    task.name = L"Route";
    task.ClearPoints();
    EXPECT_EQ(task.GetCount(), 0);
    EXPECT_EQ(task.takeoff.name, L"Takeoff");
    EXPECT_EQ(task.classText, L"Unknown task");
    EXPECT_EQ(task.turnSum, 0.0);
    MakeTask(task, {kBase, Go(kBase, 20.0, 0.0)});
    task.takeoff.name = L"Takeoff";
    task.Clear();
    EXPECT_EQ(task.GetCount(), 0);
    EXPECT_TRUE(task.takeoff.name.empty());
    EXPECT_UNKNOWN(task.landing.lat);
    EXPECT_EQ(task.name, L"Route"); // the name is the route's, not the points'
}

TEST_F(Task, CopyFrom) {
    const Triangle t;
    CTask source(L"EditTask");
    MakeTask(source, {t.ca, t.a, t.b, t.c, t.ca});
    for (int i = 0; i < 20; ++i) {
        source.AddPoint(false);
    }
    for (int i = 0; i < 20; ++i) {
        source.RemovePoint(source.GetCount() - 1);
    }
    source.name = L"Triangle";
    source.options = CTaskOptions{3600, true};
    source.takeoff.name = L"No place";
    source.landing.name = L"Landing";
    source.landing.lat = t.a.lat;
    source.landing.lon = t.a.lon;
    source.GetPoint(2)->zone.aat = true;
    source.GetPoint(2)->zone.AddTrackPoint(ZoneFix{45000.0, t.b});
    source.GetPoint(2)->legAlt = 555.0;
    source.active = 2;
    source.pendingLeg = 3;
    source.remainingDist = 12345.0;
    source.achievedDist = 2345.0;
    source.glideMargin = -50.0;
    source.reachDist = 1000.0;
    source.ldText = L"42";
    source.ete = 0.1;
    source.startAlt = 1500.0;
    source.soundBlockedUntil = 45000.5;
    source.noticeCaption = L"Start";
    source.selectedArea = 2;

    CTask copy(L"Task");
    copy.takeoff.name = L"Old takeoff";
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(copy.GetCount(), 5);
    EXPECT_EQ(copy.classText, source.classText);
    EXPECT_EQ(copy.name, L"Triangle");
    EXPECT_TRUE(copy.options.IsEqual(source.options));
    EXPECT_EQ(copy.triangle, source.triangle);
    EXPECT_EQ(copy.fai, source.fai);
    EXPECT_EQ(copy.taskDist, source.taskDist);
    EXPECT_EQ(copy.triangleDist, source.triangleDist);
    EXPECT_EQ(copy.turnSum, source.turnSum);
    // A takeoff without a place is not copied: the copy's was cleared.
    EXPECT_TRUE(copy.takeoff.name.empty());
    EXPECT_EQ(copy.landing.name, L"Landing");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(copy.GetPoint(i)->name, source.GetPoint(i)->name);
        EXPECT_EQ(copy.GetPoint(i)->lat, source.GetPoint(i)->lat);
        EXPECT_TRUE(copy.GetPoint(i)->zone.IsEqual(source.GetPoint(i)->zone));
    }
    EXPECT_EQ(copy.GetPoint(2)->zone.GetTrackCount(), 1);
    EXPECT_EQ(copy.GetPoint(2)->legAlt, 555.0);
    EXPECT_EQ(copy.active, 2);
    EXPECT_EQ(copy.pendingLeg, 3);
    EXPECT_EQ(copy.remainingDist, 12345.0);
    EXPECT_EQ(copy.achievedDist, 2345.0);
    EXPECT_EQ(copy.glideMargin, -50.0);
    EXPECT_EQ(copy.reachDist, 1000.0);
    EXPECT_EQ(copy.ldText, L"42");
    EXPECT_EQ(copy.ete, 0.1);
    EXPECT_EQ(copy.startAlt, 1500.0);
    EXPECT_UNKNOWN(copy.soundBlockedUntil); // not copied
    EXPECT_TRUE(copy.noticeCaption.empty());
    EXPECT_EQ(copy.selectedArea, -1);

    copy.CopyFrom(copy); // onto itself: nothing changes
    EXPECT_EQ(copy.GetCount(), 5);
}

TEST_F(Task, LinkWaypointsAndAutoNames) {
    CWpContainer container(L"WpContainer");
    container.Reset();
    ScopedGlobal global(container);
    CWp* a = navtest::AddWaypoint(container, L"Alpha", 47.0, 8.0);
    navtest::AddWaypoint(container, L"Bravo", 47.3, 8.0);

    CTask task(L"EditTask");
    task.Clear();
    Append(task, kBase).autoName = true;
    Append(task, Go(GeoPoint{Deg(47.3), Deg(8.0)}, 0.5, 90.0)).autoName = true;
    task.takeoff.zone.lat = kBase.lat;
    task.takeoff.zone.lon = kBase.lon;
    task.Recalculate();
    EXPECT_EQ(task.GetPoint(0)->name, L"Alpha");
    EXPECT_EQ(task.GetPoint(1)->name, L"Near Bravo");

    task.LinkWaypoints(&container);
    EXPECT_EQ(task.GetPoint(0)->waypoint, a);
    EXPECT_FALSE(task.GetPoint(0)->autoName);
    EXPECT_EQ(task.GetPoint(1)->waypoint, nullptr); // 500 m away
    EXPECT_EQ(task.takeoff.waypoint, a);
    task.LinkWaypoints(nullptr);
    EXPECT_EQ(task.GetPoint(0)->waypoint, nullptr);
}

TEST_F(Task, ResetNavigation) {
    CTask task(L"Task");
    MakeTask(task, {kBase, Go(kBase, 20.0, 0.0)});
    CTaskPoint& p = *task.GetPoint(1);
    p.zone.aat = true;
    p.zone.AddTrackPoint(ZoneFix{45000.0, kBase});
    p.zone.enterTime = 45000.0;
    p.zone.exitTime = 45000.1;
    p.reachTime = 45000.1;
    p.optLat = 0.1;
    p.legAlt = 50.0;
    task.active = 1;
    task.pendingLeg = 2;
    task.achievedDist = 5.0;
    task.ldText = L"30";
    task.noticeCaption = L"Start";
    task.ResetNavigation();
    EXPECT_EQ(task.active, 0);
    EXPECT_EQ(task.pendingLeg, 0);
    EXPECT_EQ(task.achievedDist, 0.0);
    EXPECT_EQ(task.ldText, L"N/A");
    EXPECT_TRUE(task.noticeCaption.empty());
    EXPECT_EQ(p.zone.GetTrackCount(), 0);
    EXPECT_UNKNOWN(p.zone.enterTime);
    EXPECT_UNKNOWN(p.zone.exitTime);
    EXPECT_UNKNOWN(p.reachTime);
    EXPECT_UNKNOWN(p.legAlt);
    EXPECT_EQ(p.optLat, p.lat);
}

// ---- the task in the settings store --------------------------------------------------------

using StoreGroup = std::map<std::wstring, std::wstring>;

// Group "Task" as the settings write it: the options text, the takeoff and landing point
// texts, the count, a point text per point and a zone text for each zone of its own.
StoreGroup SaveTask(const CTask& task) {
    StoreGroup group;
    group[L"Options"] = task.options.FormatText(CTaskOptions::kTextPrefix);
    group[L"TakeoffPoint"] = task.takeoff.FormatText();
    group[L"LandingPoint"] = task.landing.FormatText();
    group[L"NumPoints"] = std::to_wstring(task.GetCount());
    for (int i = 0; i < task.GetCount(); ++i) {
        const CTaskPoint& point = *task.GetPoint(i);
        group[L"Point" + std::to_wstring(i)] = point.FormatText();
        if (!point.zone.useDefaults) {
            group[L"Point" + std::to_wstring(i) + L"Oz"] = point.zone.FormatText(i, L"ObsZone");
        }
    }
    return group;
}

// And as they read it back.
void LoadTask(CTask& task, const StoreGroup& group) {
    const int count = std::stoi(group.at(L"NumPoints"));
    if (count <= 0) {
        return;
    }
    task.Clear();
    task.options.ParseText(group.at(L"Options"));
    task.takeoff.ParseText(group.at(L"TakeoffPoint"));
    task.landing.ParseText(group.at(L"LandingPoint"));
    for (int i = 0; i < count; ++i) {
        CTaskPoint* point = task.AddPoint(false);
        ASSERT_NE(point, nullptr);
        point->ParseText(group.at(L"Point" + std::to_wstring(i)));
        const auto zone = group.find(L"Point" + std::to_wstring(i) + L"Oz");
        if (zone != group.end() && !zone->second.empty()) {
            point->zone.ParseText(zone->second);
        }
    }
    task.Recalculate();
}

TEST_F(Task, KeptInTheSettingsStoreTexts) {
    const GeoPoint a = kBase;
    const GeoPoint b = Go(a, 60.0, 30.0);
    const GeoPoint c = Go(a, 70.0, 100.0);
    CTask task(L"Task");
    MakeTask(task, {a, b, c, a});
    task.options = CTaskOptions{10800, true};
    task.takeoff.name = L"Home, field";
    task.takeoff.lat = a.lat;
    task.takeoff.lon = a.lon;
    task.takeoff.elev = 450.0;
    CTaskPoint& area = *task.GetPoint(1);
    area.zone.useDefaults = false;
    area.zone.aat = true;
    area.zone.style = CObsZone::kStyleFixed;
    area.zone.r1 = 25000;
    area.zone.a1 = kPi;
    const GeoPoint target = Go(b, 12.0, 200.0);
    area.lat = target.lat;
    area.lon = target.lon;
    CObsZone& start = task.GetPoint(0)->zone;
    start.useDefaults = false;
    start.line = true;
    start.r1 = 1000;
    task.Recalculate();
    ASSERT_EQ(area.lat, target.lat); // the target lies in the area

    const StoreGroup saved = SaveTask(task);
    EXPECT_EQ(saved.at(L"Options"), L"Options,TaskTime=10800s,WpDis=false");
    EXPECT_EQ(saved.at(L"TakeoffPoint").substr(0, 20), L"\"Name=Home, field\",L");
    EXPECT_EQ(saved.count(L"Point1Oz"), 1U);
    EXPECT_EQ(saved.count(L"Point2Oz"), 0U);

    CTask loaded(L"Task");
    LoadTask(loaded, saved);
    ASSERT_EQ(loaded.GetCount(), 4);
    EXPECT_TRUE(loaded.options.IsEqual(task.options));
    EXPECT_EQ(loaded.takeoff.name, L"Home, field");
    EXPECT_EQ(loaded.classText, task.classText);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The file forms keep a thousandth of a minute: under 2 m.
        EXPECT_LT(Metres(PositionOf(*loaded.GetPoint(i)), PositionOf(*task.GetPoint(i))), 2.0);
        EXPECT_EQ(loaded.GetPoint(i)->zone.style, task.GetPoint(i)->zone.style);
        EXPECT_EQ(loaded.GetPoint(i)->zone.line, task.GetPoint(i)->zone.line);
        EXPECT_EQ(loaded.GetPoint(i)->zone.aat, task.GetPoint(i)->zone.aat);
        EXPECT_EQ(loaded.GetPoint(i)->zone.r1, task.GetPoint(i)->zone.r1);
    }
    // Saved again, every text is the same to the byte.
    EXPECT_EQ(SaveTask(loaded), saved);
}

// ---- pick searches --------------------------------------------------------------------------

TEST_F(Task, PickSearchTable) {
    // P0 at the base, P1 20 km north, P2 20 km east of P1, P3 back at the base.
    const GeoPoint p0 = kBase;
    const GeoPoint p1 = Go(p0, 20.0, 0.0);
    const GeoPoint p2 = Go(p1, 20.0, 90.0);
    CTask task(L"EditTask");
    MakeTask(task, {p0, p1, p2, p0});
    const double legBearing = task.GetPoint(2)->legBearing;
    const auto along = [&](double km, double acrossMetres) {
        const GeoPoint onLeg = DestinationPoint(p1, km * 1000.0, legBearing);
        return DestinationPoint(onLeg, std::fabs(acrossMetres),
                                legBearing + kPi / 2.0 * (acrossMetres < 0 ? -1.0 : 1.0));
    };
    const struct {
        const char* what;
        GeoPoint where;
        double maxDist;
        int point;
        int leg;
    } cases[] = {
        // P0 and P3 share a place: the highest index wins.
        {"at the start and finish", Go(p0, 0.3, 160.0), 500.0, 3, -1},
        {"near P1", Go(p1, 0.3, 315.0), 500.0, 1, -1},
        {"just too far from P1", Go(p1, 0.6, 315.0), 500.0, -1, -1},
        {"middle of leg 2", along(10.0, 300.0), 500.0, -1, 2},
        {"middle of leg 2, other side", along(10.0, -300.0), 500.0, -1, 2},
        {"beside leg 2, too far", along(10.0, 700.0), 500.0, -1, -1},
        {"beyond the end of leg 2", along(21.0, 100.0), 500.0, -1, -1},
        {"before the start of leg 2", along(-1.0, 100.0), 500.0, -1, -1},
        {"middle of leg 1", Go(p0, 10.0, 0.0), 500.0, -1, 1},
        {"far away", Go(p0, 100.0, 200.0), 5000.0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(task.FindPointNear(c.where.lon, c.where.lat, c.maxDist), c.point);
        EXPECT_EQ(task.FindLegNear(c.where.lon, c.where.lat, c.maxDist), c.leg);
    }

    // Exactly maxDist from a point or a leg is not near.
    const GeoPoint beside = along(10.0, 400.0);
    const double across =
        std::fabs(std::sin(Bearing(beside, p2) - legBearing) * Metres(beside, p2));
    EXPECT_EQ(task.FindLegNear(beside.lon, beside.lat, across), -1);
    EXPECT_EQ(task.FindLegNear(beside.lon, beside.lat, std::nextafter(across, 1e9)), 2);
    const GeoPoint off = Go(p1, 0.4, 200.0);
    const double d = Metres(off, p1);
    EXPECT_EQ(task.FindPointNear(off.lon, off.lat, d), -1);
    EXPECT_EQ(task.FindPointNear(off.lon, off.lat, std::nextafter(d, 1e9)), 1);

    CTask empty(L"EditTask");
    EXPECT_EQ(empty.FindPointNear(p0.lon, p0.lat, 1e6), -1);
    EXPECT_EQ(empty.FindLegNear(p0.lon, p0.lat, 1e6), -1);
}

} // namespace
