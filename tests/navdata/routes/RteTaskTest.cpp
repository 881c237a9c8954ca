// Routes made from tasks and tasks made from routes.
#include "navdata/routes/Rte.h"

#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskTestSupport.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using navtest::AddWaypoint;
using tasktest::Go;
using tasktest::kBase;

class RteTask : public ::testing::Test {
protected:
    void SetUp() override {
        a = AddWaypoint(waypoints, L"Alpha", 47.0, 8.0);
        b = AddWaypoint(waypoints, L"Bravo", 47.3, 8.4);
        c = AddWaypoint(waypoints, L"Charlie", 46.8, 8.6);
        routes.SetWpContainer(&waypoints);
        waypoints.SetRteContainer(&routes);
    }

    // The task Alpha, Bravo, far point, Charlie: Bravo's zone a 500 m line, the far point
    // (nowhere near a waypoint) with the default zone.
    void MakeTask(CTask& task) {
        task.Clear();
        task.name = L"Afternoon";
        task.AddPoint(false)->SetFromWaypoint(*a, true);
        CTaskPoint* bravo = task.AddPoint(false);
        bravo->SetFromWaypoint(*b, true);
        bravo->zone.useDefaults = false;
        bravo->zone.line = true;
        bravo->zone.r1 = 500;
        CTaskPoint* free = task.AddPoint(false);
        const GeoPoint place = Go(kBase, 30.0, 45.0);
        free->name = L"Free";
        free->lat = place.lat;
        free->lon = place.lon;
        free->elev = 777.0;
        task.AddPoint(false)->SetFromWaypoint(*c, true);
        task.options.taskTime = 7200;
        task.Recalculate();
    }

    navtest::ScopedSettings settings;
    navtest::FakeEnvironment environment;
    navtest::ScriptedUser user;
    CWpContainer waypoints;
    CRteContainer routes;
    CWp* a = nullptr;
    CWp* b = nullptr;
    CWp* c = nullptr;
};

TEST_F(RteTask, RouteFromTask) {
    CTask task(L"EditTask");
    MakeTask(task);
    CRte* route = routes.AddNew();
    route->FromTask(task, &waypoints);

    EXPECT_EQ(route->name, L"Afternoon");
    EXPECT_EQ(route->options.taskTime, 7200);
    ASSERT_EQ(route->GetCount(), 6);
    // No takeoff or landing in the task: missing.
    EXPECT_EQ(route->GetPoint(0), nullptr);
    EXPECT_EQ(route->GetPoint(5), nullptr);
    // Waypoints of the list are referred to.
    EXPECT_EQ(route->GetPoint(1), a);
    EXPECT_EQ(route->GetPoint(2), b);
    EXPECT_EQ(route->GetPoint(4), c);
    // The point far from any waypoint becomes a point of the route's own, named after it.
    ASSERT_TRUE(route->IsOwnPoint(3));
    const CWp* free = route->GetPoint(3);
    EXPECT_EQ(free->name.View(), L"Free");
    EXPECT_EQ(free->style, kWpStyleWaypoint);
    EXPECT_DOUBLE_EQ(free->lat, task.GetPoint(2)->zone.lat);
    EXPECT_DOUBLE_EQ(free->elev, 777.0);
    // Only the zone that is not the default one is stored.
    EXPECT_EQ(route->GetZone(1), nullptr);
    ASSERT_NE(route->GetZone(2), nullptr);
    EXPECT_TRUE(route->GetZone(2)->line);
    EXPECT_EQ(route->GetZone(2)->r1, 500);
    EXPECT_EQ(route->GetZone(3), nullptr);

    // A link into something that is not the list (a waypoint of another container, or none
    // given) is not followed: the point is copied.
    CRte copy;
    copy.FromTask(task, nullptr);
    EXPECT_TRUE(copy.IsOwnPoint(1));
    EXPECT_EQ(copy.GetPoint(1)->name.View(), L"Alpha");
}

// The assigned area keeps its target: the stored zone's centre is the point's position.
TEST_F(RteTask, AreaTargetTravelsWithTheZone) {
    CTask task(L"EditTask");
    MakeTask(task);
    CTaskPoint* area = task.GetPoint(1);
    area->zone.aat = true;
    area->zone.r1 = 20000;
    area->zone.a1 = tasktest::kPi;
    const GeoPoint target = Go(GeoPoint{b->lat, b->lon}, 5.0, 90.0);
    area->lat = target.lat;
    area->lon = target.lon;
    task.Recalculate();
    ASSERT_NEAR(area->lat, target.lat, 1e-12); // kept: it lies in the area

    CRte route;
    route.FromTask(task, &waypoints);
    const CObsZone* zone = route.GetZone(2);
    ASSERT_NE(zone, nullptr);
    EXPECT_DOUBLE_EQ(zone->lat, target.lat);
    EXPECT_DOUBLE_EQ(zone->lon, target.lon);

    CTask back(L"Back");
    back.FromRoute(route);
    ASSERT_EQ(back.GetCount(), 4);
    const CTaskPoint* point = back.GetPoint(1);
    EXPECT_TRUE(point->zone.aat);
    EXPECT_DOUBLE_EQ(point->zone.lat, b->lat);  // the area around its waypoint again
    EXPECT_NEAR(point->lat, target.lat, 1e-12); // and the target inside it
    EXPECT_NEAR(point->lon, target.lon, 1e-12);
}

