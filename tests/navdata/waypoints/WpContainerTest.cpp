#include "navdata/waypoints/WpContainer.h"

#include "config/settings/Settings.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "support/FakeClock.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace navtest;

constexpr GlidePolar kPolar{30.0, 1.0, 25.0, 0.75};

std::wstring Names(const CWpContainer& container) {
    std::wstring names;
    for (int i = 0; i < container.GetCount(); ++i) {
        names += container.At(i)->name.View();
        names += L' ';
    }
    return names;
}

TEST(WpContainer, PoolSizeFromTheSettings) {
    ScriptedUser user;
    {
        CWpContainer container;
        EXPECT_EQ(container.GetName(), L"WpContainer");
        EXPECT_EQ(container.GetPoolSize(), CWpContainer::kDefaultSlots);
        EXPECT_EQ(container.Target().GetName(), L"TargetData");
    }
    ScopedSettings settings;
    EXPECT_EQ(settings->system.wpContainerSlots, 100);
    CWpContainer container(L"Device");
    EXPECT_EQ(container.GetPoolSize(), 100);
    settings->system.wpContainerSlots = 7;
    container.Reset();
    EXPECT_EQ(container.GetPoolSize(), 7);
    EXPECT_EQ(container.GetCount(), 0);
    EXPECT_FALSE(container.IsModified());
    EXPECT_TRUE(user.errors.empty());
}

// A full pool says so and gives nothing; a removed record is the next one handed out.
TEST(WpContainer, FullPoolAndReuse) {
    ScriptedUser user;
    CWpContainer container;
    container.AllocSlots(3);
    CWp* a = AddWaypoint(container, L"A", 47.0, 8.0);
    CWp* b = AddWaypoint(container, L"B", 47.1, 8.0);
    CWp* c = AddWaypoint(container, L"C", 47.2, 8.0);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
    EXPECT_TRUE(container.IsModified());
    EXPECT_EQ(a->flags, 0); // RouteOwned cleared by the pool
    EXPECT_FALSE(container.HasFreeSlot());

    EXPECT_EQ(container.AddNew(), nullptr);
    ASSERT_EQ(user.errors.size(), 1U);
    EXPECT_EQ(user.errors[0], L"Cannot add new waypoint. Please restart!");

    container.SetModified(false);
    container.RemoveAt(1);
    EXPECT_TRUE(container.IsModified());
    EXPECT_EQ(Names(container), L"A C ");
    EXPECT_EQ(b->flags & CWp::kFreeSlot, CWp::kFreeSlot);
    EXPECT_TRUE(b->name.IsSharedEmpty());

    CWp* again = container.AddNew();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->flags & CWp::kFreeSlot, 0);
    EXPECT_EQ(container.IndexOf(again), 2);
    EXPECT_EQ(container.AddNew(), nullptr);
    EXPECT_EQ(user.errors.size(), 2U);
    // The records never moved.
    EXPECT_EQ(container.At(0), a);
    EXPECT_EQ(container.At(1), c);
}

// A removed record of the string block loses its texts (the block stays the container's).
TEST(WpContainer, RemovingARecordOfTheStringBlock) {
    ScriptedUser user;
    CWpContainer container;
    static const wchar_t block[] = L"Shared";
    CWp* wp = container.AddNew();
    wp->flags |= CWp::kSharedStrings;
    wp->name.Share(block);
    container.RemoveAt(5);  // outside: ignored
    container.RemoveAt(-1); // likewise
    EXPECT_EQ(container.GetCount(), 1);
    container.RemoveAt(0);
    EXPECT_EQ(container.GetCount(), 0);
    EXPECT_TRUE(wp->name.IsSharedEmpty());
    EXPECT_EQ(wp->flags, CWp::kFreeSlot);
}

TEST(WpContainer, NoPoolNoWaypoints) {
    ScriptedUser user;
    CWpContainer container;
    AddWaypoint(container, L"A", 47.0, 8.0);
    container.FreeSlots();
    EXPECT_EQ(container.GetCount(), 0);
    EXPECT_EQ(container.GetPoolSize(), 0);
    EXPECT_FALSE(container.HasFreeSlot());
    EXPECT_EQ(container.AddNew(), nullptr);
    EXPECT_EQ(user.errors.size(), 1U);
    container.AllocSlots(-4);
    EXPECT_EQ(container.AddNew(), nullptr);

    // FreeAll and Reset give the empty container again.
    container.FreeAll();
    container.Reset();
    EXPECT_EQ(container.GetPoolSize(), CWpContainer::kDefaultSlots);
    EXPECT_NE(container.AddNew(), nullptr);
}

