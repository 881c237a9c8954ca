// ctest-labels: threads
#include "live/readers/ReaderThread.h"

#include "core/base/ZelTime.h"
#include "live/readers/FileReader.h"
#include "live/readers/ReaderConsumer.h"
#include "live/readers/ReaderTestSupport.h"
#include "platform/os/SerialPort.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using readertest::GpsBlock;
using readertest::MakeGpsBlock;
using readertest::PtyPair;
using readertest::RecordingPoster;
using readertest::WaitUntil;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr std::uint32_t kNew = CReaderThread::kMsgNewData;
constexpr std::uint32_t kNotice = CReaderThread::kMsgNotice;
constexpr CNotifyPoster::Window kMapWnd = 7;
constexpr CNotifyPoster::Window kPageWnd = 11;

class FakeConsumer : public CReaderConsumer {
public:
    void SetSource(CReaderThread* source) override { m_source.store(source); }
    void SignalNewData() override { m_signals.fetch_add(1); }
    CReaderThread* Source() const { return m_source.load(); }
    int Signals() const { return m_signals.load(); }

private:
    std::atomic<CReaderThread*> m_source{nullptr};
    std::atomic<int> m_signals{0};
};

class ReaderThreadTest : public ::testing::Test {
protected:
    ReaderThreadTest() {
        m_settings.comParams = L"COM4:9600,N,8,1";
        m_settings.simLat = 47.5 * kDeg;
        m_settings.simLon = 11.5 * kDeg;
        m_settings.simAlt = 1500.0;
        m_settings.simTrk = 90.0 * kDeg;
        m_settings.simSpeed = 25.0;
        m_settings.simDataRate = 1000;
        m_settings.fileName = test::Fixture("reader_replay.igc").wstring();
        m_poster->SetAlive(kMapWnd, true);
        m_poster->SetAlive(kPageWnd, true);
        m_poster->SetMapWindow(kMapWnd);
    }
    void SetUp() override {
        ASSERT_TRUE(m_pty.Ok());
        ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", m_pty.Slave()));
    }
    void TearDown() override {
        m_thread.reset(); // before the tick counter goes back to the real one
        plat::SerialPort::ResetPortTable();
    }

    // A reader thread in the given mode, with every hook recording; not yet started.
    CReaderThread& Make(int mode) {
        m_settings.reader = mode;
        ReaderServices services;
        services.settings = [s = m_settings] { return s; };
        services.windows = m_poster;
        services.updatePlane = [this](CPlaneData& state, int m) {
            std::lock_guard<std::mutex> lock(m_mx);
            m_updates.push_back({state.fixStatus, state.time, m});
            state.energyAltitude = 4242.0; // a derived value the update chain would add
        };
        services.resetFlightState = [this] { m_resets.fetch_add(1); };
        services.stopLogger = [this] { m_loggerStops.fetch_add(1); };
        m_thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
        return *m_thread;
    }
    CReaderThread& Start(int mode) {
        CReaderThread& t = Make(mode);
        t.AddNotifyWnd(kPageWnd);
        t.Resume();
        EXPECT_TRUE(WaitUntil([&] {
            std::wstring text;
            int percent = 0;
            t.GetStatus(text, percent);
            return percent == 100 || mode == 4;
        }));
        return t;
    }
    // Lets the thread make at least one whole pass from now on.
    void PassTwice() {
        const std::uint64_t start = m_thread->GetPassCount();
        ASSERT_TRUE(WaitUntil([&] { return m_thread->GetPassCount() >= start + 2; }));
    }
    bool WaitForPublications(std::size_t n) {
        return WaitUntil([&] { return m_poster->Count(kNew) >= n; });
    }
    struct Update {
        int status;
        double time;
        int mode;
    };
    std::vector<Update> Updates() {
        std::lock_guard<std::mutex> lock(m_mx);
        return m_updates;
    }

