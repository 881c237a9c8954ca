// Deleting a waypoint that tasks, routes and the target use.
#include "navdata/waypoints/WpUsers.h"

#include "core/base/Globals.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpTestSupport.h"

#include <gtest/gtest.h>

namespace {

using navtest::AddWaypoint;
using navtest::Deg;

// Fixture with two waypoints in a container linked both ways with the routes, and with the task,
// edit task and target history installed as globals, so that ReleaseWaypointUsers, which is given
// only the waypoint, can reach its users.
class WpUsers : public ::testing::Test {
protected:
    void SetUp() override {
        alpha = AddWaypoint(waypoints, L"Alpha", 47.0, 8.0, 430.0);
        bravo = AddWaypoint(waypoints, L"Bravo", 47.3, 8.4, 510.0);
        routes.SetWpContainer(&waypoints);
        waypoints.SetRteContainer(&routes);
        // Cleared last, so that adding the two waypoints does not count as a change.
        waypoints.SetModified(false);
    }

    // Removes the waypoint as the point edit dialog's Del does, then puts a new waypoint into
    // the freed slot.
    CWp* DeleteAndReuse(CWp* wp) {
        // The release must come before the removal: the users take their copies from the record
        // while it still holds the old values. After RemoveAt the same address may hold another
        // waypoint.
        ReleaseWaypointUsers(*wp);
        waypoints.RemoveAt(waypoints.IndexOf(wp));
        return AddWaypoint(waypoints, L"Zulu", 10.0, 20.0, 5.0);
    }

    navtest::ScopedSettings settings;
    navtest::ScriptedUser user;
    CWpContainer waypoints{L"WpContainer"};
    // Each ScopedGlobal is declared after the object it is given, so it is destroyed before that
    // object.
    ScopedGlobal useWaypoints{waypoints};
    CRteContainer routes{L"RteContainer"};
    ScopedGlobal useRoutes{routes};
    CTask task{L"Task"};
    ScopedGlobal useTask{task};
    CTask editTask{L"EditTask"};
    ScopedGlobal useEditTask{editTask};
    CTargetContainer history{L"TargetContainer"};
    ScopedGlobal useHistory{history};
    // The container owns both records. After DeleteAndReuse(alpha) this pointer leads to Zulu's
    // record, so tests may only compare its address with others.
    CWp* alpha = nullptr;
    CWp* bravo = nullptr;
};

TEST_F(WpUsers, TaskPointsKeepTheirNameAndPositionWhenTheSlotIsReused) {
    task.takeoff.SetFromWaypoint(*alpha, true);
    task.AddPoint(false)->SetFromWaypoint(*alpha, true);
    task.AddPoint(false)->SetFromWaypoint(*bravo, true);
    editTask.AddPoint(false)->SetFromWaypoint(*alpha, true);
    editTask.landing.SetFromWaypoint(*alpha, true);

    CWp* zulu = DeleteAndReuse(alpha);
    // The later checks depend on this reuse: a link left behind would now lead to Zulu at 10, 20
    // with elevation 5 instead of failing in some other way.
    ASSERT_EQ(zulu, alpha) << "the pool hands the freed record out first";

    const CTaskPoint* points[] = {&task.takeoff, task.GetPoint(0), editTask.GetPoint(0),
                                  &editTask.landing};
    for (const CTaskPoint* point : points) {
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->waypoint, nullptr);
        EXPECT_EQ(point->name, L"Alpha");
        EXPECT_DOUBLE_EQ(point->lat, Deg(47.0));
        EXPECT_DOUBLE_EQ(point->lon, Deg(8.0));
        EXPECT_DOUBLE_EQ(point->elev, 430.0);
    }
    // A point of another waypoint keeps its link.
    EXPECT_EQ(task.GetPoint(1)->waypoint, bravo);

