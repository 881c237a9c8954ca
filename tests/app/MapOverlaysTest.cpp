#include "app/map/MapOverlays.h"

#include "ThreadTestSupport.h"
#include "app/DrawObj.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "app/map/MapWnd.h"
#include "config/settings/Settings.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "core/geo/MapProjection.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/computer/HistBuf.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "support/FakeClock.h"
#include "support/InstalledMapSymbols.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include "../live/airspace/AirspaceSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>

namespace {

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kTrailColor = 0xFF0000; // blue
constexpr double kPi = std::numbers::pi;

Color PixelOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return static_cast<Color>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

// Whether a colour lies within a few pixels of a point (lines and markers are a few pixels
// wide, and rounding may move them by one).
bool ColorNear(const QImage& image, ScreenPoint p, Color color, int reach = 1) {
    for (int y = p.y - reach; y <= p.y + reach; ++y) {
        for (int x = p.x - reach; x <= p.x + reach; ++x) {
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
                PixelOf(image, x, y) == color) {
                return true;
            }
        }
    }
    return false;
}

ScreenPoint Project(const CMapProjection& projection, const GeoPoint& p) {
    ScreenPoint s;
    projection.ToScreen(p.lon, p.lat, s.x, s.y);
    return s;
}

// ---- automatic zoom ------------------------------------------------------------------------