    test::TempDir m_dir;
    readertest::ScopedEnv m_dataHome{"XDG_DATA_HOME", m_dir.path().string()};
    readertest::ScopedTestTicks m_ticks{100000};
    PtyPair m_pty;
    ReaderSettings m_settings;
    std::shared_ptr<RecordingPoster> m_poster = std::make_shared<RecordingPoster>();
    std::mutex m_mx;
    std::vector<Update> m_updates;
    std::atomic<int> m_resets{0};
    std::atomic<int> m_loggerStops{0};
    std::unique_ptr<CReaderThread> m_thread;
};

TEST_F(ReaderThreadTest, SetModeMakesTheReaderOfEachModeAndResetsOnRequest) {
    CReaderThread& t = Make(CReaderThread::kModeSimulation);
    EXPECT_EQ(t.GetMode(), 2); // from the settings at construction
    struct Case {
        int mode;
        bool ok;
        int modeAfter;
        const wchar_t* name;
    };
    for (const Case& c : {Case{0, true, 1, L"SerialReader"}, Case{2, true, 2, L"SimulationReader"},
                          Case{3, true, 3, L"FileReader"}, Case{1, true, 1, L"SerialReader"},
                          Case{4, false, 4, L""}, Case{-1, false, -1, L""}}) {
        EXPECT_EQ(t.SetMode(c.mode, false), c.ok) << c.mode;
        EXPECT_EQ(t.GetMode(), c.modeAfter) << c.mode;
        std::wstring text = L"?";
        int percent = -1;
        t.GetStatus(text, percent);
        EXPECT_EQ(text, c.name) << c.mode;
        EXPECT_EQ(percent, c.ok ? 100 : 0) << c.mode;
        CBaseReader* reader = t.LockReader();
        EXPECT_EQ(reader != nullptr, c.ok);
        t.UnlockReader();
    }
    EXPECT_EQ(m_resets.load(), 0);

    EXPECT_TRUE(t.SetMode(3, true));
    EXPECT_EQ(m_resets.load(), 1);
    EXPECT_EQ(m_loggerStops.load(), 1);
    EXPECT_TRUE(t.SetMode(1, true)); // the logger keeps running for the serial source
    EXPECT_EQ(m_resets.load(), 2);
    EXPECT_EQ(m_loggerStops.load(), 1);

    // Commands reach the reader.
    EXPECT_TRUE(t.SetMode(3, false));
    t.SendCommand(L"PAUSE=1");
    auto* file = dynamic_cast<CFileReader*>(t.LockReader());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->IsReplayPaused());
    t.UnlockReader();
}