    // A route stored from the task afterwards takes the point as its own, not the new waypoint.
    CRte* stored = routes.AddNew();
    stored->FromTask(task, &waypoints);
    // Takeoff, two points and landing make 4 places, so place 1 is task point 0 (Alpha) and place
    // 2 is task point 1 (Bravo).
    ASSERT_EQ(stored->GetCount(), 4);
    EXPECT_TRUE(stored->IsOwnPoint(1));
    EXPECT_EQ(stored->GetPoint(1)->name.View(), L"Alpha");
    EXPECT_EQ(stored->GetPoint(2), bravo);
}

// Alpha stands at places 1 and 3 with Bravo between them, so the release must replace every use in
// the route and leave the other waypoint linked.
TEST_F(WpUsers, RoutesGetTheirOwnCopyOfTheWaypoint) {
    alpha->code.Assign(L"ALP");
    CRte* route = routes.AddNew();
    route->SetCount(4);
    route->SetWaypoint(1, alpha);
    route->SetWaypoint(2, bravo);
    route->SetWaypoint(3, alpha);
    // Building the route may mark it changed; cleared here, the flag checked at the end can come
    // only from the deletion.
    routes.SetModified(false);

    DeleteAndReuse(alpha);

    for (const int i : {1, 3}) {
        ASSERT_TRUE(route->IsOwnPoint(i)) << i;
        const CWp* own = route->GetPoint(i);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, alpha);
        EXPECT_EQ(own->name.View(), L"Alpha");
        EXPECT_EQ(own->code.View(), L"ALP");
        EXPECT_DOUBLE_EQ(own->lat, Deg(47.0));
        EXPECT_DOUBLE_EQ(own->lon, Deg(8.0));
        EXPECT_DOUBLE_EQ(own->elev, 430.0);
        EXPECT_NE(own->flags & CWp::kRouteOwned, 0);
    }
    EXPECT_FALSE(route->IsOwnPoint(2));
    EXPECT_EQ(route->GetPoint(2), bravo);
    EXPECT_TRUE(routes.IsModified());
}

TEST_F(WpUsers, TheTargetAndItsHistoryForgetTheirSource) {
    waypoints.Target().SetFrom(*alpha, false);
    ASSERT_EQ(waypoints.Target().source, alpha);
    // The history entry and the live target are checked separately below, since forgetting the
    // source in one does not clear it in the other.
    history.Add(waypoints.Target());
    CTargetData other;
    other.SetFrom(*bravo, false);
    history.Add(other);

    DeleteAndReuse(alpha);

    EXPECT_EQ(waypoints.Target().source, nullptr);
    EXPECT_EQ(waypoints.Target().name, L"Alpha");
    EXPECT_DOUBLE_EQ(waypoints.Target().lat, Deg(47.0));
    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_EQ(history.GetEntry(0)->source, nullptr);
    EXPECT_EQ(history.GetEntry(0)->name, L"Alpha");
    EXPECT_EQ(history.GetEntry(1)->source, bravo) << "the waypoint that stays is still named";
}

TEST_F(WpUsers, AWaypointNobodyUsesChangesNothing) {
    task.AddPoint(false)->SetFromWaypoint(*bravo, true);
    CRte* route = routes.AddNew();
    route->SetCount(2);
    route->SetWaypoint(1, bravo);
    routes.SetModified(false);

    // Called without removing the waypoint, so the unchanged flag and links show the effect of the
    // release alone.
    ReleaseWaypointUsers(*alpha);

    EXPECT_EQ(task.GetPoint(0)->waypoint, bravo);
    EXPECT_EQ(route->GetPoint(1), bravo);
    EXPECT_FALSE(routes.IsModified());
}

// Uses no fixture, so no containers or tasks are set up here. It covers a single waypoint, an
// empty span and a span whose one entry is null.
TEST(WpUsersWithoutGlobals, NothingToReleaseIsNoFault) {
    CWp lonely;
    ReleaseWaypointUsers(lonely);
    ReleaseWaypointUsers(std::span<const CWp* const>());
    const CWp* none[] = {nullptr};
    ReleaseWaypointUsers(std::span<const CWp* const>(none));
}

} // namespace
