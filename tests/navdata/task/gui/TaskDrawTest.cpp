#include "config/settings/Settings.h"
#include "core/geo/MapProjection.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskTestSupport.h"
#include "navdata/task/gui/DrawTestSupport.h"
#include "platform/gui/draw/DC.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tasktest;

using namespace drawtest;

// 500 m per pixel, the base at (60, 140), north up.
CMapProjection Projection() {
    CMapProjection projection;
    EXPECT_TRUE(projection.Setup(kBase.lat, kBase.lon, 100000.0, 200, 60, 140, 0.0));
    return projection;
}

// The test's look of a map profile: a blue task line three pixels wide and red zones.
void UseColours(CMapProfile& profile, int fillStyle) {
    profile.taskColor = CFillDesc(kBlue, 3);
    profile.ozFill = CFillDesc(kRed, 1);
    profile.ozFillStyle = fillStyle;
}

// P0 at the base, P1 40 km north of it, P2 40 km east of P1; cylinders of 5 km (10 pixels).
void MakeDrawnTask(CTask& task) {
    const GeoPoint p1 = Go(kBase, 40.0, 0.0);
    MakeTask(task, {kBase, p1, Go(p1, 40.0, 90.0)});
    for (int i = 0; i < task.GetCount(); ++i) {
        CObsZone& zone = task.GetPoint(i)->zone;
        zone.useDefaults = false;
        zone.a1 = kPi;
        zone.r1 = 5000;
    }
    task.Recalculate();
}

TEST(TaskDraw, ZonesAndTaskLine) {
    navtest::ScopedSettings settings;
    CMapProfile& profile = settings->profiles[0];
    CTask task(L"Task");
    MakeDrawnTask(task);

    const struct {
        const char* name;
        int fillStyle;
        Color zone;
    } cases[] = {
        {"TaskDraw_Opaque", 2, kRed},
        {"TaskDraw_Translucent", 1, kGrey | kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseColours(profile, c.fillStyle);
        plat::Surface surface = WhiteSurface(200, 200);
        std::vector<ScreenPoint> points;
        {
            plat::DC dc(surface);
            task.Draw(dc, Projection(), &profile, points, -1);
        }
        EXPECT_TRUE(test::WriteSnapshot(surface.Image(), c.name));
        EXPECT_GE(points.size(), 30U); // grown for the zones' outlines

        plat::DC dc(surface);
        // The line: P0 (60, 140) up to P1 (60, 60), then east to P2 (140, 60).
        EXPECT_EQ(dc.GetPixel(60, 100), kBlue);
        EXPECT_EQ(dc.GetPixel(100, 60), kBlue);
        // The zones around the points, off the line.
        EXPECT_EQ(dc.GetPixel(55, 145), c.zone);
        EXPECT_EQ(dc.GetPixel(55, 55), c.zone);
        EXPECT_EQ(dc.GetPixel(145, 65), c.zone);
        // Beyond them the map is untouched: inside the triangle, and past the last point.
        EXPECT_EQ(dc.GetPixel(90, 110), kWhite);
        EXPECT_EQ(dc.GetPixel(160, 60), kWhite);
        EXPECT_EQ(dc.GetPixel(60, 160), kWhite);
    }
}

// The default zones, each turned by the task: the start's sector lies behind the first leg,
// the turnpoint's outside the turn, the finish's beyond the last leg.
TEST(TaskDraw, DefaultZonesFaceTheCourse) {
    navtest::ScopedSettings settings;
    CMapProfile& profile = settings->profiles[0];
    UseColours(profile, 2);
    CTask task(L"Task");
    const GeoPoint p1 = Go(kBase, 8.0, 0.0);
    MakeTask(task, {kBase, p1, Go(p1, 8.0, 90.0)});
    // 100 m per pixel: P0 at (100, 150), P1 at (100, 70), P2 at (180, 70); zones of 30 pixels.
    CMapProjection projection;
    ASSERT_TRUE(projection.Setup(kBase.lat, kBase.lon, 20000.0, 200, 100, 150, 0.0));
    plat::Surface surface = WhiteSurface(200, 200);
    std::vector<ScreenPoint> points;
    {
        plat::DC dc(surface);
        task.Draw(dc, projection, &profile, points, -1);
    }
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "TaskDraw_DefaultZones"));
    plat::DC dc(surface);
    EXPECT_EQ(dc.GetPixel(100, 170), kRed);   // behind the start
    EXPECT_EQ(dc.GetPixel(110, 140), kWhite); // beside the first leg
    EXPECT_EQ(dc.GetPixel(85, 55), kRed);     // outside the turn
    EXPECT_EQ(dc.GetPixel(115, 85), kWhite);  // inside it
    EXPECT_EQ(dc.GetPixel(195, 70), kRed);    // beyond the finish
    EXPECT_EQ(dc.GetPixel(165, 80), kWhite);  // before it
    EXPECT_EQ(dc.GetPixel(100, 110), kBlue);
}

TEST(TaskDraw, OnlyOneZoneAndPointsWithoutPosition) {
    navtest::ScopedSettings settings;
    CMapProfile& profile = settings->profiles[0];
    UseColours(profile, 2);
    CTask task(L"Task");
    MakeDrawnTask(task);
    task.AddPoint(false); // no position: the line ends at P2
    plat::Surface surface = WhiteSurface(200, 200);
    std::vector<ScreenPoint> points;
    {
        plat::DC dc(surface);
        task.Draw(dc, Projection(), &profile, points, 1);
    }
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "TaskDraw_OnlyZone1"));
    plat::DC dc(surface);
    EXPECT_EQ(dc.GetPixel(55, 55), kRed);    // zone 1
    EXPECT_EQ(dc.GetPixel(55, 145), kWhite); // zone 0 not drawn
    EXPECT_EQ(dc.GetPixel(145, 65), kWhite); // zone 2 not drawn
    EXPECT_EQ(dc.GetPixel(100, 60), kBlue);  // the line still is
    int blue = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 145; x < 200; ++x) {
            blue += dc.GetPixel(x, y) == kBlue ? 1 : 0;
        }
    }
    EXPECT_EQ(blue, 0); // nothing beyond P2
}

TEST(TaskDraw, NothingWithoutProfileOrPoints) {
    navtest::ScopedSettings settings;
    CMapProfile& profile = settings->profiles[0];
    UseColours(profile, 2);
    CTask task(L"Task");
    MakeDrawnTask(task);
    plat::Surface surface = WhiteSurface(200, 200);
    std::vector<ScreenPoint> points;
    {
        plat::DC dc(surface);
        task.Draw(dc, Projection(), nullptr, points, -1);
        CTask empty(L"EditTask");
        empty.Draw(dc, Projection(), &profile, points, -1);
    }
    EXPECT_TRUE(points.empty());
    plat::DC dc(surface);
    EXPECT_EQ(dc.GetPixel(60, 100), kWhite);
    EXPECT_EQ(dc.GetPixel(55, 55), kWhite);
}

} // namespace