TEST_F(ReaderThreadTest, ResetsOfAModeChangeRunOnTheReaderThreadBetweenFixes) {
    // Everything the hooks and the update share; owned by the hooks, so a thread that outlives
    // a failed assertion never touches a destroyed object.
    struct Shared {
        std::mutex mx;
        std::string events; // U: an update ended, R: flight state reset, S: logger stopped
        std::vector<std::thread::id> hookThreads;
        std::thread::id updateThread;
        int flightFixes = 0; // a plain field, as the flight state is: the sanitizer watches it
        std::atomic<bool> inUpdate{false};
        std::atomic<int> overlaps{0};
        std::atomic<int> entered{0};
        std::atomic<int> released{0};
    };
    auto sh = std::make_shared<Shared>();
    auto hook = [sh](char event) {
        if (sh->inUpdate.load()) {
            sh->overlaps.fetch_add(1);
        }
        sh->flightFixes = 0;
        std::lock_guard<std::mutex> lock(sh->mx);
        sh->events += event;
        sh->hookThreads.push_back(std::this_thread::get_id());
    };
    m_settings.reader = CReaderThread::kModeSimulation;
    ReaderServices services;
    services.settings = [s = m_settings] { return s; };
    services.windows = m_poster;
    services.updatePlane = [sh](CPlaneData&, int) {
        sh->inUpdate.store(true);
        ++sh->flightFixes;
        {
            std::lock_guard<std::mutex> lock(sh->mx);
            sh->updateThread = std::this_thread::get_id();
        }
        // The fix is held until the test has changed the mode: the change meets an update in
        // progress every round.
        const int round = sh->entered.fetch_add(1) + 1;
        (void)WaitUntil([&] { return sh->released.load() >= round; });
        sh->inUpdate.store(false);
        std::lock_guard<std::mutex> lock(sh->mx);
        sh->events += 'U';
    };
    services.resetFlightState = [hook] { hook('R'); };
    services.stopLogger = [hook] { hook('S'); };
    m_thread = std::make_unique<CReaderThread>(L"ReaderThread", 0, 3, std::move(services));
    CReaderThread& t = *m_thread;
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.GetPassCount() > 1; }));

    auto count = [&](char event) {
        std::lock_guard<std::mutex> lock(sh->mx);
        return std::count(sh->events.begin(), sh->events.end(), event);
    };
    constexpr int kRounds = 10;
    for (int round = 1; round <= kRounds; ++round) {
        m_ticks.Advance(999);
        ASSERT_TRUE(WaitUntil([&] { return sh->entered.load() == round; })) << round;
        ASSERT_TRUE(t.SetMode(CReaderThread::kModeSimulation, true));
        sh->released.store(round);
        ASSERT_TRUE(WaitUntil([&] { return count('S') == round; })) << round;
    }
    EXPECT_EQ(sh->overlaps.load(), 0);
    {
        std::lock_guard<std::mutex> lock(sh->mx);
        std::string expected;
        for (int round = 0; round < kRounds; ++round) {
            expected += "URS"; // the old source's fix first, then the resets
        }
        EXPECT_EQ(sh->events, expected);
        EXPECT_NE(sh->updateThread, std::this_thread::get_id());
        EXPECT_EQ(std::count(sh->hookThreads.begin(), sh->hookThreads.end(), sh->updateThread),
                  2 * kRounds);
    }

    // A reset asked for just before the thread ends still happens on the thread; once it has
    // ended, SetMode resets at once.
    sh->released.store(1 << 30);
    ASSERT_TRUE(t.SetMode(CReaderThread::kModeSimulation, true));
    t.Stop();
    ASSERT_TRUE(t.HasEnded() || t.IsFinished());
    ASSERT_TRUE(t.SetMode(CReaderThread::kModeSerial, true));
    std::lock_guard<std::mutex> lock(sh->mx);
    EXPECT_EQ(sh->events.substr(sh->events.size() - 3), "RSR");
    ASSERT_GE(sh->hookThreads.size(), 3u);
    EXPECT_EQ(sh->hookThreads[sh->hookThreads.size() - 2], sh->updateThread);
    EXPECT_EQ(sh->hookThreads.back(), std::this_thread::get_id());
}

TEST_F(ReaderThreadTest, QueuedOutputGrowsInBlocksAndGoesOutOnTheNextPass) {
    CReaderThread& t = Make(CReaderThread::kModeSerial);
    EXPECT_EQ(t.GetOutputCapacity(), 2048);
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
        bytes += static_cast<char>('A' + i % 26);
    }
    t.QueueOutput(bytes.data(), 3000);
    EXPECT_EQ(t.GetOutputCapacity(), 4096);
    EXPECT_EQ(t.GetOutputUsed(), 3000);
    t.QueueOutput("0123456789", 10);
    t.QueueOutput(nullptr, 5);
    t.QueueOutput("x", -1);
    EXPECT_EQ(t.GetOutputCapacity(), 4096);
    t.QueueOutput(bytes.data(), 2000);
    EXPECT_EQ(t.GetOutputCapacity(), 6144); // (5010 / 2048 + 1) x 2048
    EXPECT_EQ(t.GetOutputUsed(), 5010);

    t.Resume();
    const std::string expected = bytes + "0123456789" + bytes.substr(0, 2000);
    EXPECT_EQ(m_pty.Receive(expected.size()), expected);
    EXPECT_EQ(t.GetOutputUsed(), 0);
}

