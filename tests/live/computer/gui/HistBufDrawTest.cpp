#include "live/computer/HistBuf.h"

#include "../ComputerTestSupport.h"
#include "config/glide/GliderPolar.h"
#include "core/geo/MapProjection.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/PixelCount.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

namespace {

using test::At;
using test::kDeg;

constexpr Color kWhite = 0x00FFFFFF;
constexpr std::uint16_t kMark = 0x0800;
const GeoPoint kOrigin{47.0 * kDeg, 8.0 * kDeg};

// A 2 km leg east, a 2 km leg north (100 m a sample, one a second), a climb at the corner.
class HistBufDraw : public ::testing::Test {
protected:
    void SetUp() override {
        hist.Allocate(100);
        for (int i = 0; i <= 40; ++i) {
            test::Fix state;
            const double east = 100.0 * std::min(i, 20);
            const double north = 100.0 * std::max(i - 20, 0);
            state.SetPosition(test::Offset(kOrigin, east, north));
            state.time = At(i);
            state.flags = kPlaneFlying;
            state.baroAltitude = 1000.0;
            state.vario[0] = i == 20 ? 3.0 : -1.0; // climbing at the corner only
            hist.AddSample(state, false);
        }
        // 4 km across 240 pixels, the middle of the track in the middle of the screen.
        const GeoPoint middle = test::Offset(kOrigin, 1000.0, 1000.0);
        ASSERT_TRUE(projection.Setup(middle.lat, middle.lon, 4000.0, 240, 120, 160, 0.0));
        surface.Create(240, 320, plat::Surface::Format::Rgb32);
        dc = std::make_unique<plat::DC>(surface);
        dc->FillRect(ScreenRect{0, 0, 240, 320}, kWhite);
    }

    ScreenPoint Screen(double east, double north) const {
        HistSample s;
        const GeoPoint p = test::Offset(kOrigin, east, north);
        s.latitude = static_cast<float>(p.lat);
        s.longitude = static_cast<float>(p.lon);
        ScreenPoint out;
        projection.ToScreen(s.longitude, s.latitude, out.x, out.y);
        return out;
    }
    Color PixelAt(ScreenPoint p) const { return dc->GetPixel(p.x, p.y); }
    int Count(Color c) const { return test::CountPixels(*dc, 240, 320, c); }
    Color Track() { return settings->GetProfile(0).fltColor.GetPenColor(); }
    Color Climb() { return WorkingPolar::ClimbColor(3.0, settings->flightProps.mc); }

    test::LiveSettings settings;
    CHistBuf hist;
    CMapProjection projection;
    plat::Surface surface;
    std::unique_ptr<plat::DC> dc;
    HistTrackBuffer buffer;
};

TEST_F(HistBufDraw, TrackWithClimbMarker) {
    CMapProfile& profile = settings->GetProfile(0);
    ASSERT_TRUE(profile.fltVario);
    hist.DrawTrack(*dc, projection, profile, kMark, buffer, UnknownValue, UnknownValue, false);
    test::WriteSnapshot(surface.Image(), "HistBufDraw_Track");

    EXPECT_NE(Track(), kWhite);
    EXPECT_EQ(PixelAt(Screen(500, 0)), Track()); // the east leg
    EXPECT_EQ(PixelAt(Screen(1500, 0)), Track());
    EXPECT_EQ(PixelAt(Screen(2000, 700)), Track()); // the north leg
    EXPECT_EQ(PixelAt(Screen(1000, 1000)), kWhite); // inside the corner
    const ScreenPoint corner = Screen(2000, 0);     // the climb: a square in its colour
    EXPECT_EQ(PixelAt(corner), Climb());
    EXPECT_EQ(PixelAt(ScreenPoint{corner.x + 1, corner.y - 1}), Climb());
    EXPECT_EQ(PixelAt(ScreenPoint{corner.x + 5, corner.y - 5}), kWhite);
    // Only the ends and the corner are drawn through: 3 points.
    EXPECT_EQ(buffer.points.size(), 3u);
    // The marks were set in the caller's copy, never in the history.
    HistSample s;
    ASSERT_TRUE(hist.GetSample(20, s));
    EXPECT_EQ(s.flags & kMark, 0);
}

TEST_F(HistBufDraw, FromATimeAndWithTheFillSelected) {
    CMapProfile& profile = settings->GetProfile(0);
    profile.fltVario = false;
    hist.DrawTrack(*dc, projection, profile, kMark, buffer, At(25.5), UnknownValue, true);
    test::WriteSnapshot(surface.Image(), "HistBufDraw_FromTime");
    // The trail reaches back to the sample at the from time (25 s, 500 m up the north leg),
    // though the simplification keeps nothing between it and the end of the leg.
    EXPECT_EQ(PixelAt(Screen(2000, 600)), Track());
    EXPECT_EQ(PixelAt(Screen(2000, 1500)), Track());
    EXPECT_EQ(PixelAt(Screen(2000, 300)), kWhite); // before the from time
    EXPECT_EQ(PixelAt(Screen(500, 0)), kWhite);
    EXPECT_NE(PixelAt(Screen(2000, 0)), Climb()); // no climb marks
    EXPECT_EQ(dc->GetPen().color, settings->drawFills[0].GetPenColor());
    EXPECT_EQ(dc->GetBrush().color, settings->drawFills[0].GetBrushColor());
}

TEST_F(HistBufDraw, ToATime) {
    CMapProfile& profile = settings->GetProfile(0);
    hist.DrawTrack(*dc, projection, profile, kMark, buffer, UnknownValue, At(10), false);
    EXPECT_EQ(PixelAt(Screen(500, 0)), Track());
    EXPECT_EQ(PixelAt(Screen(1500, 0)), kWhite);
    EXPECT_EQ(PixelAt(Screen(2000, 700)), kWhite);
}

TEST_F(HistBufDraw, NothingToDraw) {
    CMapProfile& profile = settings->GetProfile(0);
    hist.DrawTrack(*dc, projection, profile, 0, buffer, UnknownValue, UnknownValue, false);
    hist.DrawTrack(*dc, projection, profile, kMark, buffer, At(100), UnknownValue, false);
    hist.DrawTrack(*dc, projection, profile, kMark, buffer, At(30), At(10), false);
    CHistBuf empty;
    empty.DrawTrack(*dc, projection, profile, kMark, buffer, UnknownValue, UnknownValue, true);
    CHistBuf one;
    one.Allocate(5);
    test::Fix state;
    state.SetPosition(kOrigin);
    state.time = At(0);
    one.AddSample(state, false);
    one.DrawTrack(*dc, projection, profile, kMark, buffer, UnknownValue, UnknownValue, true);
    EXPECT_EQ(Count(kWhite), 240 * 320);
}

} // namespace
