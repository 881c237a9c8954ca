// Drawing through the index of the airspace boxes gives the picture of the full walk.

#include "../AirspaceScenes.h"
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/airspace/gui/AirspaceLabels.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/os/Clock.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include "platform/os/CodePage.h"
#include "support/SteppingClock.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace test::zmb;

class AirspaceIndexDraw : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        std::mt19937 random(2026);
        OpenList(store, dir, RandomScene(random, 1200), "scene.zmb");
        CMapProfile& p = settings.GetProfile(0);
        for (std::size_t i = 0; i < p.airspaceSettings.size(); ++i) {
            ZoomFillStyleSetting& style = p.airspaceSettings[i];
            style.zoom = i == 3 ? 1000.0 : 1e9; // class D only on close maps
            style.fillStyle = static_cast<std::int32_t>(i % 3);
            style.fill =
                CFillDesc(Rgb(static_cast<int>(40 * i % 256), static_cast<int>(90 * i % 256),
                              static_cast<int>(200 - 10 * i)),
                          1 + static_cast<int>(i % 2));
        }
        p.airspaceLabelZoom = 1e9;
        p.hideOffAirspace = true;
        const auto [width, height] = GetParam();
        ASSERT_TRUE(surface.Create(width, height, plat::Surface::Format::Rgb32));
        ASSERT_TRUE(reference.Create(width, height, plat::Surface::Format::Rgb32));
    }

    // A map of the scene: its middle at a scale of metres across, or the whole scene.
    void Frame(double metresAcross, int centreX, int centreY) {
        const auto [width, height] = GetParam();
        projection.Setup(Lat(centreY), Lon(centreX), metresAcross, width, width / 2, height / 2,
                         0.3);
        GeoBoundsOfScreenRect(ScreenRect{0, 0, width, height}, projection, area);
        mapScale = metresAcross;
    }

    void Render(plat::Surface& target, bool index) {
        store.UseBoxIndex(index);
        plat::DC dc(target);
        const auto [width, height] = GetParam();
        dc.FillRect(ScreenRect{0, 0, width, height}, Rgb(0xFF, 0xFF, 0xFF));
        dc.SetBkMode(plat::BkMode::Transparent);
        store.BeginDraw(&dc, &settings.GetProfile(0), mapScale);
        int cursor = store.GetCount() - 1;
        while (cursor >= 0) {
            store.DrawTimed(&dc, area, projection, cursor, points);
        }
        marked = store.DrawMarked(&dc, area, projection, points);
        store.UseBoxIndex(true);
    }

    test::TempDir dir;
    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
    CAirspaceContainer store;
    plat::Surface surface;
    plat::Surface reference;
    CMapProjection projection;
    GeoRect area;
    double mapScale = 0.0;
    std::vector<ScreenPoint> points;
    const AirspaceRecord* marked = nullptr;
};

TEST_P(AirspaceIndexDraw, MapsOfEveryScaleAreDrawnAsByTheFullWalk) {
    test::FakeClock clock;
    // Marks for the warning pen, a few airspaces deactivated for today (hidden).
    for (int i = 0; i < store.GetCount(); i += 17) {
        store.MarkRecord(store.GetRecord(i), 1000);
        store.SetDeactivation(store.GetRecord(i + 5), kDeactivatedToday, kSceneNow);
    }
    const struct {
        double across;
        int x;
        int y;
    } maps[] = {{300000.0, 0, 0},      {100000.0, 0, 0},  {20000.0, 3000, -2000},
                {5000.0, -8000, 9000}, {800.0, 100, 100}, {50000.0, 40000, 0}};
    int compared = 0;
    for (const auto& map : maps) {
        Frame(map.across, map.x, map.y);
        Render(surface, true);
        const AirspaceRecord* markedByIndex = marked;
        Render(reference, false);
        EXPECT_EQ(markedByIndex, marked) << map.across;
        EXPECT_TRUE(surface.Image() == reference.Image()) << map.across << " m across";
        ++compared;
        if (map.across == 100000.0) {
            const auto [width, height] = GetParam();
            EXPECT_TRUE(test::WriteSnapshot(surface.Image(), "AirspaceIndexDraw_" +
                                                                 std::to_string(width) + "x" +
                                                                 std::to_string(height)));
        }
    }
    EXPECT_EQ(compared, 6);
}