TEST_F(ReaderThreadTest, OnlyTheNewestLiveNotifyWindowIsTold) {
    CReaderThread& t = Make(CReaderThread::kModeSimulation);
    const CNotifyPoster::Window a = 21;
    const CNotifyPoster::Window b = 22;
    m_poster->SetAlive(a, true);
    m_poster->SetAlive(b, true);
    t.AddNotifyWnd(a);
    t.AddNotifyWnd(b);
    t.AddNotifyWnd(23); // not a live window
    EXPECT_EQ(t.GetNotifyWndCount(), 2);

    t.PostToNotifyWnd(kNew, 5 * 256, 1);
    auto posted = m_poster->Messages(kNew);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, b);

    // The newer window is destroyed: the next publication drops it, the one after reaches a.
    m_poster->SetAlive(b, false);
    t.PostToNotifyWnd(kNew, 5 * 256, 2);
    EXPECT_EQ(m_poster->Count(kNew), 1u);
    EXPECT_EQ(t.GetNotifyWndCount(), 1);
    t.PostToNotifyWnd(kNew, 5 * 256, 3);
    posted = m_poster->Messages(kNew);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].window, a);

    // Registering again moves a window to the newest place.
    m_poster->SetAlive(b, true);
    t.AddNotifyWnd(b);
    t.AddNotifyWnd(a);
    EXPECT_EQ(t.GetNotifyWndCount(), 2);
    t.PostToNotifyWnd(kNew, 5 * 256, 4);
    EXPECT_EQ(m_poster->Messages(kNew).back().window, a);

    // Removing drops what is still queued for it.
    ASSERT_EQ(m_poster->Messages(kNew).back().window, a);
    t.RemoveNotifyWnd(a);
    for (const auto& p : m_poster->Messages(kNew)) {
        EXPECT_NE(p.window, a);
    }
    t.PostToNotifyWnd(kNew, 5 * 256, 5);
    EXPECT_EQ(m_poster->Messages(kNew).back().window, b);
    EXPECT_EQ(t.GetNotifyWndCount(), 1);
}

// Runs a hook right after queued messages were dropped: the reader thread publishing just then.
class PostOnDropPoster : public RecordingPoster {
public:
    void RemoveQueued(Window window, std::uint32_t msg) override {
        RecordingPoster::RemoveQueued(window, msg);
        if (onDrop) {
            std::exchange(onDrop, {})();
        }
    }
    std::function<void()> onDrop;
};

