#include "ui/map/ObsZoneButton.h"

#include "config/settings/Settings.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"
#include "core/base/ZelCS.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "live/state/PlaneData.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"
#include "support/DialogDriving.h"
#include "support/InstalledMapSymbols.h"
#include "support/MapScene.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

// The observation-zone button over a real task, real waypoints and the real symbols, in a
// window of its own or on a page.

namespace {

constexpr double kDeg = kRadiansPerDegree;
constexpr double kPi = std::numbers::pi;
constexpr int kAreaPoint = 1;
constexpr int kOtherPoint = 2;

// The button's parent: keeps the moved-point notices it receives.
class Host : public plat::Window {
public:
    ~Host() override { Destroy(); }
    std::vector<int> moved;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == CObsZoneButton::kMsgPointMoved) {
            moved.push_back(static_cast<int>(wParam));
            return 0;
        }
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
};

std::size_t QueuedSlices(const plat::Window& window) {
    return plat::MessageQueue::Instance().Count(window.Handle(), CObsZoneButton::kMsgRenderSlice,
                                                CObsZoneButton::kMsgRenderSlice);
}

// Delivers queued messages until the button has no background slice left to draw.
void RenderAll(const plat::Window& button) {
    for (int i = 0; i < 10000 && QueuedSlices(button) > 0; ++i) {
        plat::MessageQueue::Instance().Dispatch();
    }
}

QRgb WindowRgb() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base).rgb();
}

