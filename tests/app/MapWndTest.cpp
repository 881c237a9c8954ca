// ctest-labels: threads
#include "app/map/MapWnd.h"

#include "ThreadTestSupport.h"
#include "app/DrawObj.h"
#include "app/ProgramMessages.h"
#include "app/ProgramSettingsApplyLinks.h"
#include "app/ZelDrawThread.h"
#include "app/ZelTargetThread.h"
#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "live/airspace/AirspaceContainer.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "platform/os/SerialPort.h"
#include "support/Eventually.h"
#include "support/InstalledMapSymbols.h"
#include "support/PtyPair.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include "../live/airspace/AirspaceSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr Color kWhite = 0xFFFFFF;
constexpr Color kBlack = 0x000000;

Color PixelOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return static_cast<Color>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

// The virtual screen of one test, back to the handheld's size afterwards.
class ScreenSize {
public:
    ScreenSize(int width, int height) { plat::Screen::SetSize(width, height); }
    ~ScreenSize() { plat::Screen::SetSize(240, 320); }
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;
};

// The program's stores as the map needs them: the settings with the default symbols, the task
// with its lock, and the sample airspaces around the replayed flight.
class MapWndTest : public ::testing::Test {
protected:
    MapWndTest() {
        CMapProfile& profile = settings.GetProfile(0);
        profile.showCurTrk = true;
        test::zmb::OpenOk(airspace, test::zmb::WriteSamples(dir));
        // The program gives the aircraft its shape from the symbol sets it loads at start.
        auto* plane = dynamic_cast<CPolySym*>(profile.FindSymbol(CMapSym::kIdAirplane));
        for (CSymDef* def : CSymbols::BuiltInSymDefs()) {
            if (plane != nullptr && def->GetName() == L"Glider 1") {
                plane->SetSymDef(def);
            }
        }
    }
    ~MapWndTest() override { plat::MessageQueue::Instance().Dispatch(); }

    CMapProfile& Profile() { return settings.GetProfile(0); }
    ScreenPoint AirplaneCenter() {
        ScreenPoint c;
        Profile().FindSymbol(CMapSym::kIdAirplane)->GetCenter(c);
        return c;
    }

    test::InstalledMapSymbols mapSymbols;
    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
    test::TempDir dir;
    CAirspaceContainer airspace;
    ScopedGlobal airspaceGlobal{airspace};
};

