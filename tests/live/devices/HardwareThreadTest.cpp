// ctest-labels: threads
// The instrument registry between its threads: the reader thread hands it an LX1600's talk
// from a pseudo-terminal while the user-interface thread runs the timer, changes settings and
// windows and reads the values, and the target thread sends navigation data and alarms. Run
// under ThreadSanitizer (scripts/test --tsan) it shows the registry's lock "HardwareCS" keeps
// the devices, the values and the settings copy whole, and that it never waits for the
// reader's lock while holding its own.
#include "live/computer/ComputerTestSupport.h"
#include "live/devices/DeviceTestSupport.h"
#include "live/devices/HardwareRig.h"
#include "navdata/target/TargetData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

namespace {

using devtest::HardwareRig;
using devtest::Sentence;
using devtest::WaitUntil;

TEST(HardwareThreadTest, ReaderUserInterfaceAndTargetThreadsShareTheRegistry) {
    test::LiveSettings settings;
    HardwareRig rig;
    ASSERT_TRUE(rig.Ok());
    ASSERT_TRUE(rig.Start());
    CZelHardware& hw = rig.Hardware();

    constexpr int kRounds = 300;
    std::atomic<bool> done{false};
    std::atomic<bool> roundsDone{false};
    std::atomic<bool> writerOk{true};
    // The instrument: its four sentences and a GPS block, round after round, the MacCready
    // value changing every round.
    std::thread instrument([&] {
        for (int i = 0; i < kRounds && writerOk; ++i) {
            const std::string mc = std::to_string(i % 50 / 10) + "." + std::to_string(i % 10);
            std::string bytes = Sentence("LXWP1,1600,4711,2.1") +
                                Sentence("LXWP2," + mc + ",1.1,5,,,," + std::to_string(i % 90)) +
                                Sentence("LXWP3,65436,1,2,3,4,5,6,7,8,90,0.5,G,9") +
                                Sentence("LXWP5,1,2,3,4,5,6,7,8,9,10,11,12,13") +
                                Sentence("GPRMC,120000,A,4730.000,N,01115.000,E,50,90,150723,,") +
                                Sentence("LXWP0,Y,100,500,1.5,,,,,,,,");
            writerOk = rig.Pty().Send(bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        roundsDone = true;
    });
    // Whatever the program sends goes somewhere, so the port never backs up.
    std::thread drain([&] {
        while (!done) {
            (void)rig.Receive(1000, 20);
        }
    });
    std::thread target([&] {
        CPlaneData state;
        CTargetData goal(L"Target");
        goal.dist = 1000.0;
        int i = 0;
        while (!done) {
            hw.SendNavData(state, goal);
            hw.Alarm(i++ % 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // The user-interface thread.
    int i = 0;
    while (!roundsDone) {
        ++i;
        hw.OnTimer();
        CHwData values;
        hw.GetHwData(values);
        EXPECT_TRUE(IsUnknown(values.mc) || (values.mc >= 0.0 && values.mc <= 4.9));
        settings->flightProps.mc = (i % 30) / 10.0;
        hw.OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
        hw.SetVolume(i % 100);
        hw.EnableUpdates(i % 7 != 0);
        hw.SetNotifyWindow(i % 3 == 0 ? CNotifyPoster::kNoWindow : devtest::kMapWnd);
        (void)hw.GetDisplayName(i % CZelHardware::kDeviceCount);
        (void)hw.GetDeviceText(0);
        (void)hw.GetSelected();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    instrument.join();
    ASSERT_TRUE(writerOk);
    // The last values, once updates are allowed for good.
    hw.EnableUpdates(true);
    ASSERT_TRUE(rig.Pty().Send(Sentence("LXWP2,4.2,1.1,5,,,,42")));
    EXPECT_TRUE(WaitUntil([&] {
        CHwData v;
        hw.GetHwData(v);
        return v.mc == 4.2;
    }));
    EXPECT_EQ(hw.GetSelected(), 0);
    hw.OnTimer();
    EXPECT_EQ(settings->instrumentValue, 42);
    done = true;
    target.join();
    drain.join();
}

} // namespace