// Pixels of the rectangle that differ between two pictures of the same size.
int Differing(const QImage& a, const QImage& b, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

// Pixels of the rectangle that are not the window colour.
int Drawn(const QImage& image, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += (image.pixel(x, y) & 0xFFFFFF) != (WindowRgb() & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

// Gives the profile's aircraft its shape, as the program does from the symbol sets at start.
void GiveAircraftAShape(CMapProfile& profile) {
    auto* plane = dynamic_cast<CPolySym*>(profile.FindSymbol(CMapSym::kIdAirplane));
    for (CSymDef* def : CSymbols::BuiltInSymDefs()) {
        if (plane != nullptr && def->GetName() == L"Glider 1") {
            plane->SetSymDef(def);
        }
    }
}

class ObsZoneButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CMapProfile& profile = settings.GetProfile(0);
        profile.showMap = false;
        profile.showAirspace = false;
        profile.showWp = false;
        settings.system.page = 0;
        GiveAircraftAShape(profile);
        // Start, an assigned area of 10 km around a turnpoint to the north, a turnpoint to the
        // south-east, and back.
        const std::lock_guard lock(taskCS);
        const std::pair<double, double> places[] = {
            {47.0, 8.0}, {47.5, 8.0}, {47.0, 8.7}, {47.0, 8.0}};
        for (const auto& [lat, lon] : places) {
            CTaskPoint* point = task.AddPoint(false);
            point->lat = lat * kDeg;
            point->lon = lon * kDeg;
            point->zone.lat = point->lat;
            point->zone.lon = point->lon;
        }
        CObsZone& area = task.GetPoint(kAreaPoint)->zone;
        area.useDefaults = false;
        area.aat = true;
        area.style = CObsZone::kStyleFixed;
        area.r1 = 10000;
        area.a1 = kPi;
        area.ClearOutline();
        CObsZone& other = task.GetPoint(kOtherPoint)->zone;
        other.useDefaults = false;
        other.style = CObsZone::kStyleFixed;
        other.r1 = 3000;
        other.a1 = kPi;
        other.ClearOutline();
        task.Recalculate();
    }
    void TearDown() override {
        button.Destroy();
        host.Destroy();
        plat::MessageQueue::Instance().Dispatch();
        plat::Screen::Reset();
    }

    void Open(int pointIndex, int width = 240, int height = 320) {
        ASSERT_TRUE(host.Create(nullptr, ScreenRect{0, 0, width, height}));
        ASSERT_TRUE(button.Create(&host, ScreenRect{0, 0, width, height}));
        button.SetPointIndex(pointIndex);
    }
    // One paint, as the window gets it; the picture the button composed.
    QImage Paint() {
        const ScreenRect client = button.GetClientRect();
        QImage screen(client.Width(), client.Height(), QImage::Format_RGB32);
        plat::DC dc(screen);
        button.Send(plat::WM_PAINT, reinterpret_cast<plat::WParam>(&dc), 0);
        return screen;
    }
    // The pixel of the zone centre of a point.
    ScreenPoint ZoneCentre(int pointIndex) {
        const CObsZone& zone = task.GetPoint(pointIndex)->zone;
        ScreenPoint p;
        button.Projection().ToScreen(zone.lon, zone.lat, p.x, p.y);
        return p;
    }
    GeoPoint TargetOf(int pointIndex) {
        const CTaskPoint* point = task.GetPoint(pointIndex);
        return GeoPoint{point->lat, point->lon};
    }
    void Deliver() { plat::MessageQueue::Instance().Dispatch(); }

    test::InstalledMapSymbols symbols;
    CSettings settings{L"Settings"};
    CZelCS taskCS{CTaskLock::kLockName};
    CTask task{L"Task"};
    ScopedGlobal settingsGlobal{settings};
    ScopedGlobal taskLockGlobal{taskCS};
    ScopedGlobal taskGlobal{task};
    Host host;
    CObsZoneButton button;
};

TEST_F(ObsZoneButtonTest, OutsideTheTaskOnlyTheWindowColourShowsAndNothingRenders) {
    for (const int index : {-1, 4, 1000}) {
        SCOPED_TRACE(index);
        Open(index);
        CPlaneData plane;
        plane.latitude = 47.5 * kDeg;
        plane.longitude = 8.0 * kDeg;
        plane.track = 0.0;
        button.SetPlaneData(plane);
        const QImage picture = Paint();
        EXPECT_EQ(Drawn(picture, picture.rect()), 0);
        EXPECT_EQ(QueuedSlices(button), 0u);
        EXPECT_FALSE(button.IsRendering());
        EXPECT_TRUE(button.GetPlaneRect().IsEmpty());
        double lat = 0.0;
        double lon = 0.0;
        EXPECT_FALSE(button.ScreenToPoint(kAreaPoint, 120, 130, lat, lon));
        // A tap moves nothing.
        button.Send(plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(120, 130));
        EXPECT_FALSE(button.IsCaptured());
        Deliver();
        EXPECT_TRUE(host.moved.empty());
        button.Destroy();
        host.Destroy();
    }
}

TEST_F(ObsZoneButtonTest, TheZoneFillsTheButtonAboveTheBoxRowAndTheBackgroundStarts) {
    Open(kAreaPoint);
    const QImage first = Paint();
    EXPECT_EQ(QueuedSlices(button), 1u);
    plat::Message restart;
    ASSERT_TRUE(plat::MessageQueue::Instance().Peek(restart, button.Handle(),
                                                    CObsZoneButton::kMsgRenderSlice,
                                                    CObsZoneButton::kMsgRenderSlice, false));
    EXPECT_EQ(restart.wParam, 1u);
    // The 20 km circle fills 95 % of the 240 pixels across.
    EXPECT_NEAR(button.GetScreenDistance(), 20000.0 / CObsZoneButton::kFitFactor, 300.0);
    const ScreenPoint centre = ZoneCentre(kAreaPoint);
    EXPECT_NEAR(centre.x, 120, 1);
    EXPECT_NEAR(centre.y, (320 - CObsZoneButton::kBottomReserve) / 2, 1);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(button.PointToScreen(kAreaPoint, x, y));
    EXPECT_EQ(x, centre.x);
    EXPECT_EQ(y, centre.y);
    // The zone and the task are drawn over the background.
    EXPECT_GT(Drawn(first, first.rect()), 0);
    // Without layers to draw the background is done after one message, and no more follow.
    RenderAll(button);
    EXPECT_FALSE(button.IsRendering());
    EXPECT_EQ(QueuedSlices(button), 0u);
    // A second paint of the same size starts nothing.
    Paint();
    EXPECT_EQ(QueuedSlices(button), 0u);
}

TEST_F(ObsZoneButtonTest, ADragKeepsTheLastAllowedPositionAndReportsOnlyAllowedOnes) {
    Open(kAreaPoint);
    Paint();
    RenderAll(button);
    host.moved.clear();
    const ScreenPoint centre = ZoneCentre(kAreaPoint);

    // Down inside the area: captured and moved there.
    const ScreenPoint first{centre.x + 20, centre.y - 10};
    QTest::mousePress(button.Widget(), Qt::LeftButton, {}, QPoint(first.x, first.y));
    EXPECT_TRUE(button.IsCaptured());
    Deliver();
    EXPECT_EQ(host.moved, std::vector<int>{kAreaPoint});
    double lat = 0.0;
    double lon = 0.0;
    ASSERT_TRUE(button.ScreenToPoint(kAreaPoint, first.x, first.y, lat, lon));
    EXPECT_DOUBLE_EQ(TargetOf(kAreaPoint).lat, lat);
    EXPECT_DOUBLE_EQ(TargetOf(kAreaPoint).lon, lon);

    // On to another allowed place.
    const ScreenPoint second{centre.x - 30, centre.y + 25};
    QTest::mouseMove(button.Widget(), QPoint(second.x, second.y));
    Deliver();
    EXPECT_EQ(host.moved.size(), 2u);
    ASSERT_TRUE(button.ScreenToPoint(kAreaPoint, second.x, second.y, lat, lon));
    const GeoPoint allowed = TargetOf(kAreaPoint);
    EXPECT_DOUBLE_EQ(allowed.lat, lat);

    // Out of the area (a corner, and the box row below the zone): refused, nothing posted.
    for (const QPoint outside : {QPoint(2, 2), QPoint(237, 2), QPoint(120, 318)}) {
        EXPECT_FALSE(button.ScreenToPoint(kAreaPoint, outside.x(), outside.y(), lat, lon));
        QTest::mouseMove(button.Widget(), outside);
    }
    Deliver();
    EXPECT_EQ(host.moved.size(), 2u);
    EXPECT_EQ(TargetOf(kAreaPoint).lat, allowed.lat);
    EXPECT_EQ(TargetOf(kAreaPoint).lon, allowed.lon);
    EXPECT_TRUE(button.IsCaptured());

    // Lifted outside: the point stays where it was last allowed and the capture ends.
    QTest::mouseRelease(button.Widget(), Qt::LeftButton, {}, QPoint(2, 2));
    Deliver();
    EXPECT_FALSE(button.IsCaptured());
    EXPECT_EQ(host.moved.size(), 2u);
    EXPECT_EQ(TargetOf(kAreaPoint).lat, allowed.lat);
    EXPECT_EQ(TargetOf(kAreaPoint).lon, allowed.lon);

    // Moves without a capture do nothing; a tap-down outside the area captures nothing.
    button.Send(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(centre.x, centre.y));
    button.Send(plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(2, 2));
    EXPECT_FALSE(button.IsCaptured());
    button.Send(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(centre.x, centre.y));
    button.Send(plat::WM_LBUTTONUP, 0, plat::MakeLParam(centre.x, centre.y));
    Deliver();
    EXPECT_EQ(host.moved.size(), 2u);
    EXPECT_EQ(TargetOf(kAreaPoint).lat, allowed.lat);

    // Lifted inside after a drag: a last move there.
    button.Send(plat::WM_LBUTTONDOWN, 0, plat::MakeLParam(centre.x, centre.y));
    button.Send(plat::WM_LBUTTONUP, 0, plat::MakeLParam(centre.x + 5, centre.y + 5));
    Deliver();
    EXPECT_EQ(host.moved, (std::vector<int>{kAreaPoint, kAreaPoint, kAreaPoint, kAreaPoint}));
    ASSERT_TRUE(button.ScreenToPoint(kAreaPoint, centre.x + 5, centre.y + 5, lat, lon));
    EXPECT_DOUBLE_EQ(TargetOf(kAreaPoint).lat, lat);
}

TEST_F(ObsZoneButtonTest, MovePointRefusesWhatCannotBeAPosition) {
    Open(kAreaPoint);
    Paint();
    const GeoPoint before = TargetOf(kAreaPoint);
    button.MovePoint(kAreaPoint, std::nan(""), 0.1);
    button.MovePoint(kAreaPoint, 0.8, HUGE_VAL);
    button.MovePoint(7, 0.8, 0.1);
    button.MovePoint(-1, 0.8, 0.1);
    Deliver();
    EXPECT_TRUE(host.moved.empty());
    EXPECT_EQ(TargetOf(kAreaPoint).lat, before.lat);
    EXPECT_EQ(TargetOf(kAreaPoint).lon, before.lon);
    int x = 0;
    int y = 0;
    EXPECT_FALSE(button.PointToScreen(7, x, y));
}

TEST_F(ObsZoneButtonTest, ResetBackgroundAfterSwitchingRendersTheNewSurroundings) {
    // A waypoint near each of the two points.
    CWpContainer waypoints;
    ScopedGlobal waypointsGlobal{waypoints};
    waypoints.AllocSlots(8);
    const auto add = [&waypoints](const wchar_t* name, double lat, double lon) {
        CWp* wp = waypoints.AddNew();
        wp->name.Assign(name);
        wp->lat = lat * kDeg;
        wp->lon = lon * kDeg;
        wp->elev = 400.0;
        wp->style = kWpStyleWaypoint;
        return wp;
    };
    add(L"NearArea", 47.53, 8.05);
    add(L"NearOther", 47.01, 8.72);
    settings.GetProfile(0).showWp = true;

    Open(kAreaPoint);
    Paint();
    RenderAll(button);
    ASSERT_NE(button.Background(), nullptr);
    const auto markAt = [this](double lat, double lon) {
        int x = 0;
        int y = 0;
        button.Projection().ToScreen(lon * kDeg, lat * kDeg, x, y);
        return QRect(x - 3, y - 3, 7, 7);
    };
    EXPECT_GT(Drawn(*button.Background(), markAt(47.53, 8.05)), 0);

    button.SetPointIndex(kOtherPoint);
    button.ResetBackground();
    EXPECT_EQ(button.Background(), nullptr);
    EXPECT_EQ(QueuedSlices(button), 0u);
    Paint();
    // From scratch: an empty background and one restart.
    ASSERT_NE(button.Background(), nullptr);
    EXPECT_EQ(Drawn(*button.Background(), button.Background()->rect()), 0);
    EXPECT_EQ(QueuedSlices(button), 1u);
    const ScreenPoint centre = ZoneCentre(kOtherPoint);
    EXPECT_NEAR(centre.x, 120, 1);
    EXPECT_NEAR(centre.y, (320 - CObsZoneButton::kBottomReserve) / 2, 1);
    RenderAll(button);
    const QImage& background = *button.Background();
    EXPECT_GT(Drawn(background, markAt(47.01, 8.72)), 0);
    // Only the new point's waypoint lies in its surroundings: everything drawn is near it.
    EXPECT_EQ(Drawn(background, background.rect()),
              Drawn(background, markAt(47.01, 8.72).adjusted(-8, -8, 120, 40)));
}

TEST_F(ObsZoneButtonTest, EachSliceStopsAtItsTimeLimitAndTheNextMessageGoesOn) {
    CWpContainer waypoints;
    ScopedGlobal waypointsGlobal{waypoints};
    constexpr int kCount = 12;
    waypoints.AllocSlots(kCount);
    for (int i = 0; i < kCount; ++i) {
        CWp* wp = waypoints.AddNew();
        wp->name.Assign(L"W" + std::to_wstring(i));
        wp->lat = (47.45 + 0.008 * i) * kDeg;
        wp->lon = (7.95 + 0.008 * i) * kDeg;
        wp->style = kWpStyleWaypoint;
    }
    settings.GetProfile(0).showWp = true;
    Open(kAreaPoint);
    Paint();
    ASSERT_EQ(QueuedSlices(button), 1u);

    // Every reading of the tick clock finds 20 ms passed: a waypoint slice (51 ms) looks at
    // two waypoints and leaves the rest to the next message.
    std::uint32_t now = 0;
    plat::SetTickSource([&now] { return now += 20; });
    std::vector<int> cursors;
    for (int i = 0; i < 100 && QueuedSlices(button) > 0; ++i) {
        plat::MessageQueue::Instance().Dispatch(1);
        cursors.push_back(button.GetCursor(CObsZoneButton::kWaypoints));
    }
    plat::SetTickSource({});
    EXPECT_FALSE(button.IsRendering());
    // Symbols in kCount / 2 slices, each one going on from where the last stopped; the labels
    // after them.
    ASSERT_GE(cursors.size(), static_cast<std::size_t>(kCount / 2 + 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kCount / 2); ++i) {
        EXPECT_EQ(cursors[i], kCount - 3 - 2 * static_cast<int>(i)) << i;
    }
    for (int i = 0; i < kCount; ++i) {
        int x = 0;
        int y = 0;
        button.Projection().ToScreen(waypoints.At(i)->lon, waypoints.At(i)->lat, x, y);
        EXPECT_GT(Drawn(*button.Background(), QRect(x - 2, y - 2, 5, 5)), 0) << i;
    }
}

TEST_F(ObsZoneButtonTest, ALayerThatCanDrawNothingEndsTheBackground) {
    // Waypoints shown but the store gone before the slices run.
    settings.GetProfile(0).showWp = true;
    {
        CWpContainer waypoints;
        ScopedGlobal waypointsGlobal{waypoints};
        waypoints.AllocSlots(4);
        waypoints.AddNew();
        Open(kAreaPoint);
        Paint();
        ASSERT_EQ(QueuedSlices(button), 1u);
        plat::MessageQueue::Instance().Dispatch(1); // the restart: cursors set, one slice
    }
    RenderAll(button);
    EXPECT_FALSE(button.IsRendering());
    EXPECT_EQ(QueuedSlices(button), 0u);
}

TEST_F(ObsZoneButtonTest, AnAircraftFarOutsideIsNotDrawnOnePartlyInsideIsClipped) {
    Open(kAreaPoint);
    Paint();
    RenderAll(button);
    const QImage without = Paint();

    CPlaneData plane;
    plane.track = 0.0;
    plane.latitude = 40.0 * kDeg; // some 800 km south
    plane.longitude = 8.0 * kDeg;
    button.SetPlaneData(plane);
    const QImage far = Paint();
    EXPECT_TRUE(button.GetPlaneRect().IsEmpty());
    EXPECT_EQ(Differing(far, without, far.rect()), 0);

    // Inside: drawn centred on its position.
    const ScreenPoint centre = ZoneCentre(kAreaPoint);
    plane.latitude = task.GetPoint(kAreaPoint)->zone.lat;
    plane.longitude = task.GetPoint(kAreaPoint)->zone.lon;
    button.SetPlaneData(plane);
    const QImage inside = Paint();
    const ScreenRect symbol = button.GetPlaneRect();
    ASSERT_FALSE(symbol.IsEmpty());
    EXPECT_NEAR((symbol.left + symbol.right) / 2, centre.x, 1);
    EXPECT_NEAR((symbol.top + symbol.bottom) / 2, centre.y, 1);
    EXPECT_GT(Differing(inside, without, inside.rect()), 0);
    const int side = symbol.Width();
    ASSERT_GT(side, 4);

    // Its centre a quarter of the symbol beyond the left edge: drawn, cut at the edge.
    double lat = 0.0;
    double lon = 0.0;
    const int y = 40; // above the task lines and clear of the zone's edge at the left
    button.Projection().ToLatLon(-side / 4, y, lon, lat);
    plane.latitude = lat;
    plane.longitude = lon;
    button.SetPlaneData(plane);
    const QImage edge = Paint();
    const ScreenRect clipped = button.GetPlaneRect();
    ASSERT_FALSE(clipped.IsEmpty());
    EXPECT_LT(clipped.left, 0);
    EXPECT_GT(clipped.right, 0);
    EXPECT_GT(Differing(edge, without, QRect(0, clipped.top, clipped.right, side)), 0);
    EXPECT_EQ(Differing(edge, without, QRect(clipped.right + 1, 0, 240, 320)), 0);

    // Just beyond the edge: its right edge left of 0.
    button.Projection().ToLatLon(-side, y, lon, lat);
    plane.latitude = lat;
    plane.longitude = lon;
    button.SetPlaneData(plane);
    const QImage gone = Paint();
    EXPECT_TRUE(button.GetPlaneRect().IsEmpty());
    EXPECT_EQ(Differing(gone, without, gone.rect()), 0);
}

TEST_F(ObsZoneButtonTest, NavBoxesAreCopiedFromTheProfileAndRowedFromTheBottom) {
    Open(kAreaPoint);
    button.AddNavBox(22);
    button.AddNavBox(25);
    button.AddNavBox(34);
    button.AddNavBox(10);  // the aircraft is no box
    button.AddNavBox(999); // the profile has none
    ASSERT_EQ(button.GetNavBoxCount(), 3);
    button.ArrangeNavBoxes();
    int x = 0;
    for (int i = 0; i < 3; ++i) {
        const CNavBoxSym* box = button.GetNavBox(i);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->IsVisible());
        EXPECT_FALSE(box->IsTransparent());
        EXPECT_EQ(box->GetRect().bottom, 320);
        EXPECT_EQ(box->GetRect().left, x);
        x = box->GetRect().right;
    }
    EXPECT_EQ(button.GetNavBox(3), nullptr);
    // The profile's own boxes stay as they were.
    EXPECT_NE(CSettings::FindNavItem(22, &settings.GetProfile(0)), button.GetNavBox(0));
    const QImage picture = Paint();
    const ScreenRect box = button.GetNavBox(0)->GetRect();
    EXPECT_GT(Drawn(picture, QRect(box.left, box.top, box.Width(), box.Height())), 0);
}