// Reader, target and draw threads replay a flight into the map window; the composed frame is
// grabbed at two screen sizes.
TEST_F(MapWndTest, ReplayedFlightShowsTheMapUnderTheAircraftSymbol) {
    struct Case {
        int width;
        int height;
        const char* snapshot;
    };
    const Case cases[] = {{240, 320, "MapWndReplay_240x320"}, {480, 640, "MapWndReplay_480x640"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snapshot);
        ScreenSize screen(c.width, c.height);
        auto reader = apptest::MakeReplayReader();
        CZelTargetThread target;
        CZelDrawThread draw;
        {
            CMapWnd map;
            map.SetTargetThread(&target);
            map.SetDrawThread(&draw);
            ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, c.width, c.height}));
            ASSERT_EQ(map.BackBuffer().Width(), c.width);
            ASSERT_EQ(map.BackBuffer().Height(), c.height);
            target.SetNotifyWnd(map.Handle());
            draw.SetNotifyWnd(map.Handle());
            // The program is ready: the surfaces take the screen's size, the threads run.
            map.Send(msg::kNotice, 0, 0);
            // The first sizing placed the aircraft and let the draw thread render around it.
            const ScreenPoint centre = AirplaneCenter();
            EXPECT_EQ(centre.x, c.width / 2);
            EXPECT_EQ(draw.GetPlaneScreenPos(), centre);

            reader->AddConsumer(&target);
            reader->AddConsumer(&draw);
            reader->Resume();
            auto pump = [] { plat::MessageQueue::Instance().Dispatch(); };
            ASSERT_TRUE(test::Eventually([&] {
                pump();
                return std::fabs(map.ViewData().latitude - apptest::kLastLat) < 1e-9 &&
                       draw.GetRenderCount() >= 1;
            }));
            // One more notice after the flight's end shows the newest render.
            const std::uint64_t updates = map.GetUpdateCount();
            reader->RequestRefresh();
            ASSERT_TRUE(test::Eventually([&] {
                pump();
                return map.GetUpdateCount() > updates;
            }));
            reader->Stop();
            target.Stop();
            draw.Stop();
            reader->RemoveAllConsumers();
            map.Update(1, nullptr);

            const QImage& image = map.BackBuffer().Image();
            test::WriteSnapshot(image, c.snapshot);

            // The aircraft's position lies under the aircraft symbol.
            EXPECT_GT(map.ViewData().fixStatus, 2);
            // The last 3-D fix is where the simulator would start.
            EXPECT_NEAR(settings.simReader.lat, apptest::kLastLat, 1e-9);
            EXPECT_DOUBLE_EQ(settings.simReader.lon, map.ViewData().longitude);
            int px = 0;
            int py = 0;
            map.Projection().ToScreen(map.ViewData().longitude, map.ViewData().latitude, px, py);
            EXPECT_NEAR(px, centre.x, 1);
            EXPECT_NEAR(py, centre.y, 1);
            // With a 3-D fix the aircraft is drawn: black around its centre.
            int black = 0;
            for (int y = centre.y - 3; y <= centre.y + 3; ++y) {
                for (int x = centre.x - 3; x <= centre.x + 3; ++x) {
                    black += PixelOf(image, x, y) == kBlack ? 1 : 0;
                }
            }
            EXPECT_GE(black, 5);
            EXPECT_TRUE(dynamic_cast<CAirplaneSym*>(Profile().FindSymbol(CMapSym::kIdAirplane))
                            ->GetBlink());

            // Painting copies the composed frame to the window unchanged.
            const QImage painted = map.Widget()->grab().toImage();
            test::WriteSnapshot(painted, std::string(c.snapshot) + "_painted");
            ASSERT_EQ(painted.width(), c.width);
            ASSERT_EQ(painted.height(), c.height);
            int differ = 0;
            for (int y = 0; y < c.height; y += 2) {
                for (int x = 0; x < c.width; x += 2) {
                    differ += PixelOf(painted, x, y) != PixelOf(image, x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differ, 0);

            // Elsewhere the frame is the finished render, shifted so that its aircraft point
            // lies on the symbol's centre.
            CDrawObj* surface = nullptr;
            draw.LockSurface(surface);
            ASSERT_NE(surface, nullptr);
            ASSERT_TRUE(surface->valid);
            int sx = 0;
            int sy = 0;
            surface->Projection().ToScreen(map.ViewData().longitude, map.ViewData().latitude, sx,
                                           sy);
            const int dx = centre.x - sx;
            const int dy = centre.y - sy;
            int same = 0;
            int inked = 0;
            int compared = 0;
            const QImage& rendered = surface->Surface().Image();
            for (int y = 20; y < c.height; y += 3) {
                for (int x = 0; x < c.width; x += 3) {
                    const int u = x - dx;
                    const int v = y - dy;
                    if (u < 0 || v < 0 || u >= surface->extentX || v >= surface->extentY) {
                        continue;
                    }
                    ++compared;
                    const Color r = PixelOf(rendered, u, v);
                    same += PixelOf(image, x, y) == r ? 1 : 0;
                    inked += r != kWhite ? 1 : 0;
                }
            }
            draw.UnlockSurface();
            EXPECT_GT(compared, 100);
            EXPECT_GT(same, compared * 8 / 10);
            EXPECT_GT(inked, 10); // the airspaces around the flight
            // The page number in the top-left corner.
            int number = 0;
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) {
                    number += PixelOf(image, x, y) == kBlack ? 1 : 0;
                }
            }
            EXPECT_GT(number, 3);
        }
    }
}

// Without a 3-D fix the aircraft blinks: the blink flag alternates from update to update; a
// 3-D fix keeps it on.
TEST_F(MapWndTest, AircraftBlinksWithoutA3DFix) {
    CZelTargetThread target; // never started: the updates read its (empty) state
    CMapWnd map;
    map.SetTargetThread(&target);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    auto* plane = dynamic_cast<CAirplaneSym*>(Profile().FindSymbol(CMapSym::kIdAirplane));
    ASSERT_NE(plane, nullptr);
    // The thread's state has no fix (status below 2).
    bool last = plane->GetBlink();
    int changes = 0;
    for (int i = 0; i < 6; ++i) {
        map.Update(0, &target);
        changes += plane->GetBlink() != last ? 1 : 0;
        last = plane->GetBlink();
    }
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(map.GetNoFixCount(), 6);
    map.SetTargetThread(nullptr);
}