TEST_F(ReaderThreadTest, ARemovedNotifyWindowGetsNoNoticeThatRacedItsRemoval) {
    constexpr CNotifyPoster::Window a = 21;
    constexpr CNotifyPoster::Window b = 22;
    auto poster = std::make_shared<PostOnDropPoster>();
    poster->SetAlive(a, true);
    poster->SetAlive(b, true);
    ReaderServices services;
    services.windows = poster;
    CReaderThread t(L"ReaderThread", 0, 3, std::move(services));
    t.AddNotifyWnd(a);
    t.AddNotifyWnd(b);

    // A publication right after b's queued notices were dropped goes to a, not to b.
    poster->onDrop = [&] { t.PostToNotifyWnd(kNew, 5 * 256, 1); };
    t.RemoveNotifyWnd(b);
    auto posted = poster->Messages(kNew);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, a);

    // The same with a thread publishing all the time: once RemoveNotifyWnd has returned,
    // nothing is queued for the window.
    t.RemoveNotifyWnd(a);
    poster->RemoveQueued(a, kNew);
    std::atomic<bool> done{false};
    std::thread publisher([&] {
        while (!done.load()) {
            t.PostToNotifyWnd(kNew, 5 * 256, 2);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {
        t.AddNotifyWnd(b);
        std::this_thread::yield();
        t.RemoveNotifyWnd(b);
        ASSERT_EQ(poster->Count(kNew), 0u) << i;
    }
    done.store(true);
    publisher.join();
}

TEST_F(ReaderThreadTest, TheSimulatorPublishesAtItsDataRateAndWakesTheConsumers) {
    FakeConsumer target;
    FakeConsumer draw;
    CReaderThread& t = Make(CReaderThread::kModeSimulation);
    t.AddConsumer(&target);
    t.AddConsumer(&draw);
    EXPECT_EQ(target.Source(), &t);
    t.AddNotifyWnd(kPageWnd);
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.GetMode() == 2 && t.GetPassCount() > 1; }));

    for (int i = 1; i <= 3; ++i) {
        m_ticks.Set(100000 + 999 * i - 1);
        PassTwice();
        EXPECT_EQ(m_poster->Count(kNew), static_cast<std::size_t>(i - 1));
        m_ticks.Set(100000 + 999 * i);
        ASSERT_TRUE(WaitForPublications(static_cast<std::size_t>(i)));
        ASSERT_TRUE(WaitUntil([&] { return draw.Signals() >= i; }));
    }
    const auto posted = m_poster->Messages(kNew);
    for (const auto& p : posted) {
        EXPECT_EQ(p.window, kPageWnd);
        EXPECT_EQ(p.wParam, 5u * 256);
        EXPECT_EQ(p.lParam, reinterpret_cast<std::intptr_t>(&t));
    }
    EXPECT_EQ(target.Signals(), 3);

    CPlaneData published;
    t.GetPlaneData(published);
    EXPECT_EQ(published.fixStatus, 5);
    EXPECT_DOUBLE_EQ(published.energyAltitude, 4242.0); // the update chain ran on it
    EXPECT_EQ(published.GetName(), L"CPlaneData");      // a copy keeps its own name
    CPlaneData ahead;
    t.GetPlaneDataPredicted(2000, ahead);
    EXPECT_NEAR(ahead.time - published.time, 2.0 / 86400.0, 1e-9);
    EXPECT_GT(ahead.longitude, published.longitude);
    for (const Update& u : Updates()) {
        EXPECT_EQ(u.mode, 2);
    }

    t.RemoveAllConsumers();
    EXPECT_EQ(target.Source(), nullptr);
    m_ticks.Set(100000 + 999 * 4);
    ASSERT_TRUE(WaitForPublications(4));
    PassTwice();
    EXPECT_EQ(target.Signals(), 3);
}

TEST_F(ReaderThreadTest, APausedSourceWakesNoConsumerButARefreshDoes) {
    FakeConsumer consumer;
    CReaderThread& t = Make(CReaderThread::kModeSimulation);
    t.AddConsumer(&consumer);
    t.AddNotifyWnd(kPageWnd);
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.GetPassCount() > 1; }));
    t.Pause();
    EXPECT_TRUE(t.IsPaused());
    {
        CBaseReader* reader = t.LockReader();
        ASSERT_NE(reader, nullptr);
        EXPECT_TRUE(reader->IsPaused());
        t.UnlockReader();
    }
    m_ticks.Set(100000 + 999);
    ASSERT_TRUE(WaitForPublications(1)); // still published,
    PassTwice();
    EXPECT_EQ(consumer.Signals(), 0); // but nobody woken

    t.RequestRefresh();
    ASSERT_TRUE(WaitUntil([&] { return consumer.Signals() == 1; }));
    EXPECT_EQ(m_poster->Count(kNew), 1u); // a refresh publishes nothing

    t.Continue();
    {
        CBaseReader* reader = t.LockReader();
        EXPECT_FALSE(reader->IsPaused());
        t.UnlockReader();
    }
    m_ticks.Advance(999);
    ASSERT_TRUE(WaitUntil([&] { return consumer.Signals() == 2; }));
}

TEST_F(ReaderThreadTest, WhileFrozenTheThreadPublishesWithoutTheUpdateAndAcknowledges) {
    CReaderThread& t = Start(CReaderThread::kModeSimulation);
    m_ticks.Set(100000 + 999);
    ASSERT_TRUE(WaitForPublications(1));
    EXPECT_EQ(Updates().size(), 1u);
    EXPECT_FALSE(t.Freeze(0)); // nothing published since the request

    bool acknowledged = false;
    std::thread app([&] { acknowledged = t.Freeze(); });
    ASSERT_TRUE(WaitUntil([&] { return (t.GetFlags() & CReaderThread::kFlagFreeze) != 0; }));
    m_ticks.Advance(999);
    app.join();
    EXPECT_TRUE(acknowledged);
    ASSERT_TRUE(WaitForPublications(2));
    EXPECT_EQ(Updates().size(), 1u);
    CPlaneData published;
    t.GetPlaneData(published);
    EXPECT_EQ(published.fixStatus, 5);
    EXPECT_TRUE(IsUnknown(published.energyAltitude)); // no derived values

    t.ClearFlags(CReaderThread::kFlagFreeze);
    m_ticks.Advance(999);
    ASSERT_TRUE(WaitForPublications(3));
    EXPECT_EQ(Updates().size(), 2u);
}

