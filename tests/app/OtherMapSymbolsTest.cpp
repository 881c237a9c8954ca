#include "app/map/MapWnd.h"

#include "ThreadTestSupport.h"
#include "app/ProgramMapSymLinks.h"
#include "app/ZelTargetThread.h"
#include "config/settings/Settings.h"
#include "config/symbols/StfSym.h"
#include "core/base/ZelCS.h"
#include "platform/gui/draw/DC.h"
#include "platform/gui/draw/Surface.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/InstalledMapSymbols.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr Color kBlack = 0x000000;

// A target thread that is never started, with the aircraft state the test gives it.
class StateTarget : public CZelTargetThread {
public:
    void SetState(double airspeed, double vario, int fixStatus) {
        const std::lock_guard lock(Lock());
        CPlaneData& state = PlaneDataLocked();
        state.airspeed = airspeed;
        state.vario[0] = vario;
        state.fixStatus = fixStatus;
    }
};

class OtherMapSymbolsTest : public ::testing::Test {
protected:
    ~OtherMapSymbolsTest() override { plat::MessageQueue::Instance().Dispatch(); }

    test::InstalledMapSymbols mapSymbols;
    apptest::DrawStores stores;
    CSettings& settings = stores.settings;
};

// The map window hands the speed-to-fly bar the aircraft's airspeed, vario and fix with the
// working polar and the MacCready setting on every update, and draws it.
TEST_F(OtherMapSymbolsTest, MapWindowFeedsAndDrawsTheSpeedToFlyBar) {
    CMapProfile& profile = settings.GetProfile(0);
    auto* stf = dynamic_cast<CStfSym*>(profile.FindSymbol(CMapSym::kIdStf));
    ASSERT_NE(stf, nullptr);
    stf->SetVisible(true);
    settings.workingPolar.A = 0.001;
    settings.workingPolar.B = -0.1;
    settings.flightProps.mc = 1.0;

    StateTarget target;
    CMapWnd map;
    map.SetTargetThread(&target);
    ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}));
    {
        plat::Surface scratch(1, 1, plat::Surface::Format::Rgb32);
        plat::DC dc(scratch);
        stf->Layout(dc, profile, 240, 320);
    }
    struct Case {
        double airspeed, vario;
        int fix;
        double value;
    };
    const Case cases[] = {
        {30.0, -1.0, 5, 16.0}, // -5 ((2 A 30 + B) 30 - 1 - 1): slower, the bar points down
        {10.0, 2.0, 3, -1.0},  // -5 ((2 A 10 + B) 10 + 2 - 1): faster, up
        {30.0, -1.0, 0, 0.0},  // no fix, no bar
    };
    for (const Case& c : cases) {
        target.SetState(c.airspeed, c.vario, c.fix);
        map.Update(0, &target);
        EXPECT_NEAR(stf->GetStfValue(), c.value, 1e-9) << c.airspeed;
    }

    target.SetState(30.0, -1.0, 5);
    map.Update(0, &target);
    ASSERT_NEAR(stf->GetStfValue(), 16.0, 1e-9);
    const ScreenRect r = stf->GetRect();
    const int x = (r.left + r.right) / 2;
    const int y0 = r.top + r.Height() / 2;
    const QImage& picture = map.BackBuffer().Image();
    int below = 0;
    for (int y = y0; y < r.bottom; ++y) {
        below += (picture.pixel(x, y) & 0xFFFFFF) == kBlack ? 1 : 0;
    }
    EXPECT_EQ(below, 16);
    test::WriteSnapshot(picture, "MapWnd_StfBar");
    map.SetTargetThread(nullptr);
}

// Without a map window the symbols are told there is none; the drag frame then snaps to the
// reference area.
TEST(ProgramMapSymLinks, NoMapWindowNoSize) {
    ProgramMapSymLinks links;
    int w = -1;
    int h = -1;
    EXPECT_FALSE(links.MapWindowSize(w, h));
    EXPECT_EQ(w, -1);
}

} // namespace