// A redraw asked for before the first position reached the map (a page switched, the target
// set while the receiver still searches) places the finished map where the draw thread drew it:
// the unknown position is no place to move it to.
TEST_F(MapWndTest, AMapFinishedBeforeTheFirstPositionIsShownWhereItWasDrawn) {
    // A receiver on a serial port that is silent: the reader publishes its substitute records
    // (no fix), on which the draw thread renders.
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", pty.Slave()));
    ReaderSettings readerSettings;
    readerSettings.reader = 0;
    readerSettings.comParams = L"COM4:4800,N,8,1";
    ReaderServices services;
    services.settings = [readerSettings] { return readerSettings; };
    CReaderThread reader(L"ReaderThread", 0, 3, std::move(services));
    CZelTargetThread target;
    CZelDrawThread draw;
    {
        CMapWnd map;
        map.SetTargetThread(&target);
        map.SetDrawThread(&draw);
        ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
        map.Send(msg::kNotice, 0, 0);
        reader.AddConsumer(&draw);
        reader.Resume();
        ASSERT_TRUE(test::Eventually([&] { return draw.GetRenderCount() >= 1; }));
        ASSERT_TRUE(IsUnknown(map.ViewData().longitude));
        map.Update(1, nullptr);
        const ScreenPoint origin{0, 0};
        int x = -1;
        int y = -1;
        CDrawObj* surface = nullptr;
        draw.LockSurface(surface);
        ASSERT_NE(surface, nullptr);
        double lon = 0.0;
        double lat = 0.0;
        surface->Projection().ToLatLon(origin.x, origin.y, lon, lat);
        draw.UnlockSurface();
        map.Projection().ToScreen(lon, lat, x, y);
        EXPECT_EQ(x, origin.x);
        EXPECT_EQ(y, origin.y);
        map.SetTargetThread(nullptr);
        map.SetDrawThread(nullptr);
    }
    reader.Stop();
    plat::SerialPort::ResetPortTable();
}

// Fix notices that queue up while one is handled are dropped: the newest is shown once.
TEST_F(MapWndTest, QueuedFixNoticesAreHandledOnceWithTheNewest) {
    CZelTargetThread target;
    CZelTargetThread stranger;
    CMapWnd map;
    map.SetTargetThread(&target);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    const auto source = reinterpret_cast<plat::LParam>(static_cast<CZelNMEAThread*>(&target));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(map.Post(msg::kNewData, 3u << msg::kNewDataStatusShift, source));
    }
    plat::MessageQueue::Instance().Dispatch();
    EXPECT_EQ(map.GetUpdateCount(), 1u);
    // A notice from a thread the window was not given carries no data for it.
    map.Send(msg::kNewData, 0,
             reinterpret_cast<plat::LParam>(static_cast<CZelNMEAThread*>(&stranger)));
    EXPECT_EQ(map.GetUpdateCount(), 1u);
    // The altitude-band notice is kept for the warning.
    map.Send(CZelTargetThread::kMsgAltitudeBand, 1, 0);
    EXPECT_TRUE(map.IsApproachBand());
    map.Send(CZelTargetThread::kMsgAltitudeBand, 0, 0);
    EXPECT_FALSE(map.IsApproachBand());
    map.SetTargetThread(nullptr);
}

// The statistics and info pages show in place of the map; back on a map page the map shows
// again.
TEST_F(MapWndTest, ThePagesWithoutAMapShowTheStatisticsAndTheInfoPage) {
    CMapWnd map;
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    QImage pages[2];
    for (int i = 0; i < 2; ++i) {
        settings.system.page = i == 0 ? CMapWnd::kStatisticsPage : CMapWnd::kInfoPage;
        map.Update(1, nullptr);
        pages[i] = map.BackBuffer().Image().copy();
        test::WriteSnapshot(pages[i], i == 0 ? "MapWndStatisticsPage" : "MapWndInfoPage");
        int inked = 0;
        for (int y = 0; y < pages[i].height(); y += 2) {
            for (int x = 0; x < pages[i].width(); x += 2) {
                inked += PixelOf(pages[i], x, y) != kWhite ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 20) << i;
    }
    EXPECT_NE(pages[0], pages[1]);
    settings.system.page = 0;
    map.Update(1, nullptr);
    // The aircraft (no data yet) at the middle.
    const ScreenPoint centre = AirplaneCenter();
    int black = 0;
    for (int y = centre.y - 3; y <= centre.y + 3; ++y) {
        for (int x = centre.x - 3; x <= centre.x + 3; ++x) {
            black += PixelOf(map.BackBuffer().Image(), x, y) == kBlack ? 1 : 0;
        }
    }
    EXPECT_GE(black, 5);
}

// Applying settings reaches the draw thread the map window shows, and lays out its symbols
// again with the aircraft on the draw thread's aircraft point.
TEST_F(MapWndTest, SettingsApplyReachesTheDrawThreadThroughTheMapWindow) {
    CZelDrawThread draw; // never started: requests stay pending
    CMapWnd map;
    map.SetDrawThread(&draw);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    ProgramSettingsApplyLinks links;
    EXPECT_FALSE(links.DrawThreadExists());
    links.SetMapWindow(map.Handle());
    ASSERT_TRUE(links.DrawThreadExists());
    EXPECT_FALSE(links.IsMapDrawn());
    links.RequestRedraw(0x10);
    EXPECT_EQ(links.PendingRedraw(), 0x10u);

    draw.SetPlaneScreenPos(ScreenPoint{100, 200});
    links.RelayoutSymbols(0x10);
    EXPECT_EQ(AirplaneCenter(), (ScreenPoint{100, 200}));
    map.SetDrawThread(nullptr);
    EXPECT_FALSE(links.DrawThreadExists());
}

} // namespace
