#include "navdata/routes/Rte.h"

#include "navdata/routes/RteContainer.h"
#include "navdata/task/ObsZone.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using navtest::AddWaypoint;
using navtest::Deg;
using navtest::ScriptedUser;

// A route of the given points (null: missing), without zones.
void Fill(CRte& route, const std::vector<CWp*>& points) {
    route.SetCount(static_cast<int>(points.size()));
    for (int i = 0; i < route.GetCount(); ++i) {
        route.SetWaypoint(i, points[static_cast<std::size_t>(i)]);
    }
}

TEST(RteContainer, PoolSizeFromTheSettings) {
    ScriptedUser user;
    {
        CRteContainer routes;
        EXPECT_EQ(routes.GetName(), L"RteContainer");
        EXPECT_EQ(routes.GetPoolSize(), CRteContainer::kDefaultSlots);
        EXPECT_EQ(routes.GetWpContainer(), nullptr);
    }
    navtest::ScopedSettings settings;
    settings->system.rteContainerSlots = 4;
    CRteContainer routes(L"Device");
    EXPECT_EQ(routes.GetPoolSize(), 4);
    // A mistyped setting cannot claim all memory.
    routes.AllocSlots(2000000000);
    EXPECT_EQ(routes.GetPoolSize(), CRteContainer::kMaxSlots);
    routes.FreeAll();
    EXPECT_EQ(routes.GetPoolSize(), 0);
    EXPECT_TRUE(user.errors.empty());
}

// A full pool says so and gives nothing; a removed route is cleared and handed out next.
TEST(RteContainer, FullPoolAndReuse) {
    ScriptedUser user;
    CWpContainer waypoints;
    CWp* a = AddWaypoint(waypoints, L"A", 47.0, 8.0);
    CRteContainer routes;
    routes.AllocSlots(2);
    CRte* first = routes.AddNew();
    CRte* second = routes.AddNew();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_TRUE(routes.IsModified());
    EXPECT_EQ(routes.AddNew(), nullptr);
    ASSERT_EQ(user.errors.size(), 1U);
    EXPECT_EQ(user.errors[0], L"Cannot add new route. Please restart!");

    Fill(*first, {a, nullptr});
    CWp* own = first->NewOwnPoint(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->flags, CWp::kRouteOwned);
    ASSERT_NE(first->NewZone(1), nullptr);
    routes.SetModified(false);
    routes.RemoveAt(0);
    EXPECT_TRUE(routes.IsModified());
    EXPECT_EQ(routes.GetCount(), 1);
    EXPECT_EQ(first->GetCount(), 0);
    EXPECT_EQ(first->flags & CRte::kFreeSlot, CRte::kFreeSlot);
    // The waypoint of the list it pointed to is untouched.
    EXPECT_EQ(waypoints.IndexOf(a), 0);
    EXPECT_EQ(a->name.View(), L"A");

    EXPECT_EQ(routes.AddNew(), first);
    EXPECT_EQ(first->flags & CRte::kFreeSlot, 0U);
    EXPECT_EQ(routes.AddNew(), nullptr);
    EXPECT_EQ(user.errors.size(), 2U);

    // Outside the list nothing happens.
    routes.SetModified(false);
    routes.RemoveAt(2);
    routes.RemoveAt(-1);
    EXPECT_FALSE(routes.IsModified());

    // A pool that could not be had: every addition says the pool is full.
    routes.AllocSlots(0);
    EXPECT_EQ(routes.AddNew(), nullptr);
    EXPECT_EQ(user.errors.size(), 3U);
}