// The list's own ways to shrink free the records too; growing it is refused.
TEST(WpContainer, ListOperationsKeepThePool) {
    ScriptedUser user;
    CWpContainer container;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) {
        AddWaypoint(container, name, 47.0, 8.0);
    }
    CWp* d = container.At(3);
    container.SetSize(10);
    EXPECT_EQ(container.GetCount(), 4);
    container.SetSize(3);
    EXPECT_EQ(Names(container), L"A B C ");
    EXPECT_EQ(d->flags & CWp::kFreeSlot, CWp::kFreeSlot);
    CWp* b = container.At(1);
    EXPECT_TRUE(container.Remove(b));
    EXPECT_EQ(Names(container), L"A C ");
    container.RemoveAll();
    EXPECT_EQ(container.GetCount(), 0);
    EXPECT_EQ(container.GetPoolSize(), CWpContainer::kDefaultSlots);
}

TEST(WpContainer, FindByNameAndWrapIndex) {
    ScriptedUser user;
    CWpContainer container;
    EXPECT_EQ(container.WrapIndex(3, 1), 0);
    EXPECT_EQ(container.FindByName(L"x"), nullptr);
    for (const wchar_t* name : {L"Dahn", L"Öhringen", L"Hahnweide"}) {
        AddWaypoint(container, name, 47.0, 8.0);
    }
    EXPECT_EQ(container.FindByName(L"HAHNWEIDE"), container.At(2));
    EXPECT_EQ(container.FindByName(L"öHRINGEN"), container.At(1));
    EXPECT_EQ(container.FindByName(L"Hahn"), nullptr);
    const struct {
        int index, step, result;
    } cases[] = {{0, 1, 1}, {2, 1, 0}, {0, -1, 2}, {1, -1, 0}, {2, 4, 0}, {0, -4, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(container.WrapIndex(c.index, c.step), c.result) << c.index << " " << c.step;
    }
}

TEST(WpContainer, SortByName) {
    ScriptedUser user;
    CWpContainer container;
    for (const wchar_t* name : {L"dahn", L"Aalen", L"Zell", L"BALTRUM", L"ahlen"}) {
        AddWaypoint(container, name, 47.0, 8.0);
    }
    container.SortByName();
    EXPECT_EQ(Names(container), L"Aalen ahlen BALTRUM dahn Zell ");
}

// Sorted by distance, the order is walked from its last entry down: the nearest first, those
// of unknown distance last. Equal distances are ordered too (a strict order, whatever the
// values).
TEST(WpContainer, SortByDistance) {
    ScriptedUser user;
    CWpContainer container;
    container.AllocSlots(8);
    std::vector<int> order;
    container.SortByDistance(order);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    const double dists[] = {300.0, UnknownValue, 100.0, 100.0, 200.0, UnknownValue};
    for (const double dist : dists) {
        CWp* wp = container.AddNew();
        WpNavValues nav;
        nav.dist = dist;
        wp->SetNav(nav);
    }
    container.SortByDistance(order);
    EXPECT_EQ(order, (std::vector<int>{1, 5, 0, 4, 2, 3, 6, 7}));

    // After a removal the order's stale index moves behind the sorted part.
    container.RemoveAt(4);
    container.SortByDistance(order);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 5),
              (std::vector<int>{1, 4, 0, 2, 3}));
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// Many equal and unknown distances: the sort stays within the array and orders them all.
TEST(WpContainer, SortByDistanceOfManyEqualValues) {
    ScriptedUser user;
    CWpContainer container;
    container.AllocSlots(500);
    for (int i = 0; i < 500; ++i) {
        WpNavValues nav;
        nav.dist = i % 3 == 0 ? UnknownValue : static_cast<double>(i % 4) + 1e-7 * (i % 2);
        container.AddNew()->SetNav(nav);
    }
    std::vector<int> order;
    container.SortByDistance(order);
    for (std::size_t k = 1; k < order.size(); ++k) {
        const double before = container.At(order[k - 1])->GetNav().dist;
        const double after = container.At(order[k])->GetNav().dist;
        if (!IsUnknown(before)) {
            ASSERT_FALSE(IsUnknown(after));
            ASSERT_GE(before, after);
        }
    }
}

TEST(WpContainer, FindNearest) {
    ScriptedUser user;
    CWpContainer container;
    EXPECT_EQ(container.FindNearest(Deg(8.0), Deg(47.0), 1e6, false), -1);
    AddWaypoint(container, L"Far airfield", 47.10, 8.0, 400.0, kWpStyleGrassAirfield);
    AddWaypoint(container, L"Outlanding", 47.01, 8.0, 400.0, kWpStyleOutlanding);
    AddWaypoint(container, L"Twin", 47.01, 8.0, 400.0, kWpStyleSolidAirfield);
    AddWaypoint(container, L"Unknown", 47.0, 8.0);
    container.At(3)->lat = UnknownValue;
    const double lon = Deg(8.0);
    const double lat = Deg(47.0);
    EXPECT_EQ(container.FindNearest(lon, lat, 0.0, false), -1);
    EXPECT_EQ(container.FindNearest(lon, lat, 2000.0, false), 1); // the first of two at 1.1 km
    EXPECT_EQ(container.FindNearest(lon, lat, 2000.0, true), 2);
    EXPECT_EQ(container.FindNearest(lon, lat, 1000.0, false), -1);
    EXPECT_EQ(container.FindNearest(lon, Deg(47.09), 20000.0, true), 0);
    EXPECT_EQ(container.FindNearest(UnknownValue, lat, 2000.0, false), -1);
}

