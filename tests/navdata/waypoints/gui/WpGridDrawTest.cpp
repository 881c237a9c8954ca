#include "navdata/waypoints/WpContainer.h"

#include "core/geo/MapProjection.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace navtest;

constexpr Color kWhite = 0x00FFFFFF;
const GeoPoint kCentre{Deg(47.5), Deg(8.5)};

// A 240 x 240 map at 100 m a pixel over 400 waypoints spread three times as wide as the map,
// every style labelled with two lines in reachability boxes, the navigation values a mix of
// equal, unknown, reachable and unreachable ones.
class WpGridDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(projection.Setup(kCentre.lat, kCentre.lon, 24000.0, 240, 120, 120, 0.0));
        box = GeoRect{Deg(47.6), Deg(47.4), Deg(8.35), Deg(8.65)};
        profile = &settings->GetProfile(0);
        for (LabelStyleValue& style : profile->waypointSettings) {
            style.zoom = 200000.0;
            style.label1 = CWp::kColumnName;
            style.label2 = CWp::kColumnGlideRatio;
            style.col1 = true;
            style.col2 = true;
        }
        std::mt19937 random(5);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        container.AllocSlots(450);
        for (int i = 0; i < 400; ++i) {
            const double lat = 47.5 + (unit(random) - 0.5) * 0.6;
            const double lon = 8.5 + (unit(random) - 0.5) * 0.9;
            CWp* wp = AddWaypoint(container, L"W" + std::to_wstring(i), lat, lon, 400.0,
                                  1 + i % (kWpStyleCount - 1));
            const double r = unit(random);
            const double dist = r < 0.1   ? UnknownValue
                                : r < 0.4 ? 1000.0 * std::floor(unit(random) * 10.0)
                                          : 40000.0 * unit(random);
            const double arrival = 600.0 * unit(random) - 300.0;
            wp->SetNav(WpNavValues{dist, 0.0, 0.0, 300.0, arrival, arrival + 100.0});
        }
        container.SelectVisible(box, profile, 20000.0, 0.0);
    }

    static std::unique_ptr<plat::Surface> Blank() {
        auto surface = std::make_unique<plat::Surface>();
        surface->Create(240, 240, plat::Surface::Format::Rgb32);
        plat::DC dc(*surface);
        dc.FillRect(ScreenRect{0, 0, 240, 240}, kWhite);
        return surface;
    }
    // The symbols drawn by calls that go on while the index is not negative; the calls made.
    int DrawSymbols(const CWpContainer& from, plat::Surface& surface) {
        plat::DC dc(surface);
        int calls = 0;
        for (int index = from.GetCount() - 1; index >= 0; ++calls) {
            from.DrawWaypoints(dc, box, projection, index);
        }
        return calls;
    }
    int DrawLabels(const CWpContainer& from, plat::Surface& surface,
                   const std::vector<int>* order) {
        plat::DC dc(surface);
        int calls = 0;
        const int last = order != nullptr ? static_cast<int>(order->size()) : from.GetCount();
        for (int index = last - 1; index >= 0; ++calls) {
            from.DrawLabels(dc, box, projection, *profile, index, order);
        }
        return calls;
    }

    // A stopped clock: a full draw is never cut short.
    test::FakeClock clock;
    ScopedSettings settings;
    ScriptedUser user;
    CWpContainer container;
    CMapProjection projection;
    GeoRect box;
    CMapProfile* profile = nullptr;
};

// The labels drawn through the order of the waypoints in view are those drawn through the
// order of the whole list, in the same places and the same order (where they overlap, the
// later one covers the earlier one).
TEST_F(WpGridDraw, LabelsInViewAsThroughTheWholeOrder) {
    std::vector<int> whole;
    container.SortByDistance(whole);
    std::vector<int> inView;
    container.SortByDistance(box, inView);
    EXPECT_EQ(static_cast<int>(inView.size()), container.GetVisibleCount());
    EXPECT_GT(inView.size(), 20u);
    EXPECT_LT(inView.size(), 200u);

    const auto throughWhole = Blank();
    const auto throughView = Blank();
    DrawLabels(container, *throughWhole, &whole);
    DrawLabels(container, *throughView, &inView);
    test::WriteSnapshot(throughView->Image(), "WpGridDraw_LabelsInView");
    EXPECT_TRUE(throughWhole->Image() == throughView->Image());
}

// A list holding only the waypoints in view, in the same order, draws the same symbols and
// labels: those outside play no part.
TEST_F(WpGridDraw, WaypointsOutsideTheViewPlayNoPart) {
    CWpContainer onlyInView;
    onlyInView.AllocSlots(container.GetCount());
    std::vector<int> inside;
    container.IndexesInBox(box, inside);
    for (const int i : inside) {
        CWp* wp = onlyInView.AddNew();
        ASSERT_NE(wp, nullptr);
        wp->CopyFrom(*container.At(i));
        wp->SetNav(container.At(i)->GetNav());
    }
    onlyInView.SelectVisible(box, profile, 20000.0, 0.0);
    ASSERT_EQ(onlyInView.GetVisibleCount(), container.GetVisibleCount());

    const auto all = Blank();
    const auto some = Blank();
    DrawSymbols(container, *all);
    DrawSymbols(onlyInView, *some);
    EXPECT_TRUE(all->Image() == some->Image());
    DrawLabels(container, *all, nullptr);
    DrawLabels(onlyInView, *some, nullptr);
    test::WriteSnapshot(all->Image(), "WpGridDraw_ListOrder");
    EXPECT_TRUE(all->Image() == some->Image());
}

// Drawing cut into many slices ends as one drawing does: each call goes on where the last one
// stopped, and a stretch of waypoints outside the view costs one step.
TEST_F(WpGridDraw, SlicedDrawingEndsAsOneDrawing) {
    const auto whole = Blank();
    EXPECT_EQ(DrawSymbols(container, *whole), 1);
    EXPECT_EQ(DrawLabels(container, *whole, nullptr), 1);

    const auto sliced = Blank();
    {
        test::SteppingClock oneStepPerCall(30,
                                           5000); // 30 ms at the first look, 60 ms at the second
        const int symbolCalls = DrawSymbols(container, *sliced);
        const int labelCalls = DrawLabels(container, *sliced, nullptr);
        EXPECT_GT(symbolCalls, container.GetVisibleCount());
        EXPECT_LE(symbolCalls, 2 * container.GetVisibleCount() + 1);
        EXPECT_EQ(labelCalls, symbolCalls);
    }
    EXPECT_TRUE(whole->Image() == sliced->Image());
}

} // namespace