TEST(Rte, PointsOwnAndReferred) {
    CWpContainer waypoints;
    CWp* a = AddWaypoint(waypoints, L"A", 47.0, 8.0);
    CRte route;
    route.SetCount(3);
    EXPECT_EQ(route.GetCount(), 3);
    route.SetWaypoint(0, a);
    CWp* own = route.NewOwnPoint(1);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(route.IsOwnPoint(1));
    EXPECT_FALSE(route.IsOwnPoint(0));
    EXPECT_UNKNOWN(own->lat);
    EXPECT_TRUE(own->name.IsEmpty());
    // Replacing an own point by a list waypoint lets the own one go.
    route.SetWaypoint(1, a);
    EXPECT_FALSE(route.IsOwnPoint(1));
    EXPECT_EQ(route.GetPoint(1), a);
    // Outside the route: nothing, and null.
    EXPECT_EQ(route.GetPoint(3), nullptr);
    EXPECT_EQ(route.GetZone(-1), nullptr);
    EXPECT_EQ(route.NewOwnPoint(3), nullptr);
    EXPECT_EQ(route.NewZone(7), nullptr);
    route.SetWaypoint(9, a);

    // The largest task with its takeoff and landing, no more.
    route.SetCount(100000);
    EXPECT_EQ(route.GetCount(), CRte::kMaxPoints);
    route.SetCount(-4);
    EXPECT_EQ(route.GetCount(), 0);

    route.SetCount(2);
    route.NewZone(1);
    route.FreeZones();
    EXPECT_EQ(route.GetCount(), 2);
    EXPECT_EQ(route.GetZone(1), nullptr);
    route.SetName(L"Kept");
    route.options.taskTime = 60;
    route.Clear();
    EXPECT_EQ(route.GetCount(), 0);
    EXPECT_EQ(route.name, L"Kept");
    EXPECT_EQ(route.options.taskTime, 60);
}

TEST(Rte, Equality) {
    CWpContainer waypoints;
    CWp* a = AddWaypoint(waypoints, L"A", 47.0, 8.0);
    CWp* b = AddWaypoint(waypoints, L"B", 47.1, 8.0);
    CWp* near = AddWaypoint(waypoints, L"Near B", 47.1, 8.0);
    near->lat += 0.5e-8;
    CWp* far = AddWaypoint(waypoints, L"Far", 47.1, 8.0);
    far->lon += 2e-8;

    CRte one;
    CRte two;
    Fill(one, {a, b});
    Fill(two, {a, near});
    one.SetName(L"One");
    two.SetName(L"Two");
    EXPECT_TRUE(one.IsEqual(two)); // names are not compared, 0.5e-8 rad is the same place
    two.SetWaypoint(1, far);
    EXPECT_FALSE(one.IsEqual(two));

    // A missing point matches any; the other way round it does not.
    CRte gap;
    Fill(gap, {a, nullptr});
    Fill(two, {a, b});
    EXPECT_TRUE(gap.IsEqual(two));
    EXPECT_FALSE(two.IsEqual(gap));

    // Options and counts.
    two.options.taskTime = 3600;
    EXPECT_FALSE(one.IsEqual(two));
    two.options.taskTime = 0;
    Fill(two, {a, b, a});
    EXPECT_FALSE(one.IsEqual(two));

    // Zones: where this route has one the other must have the same.
    Fill(two, {a, b});
    CObsZone* zone = one.NewZone(1);
    zone->useDefaults = false;
    zone->r1 = 500;
    EXPECT_FALSE(one.IsEqual(two));
    EXPECT_TRUE(two.IsEqual(one));
    CObsZone* other = two.NewZone(1);
    other->useDefaults = false;
    other->r1 = 500;
    EXPECT_TRUE(one.IsEqual(two));
    other->r1 = 600;
    EXPECT_FALSE(one.IsEqual(two));
}

TEST(RteContainer, FindEqualPassesOverTheRouteItself) {
    ScriptedUser user;
    CWpContainer waypoints;
    CWp* a = AddWaypoint(waypoints, L"A", 47.0, 8.0);
    CWp* b = AddWaypoint(waypoints, L"B", 47.1, 8.0);
    CRteContainer routes;
    CRte* r0 = routes.AddNew();
    CRte* r1 = routes.AddNew();
    CRte* r2 = routes.AddNew();
    Fill(*r0, {b, a});
    Fill(*r1, {a, b});
    Fill(*r2, {a, b});
    EXPECT_EQ(routes.FindEqual(*r1), 2);
    EXPECT_EQ(routes.FindEqual(*r2), 1);
    EXPECT_EQ(routes.FindEqual(*r0), -1);
    CRte outside;
    Fill(outside, {a, b});
    EXPECT_EQ(routes.FindEqual(outside), 1);
}

} // namespace