TEST_F(RteTask, TaskFromRoute) {
    CTask task(L"EditTask");
    MakeTask(task);
    CRte route;
    route.FromTask(task, &waypoints);
    route.options.isAat = true;
    CObsZone* finish = route.NewZone(4);
    finish->useDefaults = false;
    finish->r1 = 3000;
    finish->a1 = tasktest::kPi;

    CTask back(L"Back");
    back.ClearPoints();
    back.AddPoint(true); // something to be replaced
    back.FromRoute(route);
    EXPECT_EQ(back.name, L"Afternoon");
    EXPECT_EQ(back.options.taskTime, 7200);
    EXPECT_TRUE(back.options.isAat);
    ASSERT_EQ(back.GetCount(), 4);
    EXPECT_EQ(back.GetPoint(0)->name, L"Alpha");
    EXPECT_EQ(back.GetPoint(0)->waypoint, a);
    EXPECT_EQ(back.GetPoint(1)->waypoint, b);
    EXPECT_TRUE(back.GetPoint(1)->zone.line);
    EXPECT_FALSE(back.GetPoint(1)->zone.useDefaults);
    EXPECT_EQ(back.GetPoint(1)->zone.r1, 500);
    // The route's own point gives its name and place, but no link: it dies with the route.
    const CTaskPoint* free = back.GetPoint(2);
    EXPECT_EQ(free->name, L"Free");
    EXPECT_EQ(free->waypoint, nullptr);
    EXPECT_DOUBLE_EQ(free->lat, route.GetPoint(3)->lat);
    EXPECT_DOUBLE_EQ(free->elev, 777.0);
    // The last point takes the assigned-area marker (a default zone would give it up again
    // to the defaults).
    EXPECT_TRUE(back.GetPoint(3)->zone.aat);
    EXPECT_EQ(back.GetPoint(3)->zone.r1, 3000);
    EXPECT_FALSE(back.GetPoint(2)->zone.aat);
    EXPECT_NEAR(back.taskDist, task.taskDist, 1.0);
    EXPECT_EQ(back.classText, task.classText);

    // Missing points are passed over; the takeoff and landing are not task points.
    CRte gaps;
    gaps.SetCount(5);
    gaps.SetWaypoint(0, a);
    gaps.SetWaypoint(1, b);
    gaps.SetWaypoint(3, c);
    gaps.SetWaypoint(4, a);
    gaps.options.isAat = true;
    back.FromRoute(gaps);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetPoint(0)->waypoint, b);
    EXPECT_EQ(back.GetPoint(1)->waypoint, c);
    EXPECT_UNKNOWN(back.takeoff.lat);

    // A route of one point gives a task of one point, and no area for a point it lacks.
    CRte single;
    single.SetCount(3);
    single.SetWaypoint(1, b);
    single.options.isAat = true;
    back.FromRoute(single);
    ASSERT_EQ(back.GetCount(), 1);
    EXPECT_FALSE(back.GetPoint(0)->zone.aat);
    CRte empty;
    back.FromRoute(empty);
    EXPECT_EQ(back.GetCount(), 0);
}

// The save-task command: AddNew, FromTask, then every other equal route goes.
TEST_F(RteTask, SavingATaskTwiceLeavesOneRoute) {
    CTask task(L"Task");
    MakeTask(task);
    const auto save = [&] {
        CRte* route = routes.AddNew();
        ASSERT_NE(route, nullptr);
        route->FromTask(task, &waypoints);
        for (int i = routes.FindEqual(*route); i >= 0; i = routes.FindEqual(*route)) {
            routes.RemoveAt(i);
        }
    };
    save();
    save();
    ASSERT_EQ(routes.GetCount(), 1);
    task.name = L"Renamed"; // names do not count
    save();
    ASSERT_EQ(routes.GetCount(), 1);
    EXPECT_EQ(routes.At(0)->name, L"Renamed");
    task.GetPoint(1)->zone.r1 = 900; // another zone is another task
    save();
    EXPECT_EQ(routes.GetCount(), 2);
    EXPECT_TRUE(user.errors.empty());
}

TEST_F(RteTask, DeviceLimitsCountRoutes) {
    CTask task(L"Task");
    MakeTask(task);
    routes.AddNew()->FromTask(task, &waypoints);
    routes.AddNew()->FromTask(task, &waypoints);
    waypoints.NameRules().maxRoutes = 1;
    waypoints.NameRules().maxRoutePoints = 5;
    user.answers = {WpMessages::kYes, WpMessages::kNo};
    EXPECT_FALSE(waypoints.CheckDeviceLimits());
    ASSERT_EQ(user.questions.size(), 2U);
    EXPECT_EQ(user.questions[0], L"Number of routes exceeded (2, max=1). Continue?");
    EXPECT_EQ(user.questions[1], L"Number of waypoints in route exceeded (6, max=5). Continue?");
}

} // namespace
