#include "../AirspaceSamples.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "support/SteppingClock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace test::zmb;

constexpr int kWidth = 400;
constexpr int kHeight = 240;
constexpr Color kBackground = Rgb(0x80, 0xFF, 0xFF);
constexpr Color kRed = Rgb(0xFF, 0x00, 0x00);
constexpr Color kGreen = Rgb(0x00, 0xC0, 0x00);
constexpr Color kBlue = Rgb(0x00, 0x00, 0xFF);
constexpr Color kMagenta = Rgb(0xFF, 0x00, 0xFF);
constexpr Color kYellow = Rgb(0xFF, 0xFF, 0x00);
constexpr Color kWarn = Rgb(0xFF, 0x48, 0x00); // the settings' pen of marked airspace

class AirspaceDraw : public ::testing::Test {
protected:
    void SetUp() override {
        OpenOk(store, WriteSamples(dir));
        CMapProfile& p = profile();
        for (ZoomFillStyleSetting& style : p.airspaceSettings) {
            style.zoom = 1e9;
            style.fillStyle = 0;
        }
        // Drawing styles: the type decides first, then the class.
        setStyle(6, kRed, 1);     // CTR (the square, class D): masked fill
        setStyle(2, kGreen, 2);   // class C (the open square): plain fill, if it were closed
        setStyle(4, kBlue, 2);    // class E (the notch, a TMA): plain fill
        setStyle(7, kMagenta, 0); // (R) (the spike): outline only
        setStyle(10, kYellow, 2); // Glider (the moved square): plain fill
        p.airspaceLabelZoom = 1e9;
        p.hideOffAirspace = false;

        ASSERT_TRUE(surface.Create(kWidth, kHeight, plat::Surface::Format::Rgb32));
        ASSERT_GT(projection.SetupToFit(ScreenRect{0, 0, kWidth, kHeight}, Lat(-300), Lat(4300),
                                        Lon(-300), Lon(8300), 1.0, 0.0),
                  0.0);
        area = GeoRect{Lat(4300), Lat(-300), Lon(-300), Lon(8300)};
    }

    CMapProfile& profile() { return settings.GetProfile(0); }
    void setStyle(int index, Color color, int fillStyle) {
        ZoomFillStyleSetting& style = profile().airspaceSettings[static_cast<std::size_t>(index)];
        style.fill = CFillDesc(color, 1);
        style.fillStyle = fillStyle;
    }
    // The pixel of a position in units from a sample's origin.
    Color PixelAt(plat::DC& dc, int sample, int x, int y) const {
        int sx = 0;
        int sy = 0;
        projection.ToScreen(Lon(kSampleOrigin[sample][0] + x), Lat(kSampleOrigin[sample][1] + y),
                            sx, sy);
        return dc.GetPixel(sx, sy);
    }
    // Draws a whole pass onto a fresh background.
    void DrawAll(plat::DC& dc, double mapScale = 10000.0) {
        dc.FillRect(ScreenRect{0, 0, kWidth, kHeight}, kBackground);
        dc.SetBkMode(plat::BkMode::Transparent);
        store.BeginDraw(&dc, &profile(), mapScale);
        int cursor = store.GetCount() - 1;
        while (cursor >= 0) {
            store.DrawTimed(&dc, area, projection, cursor, points);
        }
    }

    test::TempDir dir;
    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
    CAirspaceContainer store;
    plat::Surface surface;
    CMapProjection projection;
    GeoRect area;
    std::vector<ScreenPoint> points;
};

TEST_F(AirspaceDraw, FillsOnlyClosedOutlinesInTheirStyle) {
    plat::DC dc(surface);
    DrawAll(dc);
    // Masked fill: the background through the light grey mask, merged with the style's colour.
    EXPECT_EQ(PixelAt(dc, kSquare, 500, 500), (kBackground & Rgb(0xC0, 0xC0, 0xC0)) | kRed);
    EXPECT_EQ(PixelAt(dc, kNotch, 1000, 200), kBlue);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kYellow);
    // The open outline is not filled, though its style fills; its sides are drawn.
    EXPECT_EQ(PixelAt(dc, kOpen, 500, 500), kBackground);
    EXPECT_EQ(PixelAt(dc, kOpen, 500, 0), kGreen);
    EXPECT_EQ(PixelAt(dc, kOpen, 1000, 500), kGreen);
    // Fill style 0: outline only.
    EXPECT_EQ(PixelAt(dc, kSpike, 1500, 800), kBackground);
    EXPECT_EQ(PixelAt(dc, kSpike, 2000, 500), kMagenta);
    // Nothing outside the airspaces.
    EXPECT_EQ(PixelAt(dc, kSquare, 2000, 2000), kBackground);
    EXPECT_EQ(dc.GetDrawMode(), plat::DrawMode::Copy);

    // The marked square is drawn over in the warning pen.
    store.MarkRecord(store.GetRecord(kSquare), 100);
    store.MarkRecord(store.GetRecord(kMoved), 100);
    EXPECT_EQ(store.DrawMarked(&dc, area, projection, points), store.GetRecord(kSquare));
    EXPECT_EQ(PixelAt(dc, kSquare, 500, 0), kWarn);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 500), kWarn);
    EXPECT_EQ(PixelAt(dc, kSquare, 500, 500), (kBackground & Rgb(0xC0, 0xC0, 0xC0)) | kRed);
    EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "AirspaceDraw"));

    // Marked records outside the area are not drawn.
    const GeoRect elsewhere{Lat(9000), Lat(8000), Lon(9000), Lon(10000)};
    EXPECT_EQ(store.DrawMarked(&dc, elsewhere, projection, points), nullptr);
}