TEST(MapOverlaysAutoZoom, KeepsTheTargetInsideTheMiddleOfTheWindow) {
    struct Case {
        const char* what;
        ScreenPoint aircraft;
        ScreenPoint target;
        double expected;
    };
    // A window of 240 x 320: a quarter of each side stays free beyond the target (60 and 80
    // pixels); the map is 10 km across, the limits 1 km and 100 km.
    const Case cases[] = {
        {"left, on the margin", {120, 160}, {60, 160}, 10000.0},
        {"left, twice as far", {120, 160}, {0, 160}, 20000.0},
        {"right", {120, 160}, {200, 160}, 10000.0 / 0.75},
        {"above", {120, 160}, {120, 40}, 10000.0 / (80.0 / 120.0)},
        {"below", {120, 160}, {120, 300}, 10000.0 / (80.0 / 140.0)},
        {"the tighter axis decides", {120, 160}, {60, 40}, 10000.0 / (80.0 / 120.0)},
        // Level on one axis sets no limit there: a near target zooms in.
        {"level, near on the other axis", {120, 160}, {100, 160}, 10000.0 / 3.0},
        {"level vertically, near", {120, 160}, {120, 150}, 10000.0 / 8.0},
        {"at the aircraft", {120, 160}, {120, 160}, 100000.0},
        {"far away: the maximum", {120, 160}, {-5000, 160}, 100000.0},
        {"very near: the minimum", {120, 160}, {119, 160}, 1000.0},
        {"already beyond the margin: as rendered", {30, 160}, {0, 160}, 10000.0},
        {"aircraft on the margin: the maximum", {60, 160}, {0, 160}, 100000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(
            CMapOverlays::AutoZoom(c.aircraft, c.target, 240, 320, 10000.0, 1000.0, 100000.0),
            c.expected, 1e-6);
    }
}

TEST(MapOverlaysAutoZoom, TheMinimumWinsOverTheMaximum) {
    // A value at or below the minimum becomes the minimum, even above the maximum.
    EXPECT_DOUBLE_EQ(
        CMapOverlays::AutoZoom({120, 160}, {120, 160}, 240, 320, 10000.0, 5000.0, 2000.0), 5000.0);
    EXPECT_DOUBLE_EQ(
        CMapOverlays::AutoZoom({120, 160}, {60, 160}, 240, 320, 10000.0, 10000.0, 20000.0),
        10000.0);
}

TEST(MapOverlaysAutoZoom, OnlyAChangeOfAtLeastTheToleranceRendersAgain) {
    EXPECT_FALSE(CMapOverlays::NeedsRender(1.0, 1.0));
    EXPECT_FALSE(CMapOverlays::NeedsRender(1.0 + 5e-9, 1.0));
    EXPECT_TRUE(CMapOverlays::NeedsRender(1.0 + 2e-8, 1.0));
    EXPECT_TRUE(CMapOverlays::NeedsRender(0.0, 1e-8));
    EXPECT_TRUE(CMapOverlays::NeedsRender(1.0, 1.0 + 2e-8));
    EXPECT_TRUE(CMapOverlays::NeedsRender(std::numeric_limits<double>::infinity(), 1.0));
}

// ---- task symbol state ---------------------------------------------------------------------

TEST(MapOverlaysTaskSymbol, ShownUntilTheNoticeEndsOrWithoutATrack) {
    constexpr double kNow = 46000.5;
    struct Case {
        const char* what;
        int points;
        double until;
        double fixTime;
        bool track;
        bool shown;
    };
    const Case cases[] = {
        {"no task", 0, UnknownValue, kNow, true, false},
        {"one point", 1, kNow + 1.0, kNow, false, false},
        {"no notice, flying", 3, UnknownValue, kNow, true, false},
        {"no notice, no track", 3, UnknownValue, kNow, false, true},
        {"notice running", 3, kNow + 0.001, kNow, true, true},
        {"notice ended", 3, kNow - 0.001, kNow, true, false},
        {"notice ends now", 2, kNow, kNow, true, false},
        {"notice ended, no track", 2, kNow - 0.001, kNow, false, true},
        {"notice, fix without time", 2, kNow, UnknownValue, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CMapOverlays::IsTaskSymbolShown(c.points, c.until, c.fixTime, c.track), c.shown);
    }
}

// ---- the window's symbol states ------------------------------------------------------------

// The virtual screen of one test, back to the handheld's size afterwards.
class ScreenSize {
public:
    ScreenSize(int width, int height) { plat::Screen::SetSize(width, height); }
    ~ScreenSize() { plat::Screen::SetSize(240, 320); }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
};

// A draw thread that is never started: the test gives it the aircraft state and paints its
// finished surface itself, as a render would have left it.
class StillDrawThread : public CZelDrawThread {
public:
    // The thread stops before this class's part goes.
    ~StillDrawThread() override { Stop(); }
    void SetState(const CPlaneData& state) {
        std::lock_guard lock(Lock());
        PlaneDataLocked().CopyFrom(state);
    }
    // The finished surface centred on the state, white, drawn with the trail up to trailEnd.
    void FinishRender(const CPlaneData& state, ScreenPoint plane, double trailEnd) {
        CDrawObj* surface = nullptr;
        LockSurface(surface);
        surface->SetCenter(state, 1, plane, nullptr);
        plat::DC dc(surface->Surface());
        dc.FillRect(surface->Extent(), kWhite);
        surface->valid = true;
        surface->trailEndTime = trailEnd;
        UnlockSurface();
    }
};

class MapOverlaysTest : public ::testing::Test {
protected:
    ~MapOverlaysTest() override { plat::MessageQueue::Instance().Dispatch(); }

    CMapProfile& Profile() { return settings.GetProfile(0); }
    // The aircraft symbol centred on a point, as the first sizing would place it.
    void PlaceAirplane(ScreenPoint point) {
        CMapSym* sym = Profile().FindSymbol(CMapSym::kIdAirplane);
        ASSERT_NE(sym, nullptr);
        ScreenPoint c;
        sym->GetCenter(c);
        const ScreenRect r = sym->GetRect();
        sym->MoveTo(r.left + point.x - c.x, r.top + point.y - c.y, 240, 320);
    }
    CWarnSym* WarnSym() { return dynamic_cast<CWarnSym*>(Profile().FindSymbol(CMapSym::kIdWarn)); }
    CTaskSym* TaskSym() { return dynamic_cast<CTaskSym*>(Profile().FindSymbol(CMapSym::kIdTask)); }
    void AddTaskPoint(double lat, double lon) {
        CTaskPoint* p = stores.task.AddPoint(false);
        ASSERT_NE(p, nullptr);
        p->lat = lat;
        p->lon = lon;
    }

    test::InstalledMapSymbols mapSymbols;
    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
    test::TempDir dir;
};

// The altitude band shows the warning bar with its texts; after the band clears the bar stays
// until DialogTimeout has passed since it was first shown.
TEST_F(MapOverlaysTest, ApproachWarningStaysForTheDialogTimeout) {
    test::FakeClock clock(5000);
    settings.system.dialogTimeout = 10000;
    settings.warnings.altWarnMeAlt = 300.0;
    CMapWnd map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    CWarnSym* bar = WarnSym();
    ASSERT_NE(bar, nullptr);
    // A bar nothing showed goes with the first update.
    bar->SetVisible(true);
    map.Update(1, nullptr);
    EXPECT_FALSE(bar->IsVisible());

    map.Send(CZelTargetThread::kMsgAltitudeBand, 1, 0);
    map.Update(1, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetWarnLine1(), CMapOverlays::ApproachText(300.0));
    EXPECT_EQ(bar->GetWarnLine1().rfind(L"Approaching 300", 0), 0U) << bar->GetWarnLine1();
    EXPECT_EQ(bar->GetWarnLine2().rfind(L"My altitude: ", 0), 0U) << bar->GetWarnLine2();
    EXPECT_NE(bar->GetWarnLine2().find(L", My vario: "), std::wstring::npos);

    // Still in the band later: the stamp of the first showing stays.
    clock.Advance(6000);
    map.Update(1, nullptr);
    map.Send(CZelTargetThread::kMsgAltitudeBand, 0, 0);
    clock.Advance(3999);
    map.Update(1, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    clock.Advance(1);
    map.Update(1, nullptr);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_TRUE(bar->GetWarnLine1().empty());
    EXPECT_TRUE(bar->GetWarnLine2().empty());
    EXPECT_EQ(map.GetWarnedAirspace(), -1);

    // Shown again later: a new stamp.
    map.Send(CZelTargetThread::kMsgAltitudeBand, 1, 0);
    map.Update(1, nullptr);
    map.Send(CZelTargetThread::kMsgAltitudeBand, 0, 0);
    clock.Advance(9999);
    map.Update(1, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    clock.Advance(1);
    map.Update(1, nullptr);
    EXPECT_FALSE(bar->IsVisible());
}

// The task button: hidden without a task of two points; shown with the task's notice while
// there is no track.
TEST_F(MapOverlaysTest, TaskSymbolFollowsTheTask) {
    CMapWnd map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    CTaskSym* button = TaskSym();
    ASSERT_NE(button, nullptr);
    button->SetVisible(true);
    map.Update(1, nullptr);
    EXPECT_FALSE(button->IsVisible());

    AddTaskPoint(0.83, 0.2);
    map.Update(1, nullptr);
    EXPECT_FALSE(button->IsVisible());

    AddTaskPoint(0.831, 0.201);
    stores.task.noticeUntil = 46000.5;
    stores.task.noticeCaption = L"Start";
    stores.task.noticeValue = L"12:34:56";
    // No fix yet, so no track: the notice shows.
    map.Update(1, nullptr);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_EQ(button->GetTaskLabel(), L"Start");
    EXPECT_EQ(button->GetTaskTime(), L"12:34:56");
}

// Between two renders the newest part of the trail is drawn over the finished map, from where
// the map's trail ends to the newest sample.
TEST_F(MapOverlaysTest, TrailTipIsDrawnBetweenRenders) {
    ScreenSize screen(240, 320);
    CMapProfile& profile = Profile();
    profile.fltTrack = true;
    profile.fltLen = 600;
    profile.showCurTrk = false;
    profile.fltColor.SetColor(kTrailColor);
    profile.fltColor.Pen().SetWidth(3);

    // Twenty samples one second and 1 km apart, flying east.
    CHistBuf history;
    ScopedGlobal historyGlobal{history};
    history.Allocate(100);
    const GeoPoint origin{47.0 * kPi / 180.0, 11.0 * kPi / 180.0};
    const double t0 = 46000.5;
    CPlaneData state(L"State");
    std::vector<GeoPoint> track;
    for (int i = 0; i < 20; ++i) {
        const GeoPoint p = DestinationPoint(origin, 1000.0 * i, kPi / 2.0);
        track.push_back(p);
        state.time = t0 + i / 86400.0;
        state.latitude = p.lat;
        state.longitude = p.lon;
        state.fixStatus = 3;
        state.track = kPi / 2.0;
        history.AddSample(state, false);
    }
    StillDrawThread draw;
    draw.Resize(profile.screenDist, 240, 320);
    draw.SetState(state);
    // The map was rendered with the trail up to sample 10.
    draw.FinishRender(state, ScreenPoint{200, 160}, t0 + 10 / 86400.0);
    PlaceAirplane(ScreenPoint{200, 160});

    CMapWnd map;
    map.SetDrawThread(&draw);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    map.Update(1, &draw);
    const QImage& image = map.BackBuffer().Image();
    test::WriteSnapshot(image, "MapOverlaysTrailTip");

    for (int i : {11, 13, 15}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ColorNear(image, Project(map.Projection(), track[i]), kTrailColor));
    }
    // Before the map's trail end the map's own trail counts: nothing is drawn again.
    for (int i : {2, 5, 8}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ColorNear(image, Project(map.Projection(), track[i]), kTrailColor));
    }
    map.SetDrawThread(nullptr);
}

// ---- the layers alone ----------------------------------------------------------------------

class OverlayCanvas : public MapOverlaysTest {
protected:
    OverlayCanvas() {
        surface.Create(240, 320, plat::Surface::DisplayFormat());
        plat::DC dc(surface);
        dc.FillRect(ScreenRect{0, 0, 240, 320}, kWhite);
        // 100 m a pixel, the aircraft in the middle.
        projection.Setup(plane.lat, plane.lon, 24000.0, 240, 120, 160, 0.0);
        state.latitude = plane.lat;
        state.longitude = plane.lon;
        state.fixStatus = 3;
    }

    const GeoPoint plane{47.0 * kPi / 180.0, 11.0 * kPi / 180.0};
    plat::Surface surface;
    CMapProjection projection;
    CPlaneData state{L"State"};
    CMapOverlays overlays;

    // A waypoint 10 km east of the aircraft with the two reach distances.
    void SetWaypointTarget(CTargetData& target, double rangeMc, double rangeMc0) const {
        target.kind = kTargetWaypoint;
        const GeoPoint t = DestinationPoint(plane, 10000.0, kPi / 2.0);
        target.lat = t.lat;
        target.lon = t.lon;
        target.dist = 10000.0;
        target.rangeMc = rangeMc;
        target.rangeMc0 = rangeMc0;
    }
    // Draws the markers on the canvas.
    void DrawMarkers(const CTargetData& target, const CTask* task) {
        plat::DC dc(surface);
        overlays.DrawTargetMarkers(dc, projection, state, target, task);
    }
};

// The reach markers on the line to a waypoint: green where the MacCready glide ends, grey and
// yellow where the best glide ends; the terrain point of the glide in red.
TEST_F(OverlayCanvas, ReachMarkersLieOnTheTargetLine) {
    CTargetData target;
    SetWaypointTarget(target, 4000.0, 7000.0);
    const GeoPoint t{target.lat, target.lon};
    const GeoPoint obstacle = DestinationPoint(plane, 5000.0, kPi);
    target.obstacleLat = obstacle.lat;
    target.obstacleLon = obstacle.lon;
    target.obstacleElev = 1234.0;
    DrawMarkers(target, nullptr);
    const QImage& image = surface.Image();
    test::WriteSnapshot(image, "MapOverlaysReachMarkers");
    const ScreenPoint a = Project(projection, plane);
    const ScreenPoint tp = Project(projection, t);
    const auto at = [&](double fraction) {
        return ScreenPoint{static_cast<int>(std::lround(a.x + (tp.x - a.x) * fraction)),
                           static_cast<int>(std::lround(a.y + (tp.y - a.y) * fraction))};
    };
    EXPECT_EQ(PixelOf(image, at(0.4).x, at(0.4).y), CMapOverlays::kReachColor);
    const ScreenPoint second = at(0.7);
    EXPECT_EQ(PixelOf(image, second.x, second.y), CMapOverlays::kSecondReachColor);
    EXPECT_TRUE(ColorNear(image, second, CMapOverlays::kSecondReachRimColor, 4));
    const ScreenPoint red = Project(projection, obstacle);
    EXPECT_EQ(PixelOf(image, red.x, red.y), CMapOverlays::kElevationMarkerColor);
    // Nothing at the aircraft or beyond the target.
    EXPECT_EQ(PixelOf(image, a.x, a.y), kWhite);
    EXPECT_EQ(PixelOf(image, tp.x + 10, tp.y), kWhite);
}

// Reach distances outside the line give no marker.
TEST_F(OverlayCanvas, ReachBeyondTheTargetGivesNoMarker) {
    CTargetData target;
    SetWaypointTarget(target, 12000.0, 0.0);
    DrawMarkers(target, nullptr);
    const QImage& image = surface.Image();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_EQ(PixelOf(image, x, y), kWhite) << x << "," << y;
        }
    }
}