TEST_F(ReaderThreadTest, ASilentPortGivesOneNoticeAndThenASubstituteEverySecond) {
    CReaderThread& t = Start(CReaderThread::kModeSerial);
    const GpsBlock first = MakeGpsBlock(0, 1000, true);
    ASSERT_TRUE(m_pty.Send(first.text));
    ASSERT_TRUE(WaitForPublications(1));
    EXPECT_EQ(m_poster->Messages(kNew)[0].wParam, 5u * 256);

    m_ticks.Set(104999);
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNotice), 0u);
    EXPECT_EQ(m_poster->Count(kNew), 1u);
    EXPECT_FALSE(t.IsNoData());

    // 5000 ms after the fix: the notice to the map window, and a substitute at once (the last
    // publication is as old).
    m_ticks.Set(105000);
    ASSERT_TRUE(WaitForPublications(2));
    auto notices = m_poster->Messages(kNotice);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].window, kMapWnd);
    EXPECT_EQ(notices[0].wParam, 2u);
    EXPECT_EQ(notices[0].lParam, 6);
    EXPECT_TRUE(t.IsNoData());
    EXPECT_EQ(m_poster->Messages(kNew)[1].wParam, 256u);
    // It shows the glider where the last fix left it (a receiver without a barometer: its
    // altitude), not at the simulator's start.
    CPlaneData substitute;
    t.GetPlaneData(substitute);
    EXPECT_EQ(substitute.fixStatus, 1);
    EXPECT_DOUBLE_EQ(substitute.latitude, first.latitude);
    EXPECT_DOUBLE_EQ(substitute.longitude, first.longitude);
    EXPECT_DOUBLE_EQ(substitute.baroAltitude, first.gpsAltitude);
    EXPECT_DOUBLE_EQ(substitute.track, first.track);
    EXPECT_DOUBLE_EQ(substitute.groundSpeed, first.groundSpeed);
    EXPECT_NEAR(substitute.time, NowUtc(), 1.0 / 24);
    EXPECT_EQ(Updates().back().status, 1); // it passes the update chain like any fix

    m_ticks.Set(105999);
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNew), 2u);
    m_ticks.Set(106000);
    ASSERT_TRUE(WaitForPublications(3));
    m_ticks.Set(130000); // one substitute per look, not one per second missed
    ASSERT_TRUE(WaitForPublications(4));
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNew), 4u);
    EXPECT_EQ(m_poster->Count(kNotice), 1u);

    // A fix ends the silence; the notice comes again only after a new silence.
    ASSERT_TRUE(m_pty.Send(MakeGpsBlock(1, 1000, true).text));
    ASSERT_TRUE(WaitForPublications(5));
    EXPECT_EQ(m_poster->Messages(kNew)[4].wParam, 5u * 256);
    EXPECT_FALSE(t.IsNoData());
    m_ticks.Set(134999);
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNotice), 1u);
    m_ticks.Set(135000);
    ASSERT_TRUE(WaitUntil([&] { return m_poster->Count(kNotice) == 2; }));
}

TEST_F(ReaderThreadTest, APausedReplayFallsSilentWithoutANotice) {
    CReaderThread& t = Start(CReaderThread::kModeFile);
    ASSERT_TRUE(WaitForPublications(1)); // the first fix is due at once
    t.SendCommand(L"PAUSE=1");
    m_ticks.Set(104999);
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNew), 1u);
    m_ticks.Set(105000);
    ASSERT_TRUE(WaitForPublications(2));
    EXPECT_EQ(m_poster->Messages(kNew)[1].wParam, 256u);
    PassTwice();
    EXPECT_EQ(m_poster->Count(kNotice), 0u); // only a silent port is announced
}