// A pass cut into many calls by its time budget draws the picture of one that is not.
TEST_P(AirspaceIndexDraw, APassCutIntoSlicesDrawsTheSamePicture) {
    Frame(60000.0, 2000, 2000);
    {
        test::FakeClock clock;
        Render(reference, false);
    }
    test::SteppingClock ticks(100, 100); // the budget ends after five records
    store.UseBoxIndex(true);
    plat::DC dc(surface);
    const auto [width, height] = GetParam();
    dc.FillRect(ScreenRect{0, 0, width, height}, Rgb(0xFF, 0xFF, 0xFF));
    dc.SetBkMode(plat::BkMode::Transparent);
    store.BeginDraw(&dc, &settings.GetProfile(0), mapScale);
    int cursor = store.GetCount() - 1;
    int calls = 0;
    while (cursor >= 0) {
        store.DrawTimed(&dc, area, projection, cursor, points);
        ++calls;
    }
    marked = store.DrawMarked(&dc, area, projection, points);
    EXPECT_GT(calls, 3);
    EXPECT_TRUE(surface.Image() == reference.Image());
}

// The names drawn from the cache of laid-out texts are the pixels of plain text output, in any
// font and colour, anywhere on the picture and partly off it; a font change is followed.
TEST(AirspaceLabels, DrawTheTextsOfPlainTextOutput) {
    const std::string names[] = {
        "CTR MUENCHEN", "ED-R 123 A", "TMZ \xC4HRENTAL", "g", "LONG NAME OF A GLIDER SECTOR 12",
        "AS 1"};
    const plat::FontDesc fonts[] = {
        {}, {L"", -11, 400}, {L"", 17, 700}, {L"", -8, 400, true}, {L"", 24, 400}};
    plat::Surface expected(240, 320, plat::Surface::Format::Rgb32);
    plat::Surface drawn(240, 320, plat::Surface::Format::Rgb32);
    CAirspaceLabels labels;
    std::mt19937 random(3);
    for (int round = 0; round < 2; ++round) { // the second round draws from the cache
        for (const plat::FontDesc& desc : fonts) {
            plat::DC a(expected);
            plat::DC b(drawn);
            for (plat::DC* dc : {&a, &b}) {
                dc->FillRect(ScreenRect{0, 0, 240, 320}, Rgb(0xE0, 0xF0, 0xFF));
                dc->SetBkMode(plat::BkMode::Transparent);
                dc->SelectFont(plat::Font(desc));
                dc->SelectPen(plat::Pen{plat::PenStyle::Solid, 2, Rgb(0x00, 0x80, 0x00)});
            }
            for (int i = 0; i < 40; ++i) {
                const int x = static_cast<int>(random() % 300) - 60;
                const int y = static_cast<int>(random() % 380) - 30;
                const Color color = Rgb(static_cast<std::uint8_t>(random()), 0x20, 0x40);
                const std::string& name = names[random() % std::size(names)];
                a.SetTextColor(color);
                b.SetTextColor(color);
                a.TextOut(x, y, plat::AnsiToWide(name));
                labels.Draw(b, x, y, name);
                // The pen of the context is kept.
                a.Polyline(std::vector<ScreenPoint>{{x, y}, {x + 30, y + 5}}.data(), 2);
                b.Polyline(std::vector<ScreenPoint>{{x, y}, {x + 30, y + 5}}.data(), 2);
            }
            EXPECT_TRUE(expected.Image() == drawn.Image()) << "font height " << desc.height;
        }
    }
    EXPECT_GT(labels.CachedCount(), 0U);
    EXPECT_TRUE(test::WriteSnapshot(drawn.Image(), "AirspaceLabels"));
}

INSTANTIATE_TEST_SUITE_P(Screens, AirspaceIndexDraw,
                         ::testing::Values(std::make_pair(240, 320), std::make_pair(480, 640)));

} // namespace