// For a task point the reach is walked back from the finish over the legs still ahead, then
// over the active leg towards the aircraft.
TEST_F(OverlayCanvas, TaskReachIsWalkedBackFromTheFinish) {
    const GeoPoint start = DestinationPoint(plane, 3000.0, 3.0 * kPi / 2.0);
    const GeoPoint turn = DestinationPoint(plane, 5000.0, 0.0);
    const GeoPoint finish = DestinationPoint(turn, 8000.0, kPi / 2.0);
    AddTaskPoint(start.lat, start.lon);
    AddTaskPoint(turn.lat, turn.lon);
    AddTaskPoint(finish.lat, finish.lon);
    stores.task.Recalculate();
    stores.task.active = 1;
    const double lastLeg = stores.task.GetPoint(2)->legDist;
    ASSERT_NEAR(lastLeg, 8000.0, 50.0);

    CTargetData target;
    target.kind = kTargetTaskPoint;
    target.lat = turn.lat;
    target.lon = turn.lon;
    target.dist = 5000.0;

    const ScreenPoint a = Project(projection, plane);
    const ScreenPoint tp = Project(projection, turn);
    const ScreenPoint fp = Project(projection, finish);
    struct Case {
        const char* what;
        double reach;
        ScreenPoint expected;
    };
    const Case cases[] = {
        {"half the last leg", lastLeg / 2.0,
         ScreenPoint{(tp.x + fp.x + 1) / 2, (tp.y + fp.y + 1) / 2}},
        {"into the active leg", lastLeg + 2000.0,
         ScreenPoint{tp.x, static_cast<int>(std::lround(tp.y + (a.y - tp.y) * 0.4))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stores.task.reachDist = c.reach;
        plat::Surface canvas;
        canvas.Create(240, 320, plat::Surface::DisplayFormat());
        {
            plat::DC dc(canvas);
            dc.FillRect(ScreenRect{0, 0, 240, 320}, kWhite);
            overlays.DrawTargetMarkers(dc, projection, state, target, &stores.task);
        }
        test::WriteSnapshot(canvas.Image(), "MapOverlaysTaskReach");
        EXPECT_TRUE(ColorNear(canvas.Image(), c.expected, CMapOverlays::kReachColor, 1));
    }
    // The whole rest within reach: no marker.
    stores.task.reachDist = lastLeg + 6000.0;
    DrawMarkers(target, &stores.task);
    EXPECT_FALSE(ColorNear(surface.Image(), a, CMapOverlays::kReachColor, 3));
}

// Airspaces marked as warned are drawn highlighted; the last of them in store order names
// itself with its distances, unless its distances cannot be told.
TEST_F(OverlayCanvas, WarnedAirspacesAreHighlightedAndTheLastNamed) {
    CAirspaceContainer airspace;
    test::zmb::OpenOk(airspace, test::zmb::WriteSamples(dir));
    const GeoPoint centre{test::zmb::Lat(1500), test::zmb::Lon(1500)};
    projection.Setup(centre.lat, centre.lon, 60000.0, 240, 120, 160, 0.0);
    state.latitude = test::zmb::Lat(500);
    state.longitude = test::zmb::Lon(-2000);
    state.baroAltitude = 300.0;
    ASSERT_TRUE(airspace.MarkRecord(airspace.GetRecord(0), 100));
    ASSERT_TRUE(airspace.MarkRecord(airspace.GetRecord(1), 100));
    GeoRect area;
    GeoBoundsOfScreenRect(ScreenRect{0, 0, 240, 320}, projection, area);

    AirspaceWarningTexts texts;
    {
        plat::DC dc(surface);
        overlays.DrawWarnedAirspaces(dc, airspace, area, projection, state, &texts);
    }
    test::WriteSnapshot(surface.Image(), "MapOverlaysWarnedAirspace");
    EXPECT_EQ(texts.index, 1);
    EXPECT_EQ(texts.first, L"OPEN SQUARE");
    EXPECT_EQ(texts.second.rfind(L"Horz.dist.: ", 0), 0U) << texts.second;
    EXPECT_NE(texts.second.find(L", Vert.dist.: "), std::wstring::npos);
    // The square's west side in the warning pen.
    const Color warn = settings.warnings.airspaceWarnFill.GetPenColor();
    const ScreenPoint west = Project(projection, GeoPoint{test::zmb::Lat(500), test::zmb::Lon(0)});
    EXPECT_TRUE(ColorNear(surface.Image(), west, warn, 2));
    // An unmarked airspace stays undrawn.
    const ScreenPoint notch =
        Project(projection, GeoPoint{test::zmb::Lat(3000), test::zmb::Lon(1000)});
    EXPECT_FALSE(ColorNear(surface.Image(), notch, warn, 2));

    // A later one in the store takes over the bar.
    ASSERT_TRUE(airspace.MarkRecord(airspace.GetRecord(2), 100));
    AirspaceWarningTexts later;
    {
        plat::DC dc(surface);
        overlays.DrawWarnedAirspaces(dc, airspace, area, projection, state, &later);
    }
    EXPECT_EQ(later.index, 2);
    EXPECT_EQ(later.first, L"NOTCH");
    EXPECT_TRUE(ColorNear(surface.Image(), notch, warn, 2));
    // Without the aircraft's altitude the distances cannot be told: the last names nothing.
    state.baroAltitude = UnknownValue;
    state.gpsAltitude = UnknownValue;
    AirspaceWarningTexts none;
    {
        plat::DC dc(surface);
        overlays.DrawWarnedAirspaces(dc, airspace, area, projection, state, &none);
    }
    EXPECT_EQ(none.index, -1);
    EXPECT_TRUE(none.first.empty());
}

// Through the window: the warned airspace fills the bar and is kept while it stays marked;
// once it is no longer marked the bar goes after the time-out.
TEST_F(MapOverlaysTest, WarnedAirspaceFillsTheWarningBar) {
    ScreenSize screen(240, 320);
    StillDrawThread draw;
    // The clock goes before the thread, whose stop then waits in real time.
    test::FakeClock clock(100);
    settings.system.dialogTimeout = 1000;
    CAirspaceContainer airspace;
    ScopedGlobal airspaceGlobal{airspace};
    test::zmb::OpenOk(airspace, test::zmb::WriteSamples(dir));
    ASSERT_TRUE(airspace.MarkRecord(airspace.GetRecord(1), 100));

    CPlaneData state(L"State");
    state.latitude = test::zmb::Lat(500);
    state.longitude = test::zmb::Lon(2500);
    state.baroAltitude = 300.0;
    state.fixStatus = 3;
    Profile().screenDist = 20000.0;
    draw.Resize(Profile().screenDist, 240, 320);
    draw.SetState(state);
    draw.FinishRender(state, ScreenPoint{120, 160}, UnknownValue);
    PlaceAirplane(ScreenPoint{120, 160});

    CMapWnd map;
    map.SetDrawThread(&draw);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    map.Update(1, &draw);
    test::WriteSnapshot(map.BackBuffer().Image(), "MapOverlaysWarningBar");
    CWarnSym* bar = WarnSym();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetWarnLine1(), L"OPEN SQUARE");
    EXPECT_EQ(bar->GetWarnLine2().rfind(L"Horz.dist.: ", 0), 0U) << bar->GetWarnLine2();
    EXPECT_EQ(map.GetWarnedAirspace(), 1);

    // Still marked long after: kept.
    clock.Advance(5000);
    map.Update(1, &draw);
    EXPECT_TRUE(bar->IsVisible());
    // The mark goes: the bar goes too, as its time is up.
    ASSERT_TRUE(airspace.UnmarkRecord(airspace.GetRecord(1)));
    map.Update(1, &draw);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(map.GetWarnedAirspace(), -1);
    map.SetDrawThread(nullptr);
}

} // namespace