TEST_F(ReaderThreadTest, TheReplayPublishesEveryFiftyMillisecondsAtRateTwenty) {
    CReaderThread& t = Start(CReaderThread::kModeFile);
    ASSERT_TRUE(WaitForPublications(1));
    const double date = DateFromYmd(2023, 7, 15);
    CPlaneData d;
    t.GetPlaneData(d);
    EXPECT_DOUBLE_EQ(d.time, date + TimeFromHms(13, 0, 0, 0));
    const std::uint32_t start = m_ticks.Now();
    for (int k = 1; k <= 3; ++k) {
        m_ticks.Set(start + 50 * k - 1);
        PassTwice();
        EXPECT_EQ(m_poster->Count(kNew), static_cast<std::size_t>(k));
        m_ticks.Set(start + 50 * k);
        ASSERT_TRUE(WaitForPublications(static_cast<std::size_t>(k + 1)));
        t.GetPlaneData(d);
        EXPECT_DOUBLE_EQ(d.time, date + TimeFromHms(13, 0, k, 0));
    }
    for (const Update& u : Updates()) {
        EXPECT_EQ(u.mode, 3);
    }
}

TEST_F(ReaderThreadTest, AThreadWithoutAReaderRunsOnUntilAModeBringsOne) {
    CReaderThread& t = Start(4);
    ASSERT_TRUE(WaitUntil([&] { return t.GetPassCount() > 2; }));
    EXPECT_FALSE(t.HasEnded());
    EXPECT_TRUE(t.SetMode(CReaderThread::kModeSimulation, false));
    m_ticks.Advance(999);
    ASSERT_TRUE(WaitForPublications(1));
}

TEST_F(ReaderThreadTest, ModeChangesWhileThePortIsWaitedOnReopenItAtOnce) {
    CReaderThread& t = Start(CReaderThread::kModeSerial);
    for (int i = 0; i < 10; ++i) {
        PassTwice(); // the thread is in or near its wait on the port
        ASSERT_TRUE(t.SetMode(CReaderThread::kModeSerial, false));
        std::wstring text;
        int percent = 0;
        t.GetStatus(text, percent);
        ASSERT_EQ(percent, 100) << "the old reader still held the port, round " << i;
    }
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    ASSERT_TRUE(m_pty.Send(block.text));
    ASSERT_TRUE(WaitForPublications(1));
    CPlaneData d;
    t.GetPlaneData(d);
    EXPECT_DOUBLE_EQ(d.time, block.time);
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST_F(ReaderThreadTest, AnUnpluggedReceiverFallsSilentAndItsFixesFlowAgainOnceItIsBack) {
    // The link stands for the receiver's device name (/dev/ttyUSB0), which goes away with the
    // adapter and comes back as another device.
    const std::filesystem::path device = m_dir.path() / "ttyUSB0";
    readertest::PointLink(device, m_pty.Slave());
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", device.string()));
    CReaderThread& t = Start(CReaderThread::kModeSerial);
    EXPECT_EQ(t.GetPortError(), L"");
    auto percent = [&] {
        std::wstring text;
        int p = -1;
        t.GetStatus(text, p);
        return p;
    };
    auto fixes = [&] {
        const std::vector<Update> updates = Updates();
        return std::count_if(updates.begin(), updates.end(),
                             [](const Update& u) { return u.status != kFixNoData; });
    };
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m_pty.Send(MakeGpsBlock(i, 1000, false).text));
        ASSERT_TRUE(WaitUntil([&] { return fixes() == i + 1; }));
    }

    // Unplugged: the port is closed at once and the pilot can be told why.
    m_pty.CloseMaster();
    std::filesystem::remove(device);
    ASSERT_TRUE(WaitUntil([&] { return percent() == 0; })) << "the lost port still shows 100 %";
    const std::wstring lost = Wide("Lost serial port " + device.string() + ": Input/output error");
    EXPECT_EQ(t.GetPortError(), lost);

    // The silence is announced as that of a quiet receiver, 5000 ms after the last fix; the
    // window asks why with the notice.
    EXPECT_EQ(m_poster->Count(kNotice), 0u);
    m_ticks.Set(105000);
    ASSERT_TRUE(WaitUntil([&] { return m_poster->Count(kNotice) == 1; }));
    EXPECT_TRUE(t.IsNoData());
    EXPECT_EQ(t.GetPortError(), lost);
    PassTwice(); // the try due since 103000 is made at 105000 and finds no device

    // Plugged in again: the next try, 3000 ms after the last, opens it with no mode change.
    PtyPair replugged;
    ASSERT_TRUE(replugged.Ok());
    readertest::PointLink(device, replugged.Slave());
    m_ticks.Set(107999);
    PassTwice();
    EXPECT_EQ(percent(), 0);
    m_ticks.Set(108000);
    ASSERT_TRUE(WaitUntil([&] { return percent() == 100; }));
    EXPECT_EQ(t.GetPortError(), L"");
    EXPECT_EQ(t.GetMode(), CReaderThread::kModeSerial);
    for (int i = 2; i < 5; ++i) {
        const GpsBlock block = MakeGpsBlock(i, 1000, false);
        ASSERT_TRUE(replugged.Send(block.text));
        ASSERT_TRUE(WaitUntil([&] { return fixes() == i + 1; })) << i;
        CPlaneData d;
        t.GetPlaneData(d);
        EXPECT_DOUBLE_EQ(d.time, block.time);
    }
    EXPECT_FALSE(t.IsNoData());
    EXPECT_EQ(m_poster->Count(kNotice), 1u);
}

