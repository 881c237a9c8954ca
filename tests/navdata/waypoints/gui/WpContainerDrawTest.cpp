#include "navdata/waypoints/WpContainer.h"

#include "core/geo/MapProjection.h"
#include "navdata/waypoints/WpTestSupport.h"
#include "navdata/waypoints/gui/WaypointStyleImages.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace navtest;

constexpr Color kWhite = 0x00FFFFFF;
constexpr Color kBlack = 0x00000000;
constexpr Color kBlue = 0x00FF0000;         // RGB 0000FF, the marker
constexpr Color kGliderYellow = 0x0000D0FF; // RGB FFD000
constexpr Color kOutlandMagenta = 0x00C000C0;
constexpr Color kGreen = 0x0000FF00;  // RGB 00FF00, reachable
constexpr Color kOrange = 0x0000C0FF; // RGB FFC000, reachable at best glide only

const GeoPoint kCentre{Deg(47.5), Deg(8.5)};

// Waypoints around the centre of a 240 x 240 map at 100 m a pixel, north up: a glider site
// with its runway east-west in the middle, a waypoint 3 km north, an outlanding 4 km east, a
// mountain top 5 km south, a radio aid 5 km west and one far outside the map.
class WpContainerDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(projection.Setup(kCentre.lat, kCentre.lon, 24000.0, 240, 120, 120, 0.0));
        surface.Create(240, 240, plat::Surface::Format::Rgb32);
        dc = std::make_unique<plat::DC>(surface);
        dc->FillRect(ScreenRect{0, 0, 240, 240}, kWhite);
        box = GeoRect{Deg(47.65), Deg(47.35), Deg(8.3), Deg(8.7)};

        Add(L"Glider site", 0.0, 0.0, kWpStyleGliderSite)->rwdir = Deg(90.0);
        Add(L"North", 0.0, 3000.0, kWpStyleWaypoint);
        Add(L"Field", 4000.0, 0.0, kWpStyleOutlanding);
        Add(L"Top", 0.0, -5000.0, kWpStyleMountainTop);
        Add(L"Ndb", -5000.0, 0.0, kWpStyleNdb);
        Add(L"Far away", 90000.0, 0.0, kWpStyleWaypoint);
        profile = &settings->GetProfile(0);
    }

    CWp* Add(const wchar_t* name, double east, double north, std::int32_t style) {
        const double dist = std::hypot(east, north);
        const GeoPoint p = DestinationPoint(kCentre, dist, std::atan2(east, north));
        CWp* wp =
            AddWaypoint(container, name, p.lat * 180.0 / kPi, p.lon * 180.0 / kPi, 500.0, style);
        return wp;
    }
    ScreenPoint Screen(int i) const {
        ScreenPoint s;
        projection.ToScreen(container.At(i)->lon, container.At(i)->lat, s.x, s.y);
        return s;
    }
    Color Pixel(ScreenPoint p, int dx = 0, int dy = 0) const {
        return dc->GetPixel(p.x + dx, p.y + dy);
    }
    int CountIn(const ScreenRect& r, Color color) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += dc->GetPixel(x, y) == color ? 1 : 0;
            }
        }
        return n;
    }
    int DrawAll() {
        int index = container.GetCount() - 1;
        container.DrawWaypoints(*dc, box, projection, index);
        return index;
    }

    // The drawing stops after its time slice; a stopped clock keeps a loaded machine from
    // cutting a full draw short.
    test::FakeClock clock;
    ScopedSettings settings;
    ScriptedUser user;
    CWpContainer container;
    CMapProjection projection;
    plat::Surface surface;
    std::unique_ptr<plat::DC> dc;
    GeoRect box;
    CMapProfile* profile = nullptr;
};

TEST_F(WpContainerDraw, SymbolsAndNameLabels) {
    container.SelectVisible(box, profile, 20000.0, 0.0);
    EXPECT_EQ(container.GetVisibleCount(), 5);
    EXPECT_EQ(DrawAll(), -1);
    test::WriteSnapshot(surface.Image(), "WpContainerDraw_Symbols");

    const ScreenPoint site = Screen(0);
    EXPECT_EQ(site.x, 120);
    EXPECT_EQ(site.y, 120);
    EXPECT_EQ(Pixel(site, 0, -4), kGliderYellow); // the disc
    EXPECT_EQ(Pixel(site, -4, 0), kBlack);        // the runway, east-west
    EXPECT_EQ(Pixel(site, 4, 0), kBlack);
    EXPECT_EQ(Pixel(Screen(1)), kBlack);                 // a plain waypoint: a dot
    EXPECT_EQ(Pixel(Screen(2)), kWhite);                 // an outlanding: a ring
    EXPECT_EQ(Pixel(Screen(2), -6, 0), kOutlandMagenta); // without a runway known
    EXPECT_NE(Pixel(Screen(3), 0, 2), kWhite);           // the mountain's triangle
    EXPECT_EQ(Pixel(Screen(4)), kBlue);                  // the radio aid's diamond

    // Names right of the symbols: the label styles' first line is the name up to 20 km.
    const int offset = Installed<WaypointStyleImages>::Get().IconSize() / 2 + 2;
    const ScreenPoint north = Screen(1);
    EXPECT_GT(CountIn(ScreenRect{north.x + offset, north.y - 20, north.x + 80, north.y}, kBlack),
              10);
    // The label of the outlanding (style 4, zoom 200000) as well.
    const ScreenPoint field = Screen(2);
    EXPECT_GT(CountIn(ScreenRect{field.x + offset, field.y - 20, field.x + 80, field.y}, kBlack),
              10);
}