TEST_F(AirspaceDraw, LabelsFollowTheLabelZoom) {
    plat::DC dc(surface);
    // The spike's label sits at the centre of its box, where no fill is drawn.
    int x = 0;
    int y = 0;
    projection.ToScreen(Lon(kSampleOrigin[kSpike][0] + 1000), Lat(kSampleOrigin[kSpike][1] + 500),
                        x, y);
    const auto textPixels = [&] {
        int count = 0;
        for (int py = y; py < y + 20 && py < kHeight; ++py) {
            for (int px = x; px < x + 40 && px < kWidth; ++px) {
                count +=
                    dc.GetPixel(px, py) == profile().fonts[CMapProfile::kFontAirspace].GetColor()
                        ? 1
                        : 0;
            }
        }
        return count;
    };
    DrawAll(dc, 10000.0);
    EXPECT_GT(textPixels(), 0);
    profile().airspaceLabelZoom = 5000.0; // below the map scale
    DrawAll(dc, 10000.0);
    EXPECT_EQ(textPixels(), 0);
}

TEST_F(AirspaceDraw, ZoomAndDeactivationDecideVisibility) {
    plat::DC dc(surface);
    profile().airspaceSettings[10].zoom = 5000.0; // the glider sector, class-less
    DrawAll(dc, 10000.0);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kBackground);
    DrawAll(dc, 4000.0);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kYellow);

    // With HideOffAirspace a record deactivated for an hour is still drawn; one deactivated
    // for today is not.
    profile().hideOffAirspace = true;
    store.SetDeactivation(store.GetRecord(kMoved), 3600, 45123.5);
    DrawAll(dc, 4000.0);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kYellow);
    store.SetDeactivation(store.GetRecord(kMoved), kDeactivatedToday, 45123.5);
    DrawAll(dc, 4000.0);
    EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kBackground);
}

TEST_F(AirspaceDraw, TimedDrawingResumesAtTheCursor) {
    plat::DC dc(surface);
    dc.FillRect(ScreenRect{0, 0, kWidth, kHeight}, kBackground);
    dc.SetBkMode(plat::BkMode::Transparent); // the labels leave the fills seen
    store.BeginDraw(&dc, &profile(), 10000.0);
    int cursor = store.GetCount() - 1;
    {
        // 200 ms per reading of the clock: two records fit in the 549 ms of a call.
        test::SteppingClock ticks(200, 200);
        store.DrawTimed(&dc, area, projection, cursor, points);
        EXPECT_EQ(cursor, kSampleCount - 3);
        // Drawn from the last record down: the moved square is there, the square not yet.
        EXPECT_EQ(PixelAt(dc, kMoved, 750, 750), kYellow);
        EXPECT_EQ(PixelAt(dc, kSquare, 500, 500), kBackground);
        store.DrawTimed(&dc, area, projection, cursor, points);
        EXPECT_EQ(cursor, kSampleCount - 5);
        store.DrawTimed(&dc, area, projection, cursor, points);
        EXPECT_EQ(cursor, -1);
    }
    EXPECT_EQ(PixelAt(dc, kSquare, 500, 500), (kBackground & Rgb(0xC0, 0xC0, 0xC0)) | kRed);

    // A cursor left from a larger file starts at the last record. The clock stands still, so
    // that one call draws them all however busy the machine.
    test::FakeClock still;
    cursor = 1000;
    store.DrawTimed(&dc, area, projection, cursor, points);
    EXPECT_EQ(cursor, -1);
}

TEST_F(AirspaceDraw, NothingToDrawEndsThePass) {
    plat::DC dc(surface);
    int cursor = 3;
    store.BeginDraw(&dc, nullptr, 10000.0); // no profile
    store.DrawTimed(&dc, area, projection, cursor, points);
    EXPECT_EQ(cursor, -1);

    cursor = 3;
    store.BeginDraw(&dc, &profile(), 10000.0);
    store.Close(); // ends the pass
    store.DrawTimed(&dc, area, projection, cursor, points);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(store.DrawMarked(&dc, area, projection, points), nullptr);

    // An empty file opens and draws nothing.
    const auto empty = dir / "empty.zmb";
    test::WriteFileBytes(empty, "");
    OpenOk(store, empty);
    cursor = 0;
    store.BeginDraw(&dc, &profile(), 10000.0);
    store.DrawTimed(&dc, area, projection, cursor, points);
    EXPECT_EQ(cursor, -1);
}

TEST_F(AirspaceDraw, BeginDrawSelectsTheBlackBrush) {
    plat::DC dc(surface);
    dc.SelectBrush(plat::Brush::Solid(kRed));
    store.BeginDraw(&dc, &profile(), 10000.0);
    EXPECT_EQ(dc.GetBrush(), plat::Brush::Solid(0));
}

} // namespace