TEST_F(ReaderThreadTest, AReceiverPluggedInAfterTheStartIsOpenedOnTheNextTry) {
    const std::filesystem::path device = m_dir.path() / "ttyACM0";
    ASSERT_TRUE(plat::SerialPort::SetPortPath("COM4", device.string()));
    CReaderThread& t = Make(CReaderThread::kModeSerial);
    t.AddNotifyWnd(kPageWnd);
    t.Resume();
    ASSERT_TRUE(WaitUntil([&] { return t.GetPassCount() > 1; }));
    const std::wstring why =
        Wide("Cannot open serial port " + device.string() + ": No such file or directory");
    EXPECT_EQ(t.GetPortError(), why);
    m_ticks.Set(105000);
    ASSERT_TRUE(WaitUntil([&] { return m_poster->Count(kNotice) == 1; }));
    EXPECT_EQ(t.GetPortError(), why);
    // No fix was ever seen: the substitute stands at the simulator's start.
    ASSERT_TRUE(WaitUntil([&] { return m_poster->Count(kNew) >= 1; }));
    CPlaneData substitute;
    t.GetPlaneData(substitute);
    EXPECT_EQ(substitute.fixStatus, 1);
    EXPECT_DOUBLE_EQ(substitute.latitude, 47.5 * kDeg);
    EXPECT_DOUBLE_EQ(substitute.longitude, 11.5 * kDeg);
    EXPECT_DOUBLE_EQ(substitute.baroAltitude, 1500.0);
    EXPECT_DOUBLE_EQ(substitute.groundSpeed, 25.0);

    readertest::PointLink(device, m_pty.Slave());
    m_ticks.Set(108000);
    const GpsBlock block = MakeGpsBlock(0, 1000, false);
    ASSERT_TRUE(WaitUntil([&] {
        std::wstring text;
        int percent = 0;
        t.GetStatus(text, percent);
        return percent == 100;
    }));
    EXPECT_EQ(t.GetPortError(), L"");
    ASSERT_TRUE(m_pty.Send(block.text));
    ASSERT_TRUE(WaitUntil([&] {
        CPlaneData d;
        t.GetPlaneData(d);
        return std::abs(d.time - block.time) < 1e-9;
    }));
    EXPECT_FALSE(t.IsNoData());
}

} // namespace
