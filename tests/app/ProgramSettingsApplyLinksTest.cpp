// ctest-labels: threads
// Applying the input bit 0x80 in the program: the real reader thread is made anew on the port
// the settings now name (pseudo-terminals stand for the receivers), with the start-up window
// over the map window while the waits run, and fixes flow from the new port afterwards.
#include "app/ProgramSettingsApplyLinks.h"
#include "app/ProgramSettingsServices.h"
#include "app/SplashWnd.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/SettingsTestServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "live/readers/ReaderSettings.h"
#include "live/readers/ReaderTestSupport.h"
#include "live/readers/ReaderThread.h"
#include "live/readers/gui/QueueNotifyPoster.h"
#include "live/state/PlaneData.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"
#include "platform/os/SerialPort.h"
#include "support/PtyPair.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

namespace {

constexpr std::uint32_t kNewFix = plat::WM_USER + 113;

using readertest::Sentence;
using readertest::WaitUntil;

// A valid fix at 47 degrees and `minutes` north, 11 degrees east.
std::string Fix(int second, int minutes) {
    char hms[16];
    std::snprintf(hms, sizeof hms, "12%02d%02d.00", second / 60 % 60, second % 60);
    const std::string lat = "47" + std::to_string(minutes) + ".0000";
    return Sentence("GPGGA," + std::string(hms) + "," + lat +
                    ",N,01100.0000,E,1,08,1.0,500.0,M,"
                    "47.0,M,,") +
           Sentence("GPRMC," + std::string(hms) + ",A," + lat +
                    ",N,01100.0000,E,50.0,90.0,150723,2.5,E");
}

double LatitudeOf(int minutes) {
    return (47.0 + minutes / 60.0) * std::numbers::pi / 180.0;
}

// Sends a fix every 20 ms on a pseudo-terminal until it goes.
class Receiver {
public:
    Receiver(test::PtyPair& pty, int minutes) {
        m_thread = std::thread([this, &pty, minutes] {
            for (int i = 0; !m_stop.load(); ++i) {
                pty.Send(Fix(i, minutes));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Receiver() {
        m_stop.store(true);
        m_thread.join();
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class ProgramSettingsApply : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_first.Ok());
        ASSERT_TRUE(m_second.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", m_first.Slave()));
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM5", m_second.Slave()));
        ASSERT_TRUE(m_map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
        m_settings.system.reader = 0;
        m_settings.serialReader.comParams = L"COM4:9600,N,8,1";

        m_poster->SetMapWindow(m_map.Handle());
        ReaderServices services;
        services.settings = [] { return ReaderSettingsFrom(*GetAppSettings()); };
        services.windows = m_poster;
        m_reader = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        // Until the target thread exists, the map window hears of new fixes from the reader.
        m_reader->AddNotifyWnd(m_map.Handle());
        m_links.SetReaderThread(m_reader.get());
        m_links.SetMapWindow(m_map.Handle());
        m_reader->Resume();
    }
    void TearDown() override {
        m_reader->Stop();
        m_reader.reset();
        CloseAppSplash();
        plat::MessageQueue::Instance().RemoveAll(m_map.Handle());
        plat::SerialPort::ResetPortTable();
    }

    double PublishedLatitude() {
        CPlaneData plane;
        m_reader->GetPlaneData(plane);
        return plane.latitude;
    }
    bool Queued(std::uint32_t msg, plat::WParam wParam) {
        plat::Message m;
        while (plat::PeekMessage(m, m_map.Handle(), msg, msg, true)) {
            if (m.wParam == wParam) {
                return true;
            }
        }
        return false;
    }

    test::LiveSettingsRig m_rig;
    CSettings& m_settings = m_rig.settings;
    test::PtyPair m_first;
    test::PtyPair m_second;
    plat::Window m_map;
    std::shared_ptr<CQueueNotifyPoster> m_poster = std::make_shared<CQueueNotifyPoster>();
    std::unique_ptr<CReaderThread> m_reader;
    ProgramSettingsApplyLinks m_links;
    ScopedInstall<SettingsApplyLinks> m_useLinks{m_links};
};

TEST_F(ProgramSettingsApply, InputBitRestartsTheReaderOnTheNewPort) {
    {
        Receiver first(m_first, 10);
        ASSERT_TRUE(
            WaitUntil([&] { return std::abs(PublishedLatitude() - LatitudeOf(10)) < 1e-9; }));
    }
    m_settings.serialReader.comParams = L"COM5:9600,N,8,1";
    plat::MessageQueue::Instance().RemoveAll(m_map.Handle());

    Receiver second(m_second, 20);
    ApplySettings(SettingsChange::kInput);

    // The fix wait ended on a good fix from the new port: no request for another input, and
    // the start-up window made for the restart is gone again.
    EXPECT_FALSE(Queued(plat::WM_COMMAND, kCmdNoPositionData));
    EXPECT_EQ(GetAppSplash(), nullptr);
    EXPECT_EQ(m_reader->GetMode(), CReaderThread::kModeSerial);
    EXPECT_TRUE(WaitUntil([&] { return std::abs(PublishedLatitude() - LatitudeOf(20)) < 1e-9; }));
    // The first port is no longer read: what it sends now never arrives.
    m_first.Send(Fix(1, 30));
    const std::uint64_t passes = m_reader->GetPassCount();
    ASSERT_TRUE(WaitUntil([&] { return m_reader->GetPassCount() > passes + 20; }));
    EXPECT_NEAR(PublishedLatitude(), LatitudeOf(20), 1e-9);
    EXPECT_TRUE(std::filesystem::exists(m_rig.RecoveryFile()));
}

TEST_F(ProgramSettingsApply, ASilentNewPortAsksForAnotherInputAndKeepsAShownStartUpWindow) {
    ASSERT_NE(ShowAppSplash(&m_map), nullptr);
    // The settings change once the reader thread has made its first reader, as the settings
    // sheet changes them long after start-up.
    ASSERT_TRUE(WaitUntil([&] { return m_reader->GetPassCount() > 0; }));
    m_settings.serialReader.comParams = L"COM5:9600,N,8,1";
    {
        const plat::ScopedTimeScale fast(
            20.0); // the 8 s of the fix wait in less than half a second
        ApplySettings(SettingsChange::kInput);
    }
    EXPECT_TRUE(Queued(plat::WM_COMMAND, kCmdNoPositionData));
    ASSERT_NE(GetAppSplash(), nullptr); // it was there before: it stays
}

// Switching the map profile applies its mask through the program's settings services: the
// reader is left alone and the recovery file is written.
TEST_F(ProgramSettingsApply, MapCommandsApplyTheirMasks) {
    ProgramSettingsServices program;
    program.ApplySettingsChange(SettingsChange::kProfileSwitch);
    EXPECT_TRUE(std::filesystem::exists(m_rig.RecoveryFile()));
    EXPECT_EQ(GetAppSplash(), nullptr);
}

TEST_F(ProgramSettingsApply, TheNewestFixNoticeCountsAndStaysQueued) {
    m_reader->Stop();
    const plat::WindowHandle map = m_map.Handle();
    int status = -1;
    EXPECT_FALSE(m_links.PeekFixNotice(status));
    ASSERT_TRUE(plat::PostMessage(map, kNewFix, 2 * 256, 0));
    ASSERT_TRUE(plat::PostMessage(map, kNewFix, 5 * 256, 0));
    ASSERT_TRUE(m_links.PeekFixNotice(status));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(map, kNewFix, kNewFix), 1u);
    ASSERT_TRUE(m_links.PeekFixNotice(status));
    EXPECT_EQ(status, 5);
}

} // namespace
