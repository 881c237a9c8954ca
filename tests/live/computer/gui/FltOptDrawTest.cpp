#include "live/computer/FltOpt.h"

#include "../ComputerTestSupport.h"
#include "core/geo/MapProjection.h"
#include "live/computer/HistBuf.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/PixelCount.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using test::At;
using test::kDeg;

constexpr Color kWhite = 0x00FFFFFF;
const GeoPoint kOrigin{47.0 * kDeg, 8.0 * kDeg};

// A zigzag of three 1.7 km legs east (north-east, south-east, north-east), 57 m a sample.
class FltOptDraw : public ::testing::Test {
protected:
    void SetUp() override {
        hist.Allocate(1000);
        for (int i = 0; i <= 90; ++i) {
            const int leg = i / 30;
            const int along = i % 30;
            const double north = (leg % 2 == 0 ? along : 30 - along) * 40.0;
            test::Fix state;
            state.SetPosition(test::Offset(kOrigin, i * 40.0, north));
            state.time = At(i);
            state.flags = kPlaneFlying | kPlaneFlightStarted;
            hist.AddSample(state, false);
            opt.Update(hist, false);
        }
        // 4 km across 240 pixels, the middle of the zigzag in the middle of the screen.
        const GeoPoint middle = test::Offset(kOrigin, 1800.0, 600.0);
        ASSERT_TRUE(projection.Setup(middle.lat, middle.lon, 4000.0, 240, 120, 160, 0.0));
        surface.Create(240, 320, plat::Surface::Format::Rgb32);
        dc = std::make_unique<plat::DC>(surface);
        dc->FillRect(ScreenRect{0, 0, 240, 320}, kWhite);
    }

    ScreenPoint Screen(int sample) const {
        HistSample s;
        EXPECT_TRUE(hist.GetSample(sample, s));
        ScreenPoint out;
        projection.ToScreen(s.longitude, s.latitude, out.x, out.y);
        return out;
    }
    int Count(Color c) const { return test::CountPixels(*dc, 240, 320, c); }

    test::LiveSettings settings;
    CHistBuf hist;
    CFltOpt opt;
    CMapProjection projection;
    plat::Surface surface;
    std::unique_ptr<plat::DC> dc;
};

TEST_F(FltOptDraw, TheRouteOfOptLegsInTheOptColor) {
    const CMapProfile& profile = settings->GetProfile(0);
    const Color color = profile.optColor.GetPenColor();
    settings->system.optLegs = 2; // three legs: the zigzag's corners
    opt.Draw(*dc, projection, profile);
    test::WriteSnapshot(surface.Image(), "FltOptDraw_ThreeLegs");
    // Along each leg, halfway between its corners.
    for (const auto& [a, b] : {std::pair{0, 30}, std::pair{30, 60}, std::pair{60, 90}}) {
        const ScreenPoint p = Screen(a);
        const ScreenPoint q = Screen(b);
        EXPECT_EQ(dc->GetPixel((p.x + q.x) / 2, (p.y + q.y) / 2), color) << a;
    }
    // Not beyond the route's end.
    const ScreenPoint end = Screen(90);
    EXPECT_EQ(dc->GetPixel(end.x + 10, end.y), kWhite);
    EXPECT_GT(Count(color), 100);
}

TEST_F(FltOptDraw, OneLegIsAStraightLine) {
    const CMapProfile& profile = settings->GetProfile(0);
    const Color color = profile.optColor.GetPenColor();
    settings->system.optLegs = 0;
    opt.Draw(*dc, projection, profile);
    const ScreenPoint p = Screen(0);
    const ScreenPoint q = Screen(90);
    EXPECT_EQ(dc->GetPixel((p.x + q.x) / 2, (p.y + q.y) / 2), color);
    // The corner at sample 30 is off that line.
    const ScreenPoint corner = Screen(30);
    EXPECT_EQ(dc->GetPixel(corner.x, corner.y), kWhite);
}

TEST_F(FltOptDraw, NothingWithoutARouteOrForALegCountOutsideTheRoutes) {
    const CMapProfile& profile = settings->GetProfile(0);
    for (int legs : {-1, 6}) {
        settings->system.optLegs = legs;
        opt.Draw(*dc, projection, profile);
    }
    CFltOpt empty(L"Empty");
    settings->system.optLegs = 5;
    empty.Draw(*dc, projection, profile);
    EXPECT_EQ(Count(kWhite), 240 * 320);
}

} // namespace