// Beyond the profile's limit of fully drawn waypoints each is a small blue square; above a
// style's label zoom it has no label.
TEST_F(WpContainerDraw, MarkersWhenTooManyAreVisible) {
    profile->waypointMaxVisible = 5;
    container.SelectVisible(box, profile, 50000.0, 0.0);
    DrawAll();
    test::WriteSnapshot(surface.Image(), "WpContainerDraw_Markers");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Pixel(Screen(i)), kBlue) << i;
        EXPECT_EQ(Pixel(Screen(i), 2, 2), kBlue) << i;
        EXPECT_EQ(Pixel(Screen(i), 3, 3), kWhite) << i;
    }
    // Labels at 50 km only for the styles with a zoom of 200 km (the outlanding).
    const ScreenPoint north = Screen(1);
    EXPECT_EQ(CountIn(ScreenRect{north.x + 4, north.y - 20, north.x + 80, north.y + 20}, kBlack),
              0);
    const ScreenPoint field = Screen(2);
    EXPECT_GT(CountIn(ScreenRect{field.x + 4, field.y - 20, field.x + 80, field.y}, kBlack), 10);
}

TEST_F(WpContainerDraw, NothingWithoutAProfile) {
    container.SelectVisible(box, nullptr, 20000.0, 0.0);
    int index = 3;
    container.DrawWaypoints(*dc, box, projection, index);
    EXPECT_EQ(index, 3);
    std::vector<int> order;
    container.DrawLabels(*dc, box, projection, *profile, index, &order);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(CountIn(ScreenRect{0, 0, 240, 240}, kWhite), 240 * 240);
}

// Drawing stops once 51 ms have passed and goes on where it stopped.
TEST_F(WpContainerDraw, DrawingKeepsItsBudget) {
    container.SelectVisible(box, profile, 20000.0, 0.0);
    test::SteppingClock clock(30,
                              5000); // two looks at the clock a waypoint apart: 30 ms, then 60 ms
    int index = container.GetCount() - 1;
    container.DrawWaypoints(*dc, box, projection, index);
    EXPECT_EQ(index, container.GetCount() - 2);
    container.DrawWaypoints(*dc, box, projection, index);
    EXPECT_EQ(index, container.GetCount() - 3);
}

// Labels of every kind through the distance order, in boxes coloured by reachability: green
// when the point is reached at the MacCready setting, orange when only at best glide.
TEST_F(WpContainerDraw, LabelsInReachabilityBoxes) {
    LabelStyleValue& style = profile->waypointSettings[kWpStyleGliderSite];
    style.label1 = CWp::kColumnName;
    style.label2 = CWp::kColumnArrival;
    style.col1 = true;
    style.col2 = true;
    LabelStyleValue& plain = profile->waypointSettings[kWpStyleWaypoint];
    plain.label1 = CWp::kColumnName;
    plain.col1 = true;
    container.At(0)->SetNav(WpNavValues{1000.0, 0.0, 0.0, 50.0, 250.0, 300.0});
    container.At(1)->SetNav(WpNavValues{3000.0, 0.0, 0.0, 150.0, -40.0, 20.0});
    container.At(4)->SetNav(WpNavValues{5000.0, 0.0, 0.0, 250.0, -500.0, -300.0});

    container.SelectVisible(box, profile, 20000.0, 0.0);
    std::vector<int> order;
    container.SortByDistance(order);
    int index = container.GetCount() - 1;
    container.DrawLabels(*dc, box, projection, *profile, index, &order);
    EXPECT_EQ(index, -1);
    test::WriteSnapshot(surface.Image(), "WpContainerDraw_Labels");

    const int offset = Installed<WaypointStyleImages>::Get().IconSize() / 2 + 2;
    // One box around both lines of the glider site (name, arrival height).
    const ScreenPoint site = Screen(0);
    EXPECT_EQ(Pixel(site, offset - 1, -5), kGreen);
    EXPECT_EQ(Pixel(site, offset - 1, 5), kGreen);
    // The plain waypoint reaches its point only at best glide: orange around its name.
    const ScreenPoint north = Screen(1);
    EXPECT_EQ(Pixel(north, offset - 1, -5), kOrange);
    EXPECT_EQ(Pixel(north, offset - 1, 5), kWhite);
    EXPECT_GT(CountIn(ScreenRect{north.x + offset, north.y - 20, north.x + 80, north.y}, kBlack),
              10);
    // Out of reach: no box, but the label (the radio aid's style shows its name).
    const ScreenPoint ndb = Screen(4);
    const ScreenRect ndbLabel{ndb.x + offset - 2, ndb.y - 20, ndb.x + 40, ndb.y + 20};
    EXPECT_EQ(CountIn(ndbLabel, kGreen) + CountIn(ndbLabel, kOrange), 0);
    EXPECT_GT(CountIn(ndbLabel, kBlack), 10);
}

} // namespace