// ---- on a page, over a whole map scene ---------------------------------------------------------

constexpr int kPageTemplateId = 9483;
constexpr plat::DlgControl kPageControls[] = {
    {plat::ControlKind::ListView, CObsZoneButton::kControlId, 0, nullptr,
     plat::DlgRect(0, 0, 160, 197), 0},
};
constexpr plat::DialogTemplate kPageTemplate{kPageTemplateId, 0, L"Task", 160, 197, kPageControls};

class Page : public plat::Dialog {
public:
    Page() : plat::Dialog(kPageTemplateId, nullptr) {}
    ~Page() override { Destroy(); }
};

TEST(ObsZoneButtonPageTest, SnapshotsOfAnAreaPointAtBothScreenSizes) {
    plat::RegisterDialogTemplate(kPageTemplate);
    test::MapScene scene(test::MapSceneRecipe::Small());
    // Terrain, airspaces and waypoints around the area, as the first map page shows them. The
    // second turnpoint lies over the scene's terrain.
    constexpr int kPoint = 2;
    scene.settings.GetProfile(0).terrainResolution = 2;
    {
        const std::lock_guard lock(scene.taskCS);
        CObsZone& zone = scene.task.GetPoint(kPoint)->zone;
        zone.useDefaults = false;
        zone.aat = true;
        zone.style = CObsZone::kStyleFixed;
        zone.r1 = 12000;
        zone.a1 = kPi;
        zone.ClearOutline();
        scene.task.Recalculate();
    }
    const CObsZone& zone = scene.task.GetPoint(kPoint)->zone;
    CPlaneData plane;
    plane.latitude = zone.lat + 3000.0 / EarthRadius;
    plane.longitude = zone.lon;
    plane.track = 0.5;
    plane.baroAltitude = 1200.0;
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        SCOPED_TRACE(w);
        ASSERT_TRUE(plat::Screen::SetSize(w, h));
        Page page;
        ASSERT_TRUE(page.CreateModeless());
        CObsZoneButton button;
        ASSERT_TRUE(button.SubclassDlgItem(CObsZoneButton::kControlId, page));
        EXPECT_EQ(page.GetDlgItem(CObsZoneButton::kControlId), button.Widget());
        button.SetPointIndex(kPoint);
        button.SetPlaneData(plane);
        for (const int id : {22, 25, 34, 37}) {
            button.AddNavBox(id);
        }
        button.ArrangeNavBoxes();
        test::Picture(page.Widget());
        ASSERT_GE(QueuedSlices(button), 1u);
        RenderAll(button);
        EXPECT_FALSE(button.IsRendering());
        const QImage shot = test::Picture(page.Widget());
        EXPECT_GT(test::ColouredPixels(shot, shot.rect()), 0);
        EXPECT_FALSE(button.GetPlaneRect().IsEmpty());
        EXPECT_TRUE(test::WriteSnapshot(shot, "ObsZoneButton_" + std::to_string(w) + "x" +
                                                  std::to_string(h)));
        button.Destroy();
        page.Destroy();
    }
    plat::Screen::Reset();
}

} // namespace