TEST(WpContainer, BoxesAndVisibleWaypoints) {
    ScriptedUser user;
    CWpContainer container;
    AddWaypoint(container, L"Edge", 47.0, 8.0);
    AddWaypoint(container, L"Inside", 47.5, 8.5);
    const GeoRect box{Deg(48.0), Deg(47.0), Deg(8.0), Deg(9.0)};
    EXPECT_TRUE(container.AnyInBox(GeoRect{Deg(47.0), Deg(46.0), Deg(7.0), Deg(8.0)}));
    EXPECT_FALSE(container.AnyInBox(GeoRect{Deg(46.9), Deg(46.0), Deg(7.0), Deg(8.0)}));

    CMapProfile profile;
    profile.screenDist = 35000.0;
    EXPECT_EQ(container.GetLabelScale(), CWpContainer::kDefaultLabelScale);
    container.SelectVisible(box, &profile, 50000.0, 0.3);
    EXPECT_EQ(container.GetVisibleCount(), 1); // the edge is outside
    EXPECT_EQ(container.GetLabelScale(), 50000.0);
    EXPECT_EQ(container.GetMapRotation(), 0.3);
    EXPECT_EQ(container.GetProfile(), &profile);
    container.SelectVisible(box, &profile, -1.0, 0.0);
    EXPECT_EQ(container.GetLabelScale(), 35000.0);
    container.SelectVisible(box, nullptr, 1000.0, 0.0);
    EXPECT_EQ(container.GetProfile(), nullptr);
    EXPECT_EQ(container.GetLabelScale(), 35000.0);
}

// --- The sliced navigation update -----------------------------------------------------------

// Each call works through the waypoints from the last one down while its 549 ms last, and the
// next goes on where it stopped; after the first waypoint the next call starts at the last.
TEST(WpContainer, SlicedUpdateKeepsItsBudget) {
    ScriptedUser user;
    CWpContainer container;
    for (int i = 0; i < 12; ++i) {
        AddWaypoint(container, L"W" + std::to_wstring(i), 47.0 + i * 0.01, 8.0);
    }
    const TargetFix fix = FixAt(47.2, 8.1, 1500.0);
    const auto updated = [&] {
        std::vector<int> done;
        for (int i = 0; i < container.GetCount(); ++i) {
            if (!IsUnknown(container.At(i)->GetNav().dist)) {
                done.push_back(i);
            }
        }
        return done;
    };
    // 100 ms go by at each look at the clock: five waypoints fit in one call.
    test::SteppingClock clock(100, 5000);
    container.UpdateNavValuesSliced(fix, kPolar);
    EXPECT_EQ(updated(), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(container.GetNavIndex(), 6);
    container.UpdateNavValuesSliced(fix, kPolar);
    EXPECT_EQ(container.GetNavIndex(), 1);
    container.UpdateNavValuesSliced(fix, kPolar);
    EXPECT_EQ(updated().size(), 12U);
    EXPECT_EQ(container.GetNavIndex(), 11);

    const WpNavValues nav = container.At(0)->GetNav();
    EXPECT_GT(nav.dist, 20000.0);
    EXPECT_GT(nav.arrAlt, 0.0);
}

TEST(WpContainer, SlicedUpdateWithoutTimePassingDoesOneRound) {
    ScriptedUser user;
    test::FakeClock clock;
    CWpContainer container;
    container.UpdateNavValuesSliced(FixAt(47.0, 8.0));
    EXPECT_EQ(container.GetNavIndex(), -1); // empty

    for (int i = 0; i < 30; ++i) {
        AddWaypoint(container, L"W", 47.0 + i * 0.01, 8.0);
    }
    container.UpdateNavValuesSliced(FixAt(47.0, 8.0));
    EXPECT_EQ(container.GetNavIndex(), 29);
    for (int i = 0; i < container.GetCount(); ++i) {
        EXPECT_FALSE(IsUnknown(container.At(i)->GetNav().dist)) << i;
    }
    // Fewer waypoints than the index: it starts again at the last.
    container.SetSize(10);
    container.UpdateNavValuesSliced(FixAt(47.0, 8.0));
    EXPECT_EQ(container.GetNavIndex(), 9);
}

} // namespace
