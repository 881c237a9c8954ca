// ctest-labels: threads
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Application.h"
#include "platform/gui/window/UiThread.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace {

using plat::LParam;
using plat::LResult;
using plat::Message;
using plat::WParam;

constexpr std::uint32_t kFix = plat::WM_USER + 113;   // duplicate-able: only the newest matters
constexpr std::uint32_t kMust = plat::WM_USER + 200;  // every one must arrive, in order
constexpr std::uint32_t kFlood = plat::WM_USER + 300; // posted faster than anyone can handle

// A window that records the program messages it gets (and the closes and commands, which it
// does not act on) and can run a hook on each, and on each of its timers.
class RecordingWindow : public plat::Window {
public:
    std::vector<Message> received;
    std::function<void(std::uint32_t, WParam, LParam)> hook;
    std::function<void(WParam)> onTimer;

    ~RecordingWindow() override { Destroy(); }

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override {
        if (msg == plat::WM_TIMER && onTimer) {
            onTimer(wParam);
            return 0;
        }
        if (msg >= plat::WM_USER || plat::MessageQueue::MustArrive(msg)) {
            received.push_back(Message{Handle(), msg, wParam, lParam});
            if (hook) {
                hook(msg, wParam, lParam);
            }
            return static_cast<LResult>(lParam + 1);
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

// Runs the event loop until `done` or a generous guard time (only against hangs).
template <typename Pred>
bool PumpUntil(Pred done, std::chrono::seconds guard = std::chrono::seconds(120)) {
    const auto deadline = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The program clock moves only when a test moves it: handlers "take" time on it, so a dispatch
// spends its budget by counting messages, not by waiting.
class FakeClock {
public:
    explicit FakeClock(std::uint32_t start) : m_now(start) {
        plat::SetTickSource([this] { return m_now.load(); });
    }
    ~FakeClock() { plat::SetTickSource({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void Advance(std::uint32_t ms) { m_now.fetch_add(ms); }

private:
    std::atomic<std::uint32_t> m_now;
};

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::IsUiThread());
        ASSERT_TRUE(a.Create(nullptr, ScreenRect{0, 0, 50, 50}, 0, false));
        ASSERT_TRUE(b.Create(nullptr, ScreenRect{0, 0, 50, 50}, 0, false));
    }
    void TearDown() override {
        a.hook = nullptr;
        b.onTimer = nullptr;
        a.Destroy();
        b.Destroy();
        plat::MessageQueue::Instance().Dispatch(); // nothing may leak into the next test
    }
    RecordingWindow a;
    RecordingWindow b;
};

TEST_F(MessageQueueTest, PeekFiltersByWindowAndRangeWithAndWithoutRemoval) {
    ASSERT_TRUE(plat::PostMessage(a.Handle(), plat::WM_USER + 1, 10, 100));
    ASSERT_TRUE(plat::PostMessage(b.Handle(), plat::WM_USER + 2, 20, 200));
    ASSERT_TRUE(plat::PostMessage(a.Handle(), plat::WM_USER + 3, 30, 300));

    Message m;
    // Without removal the same message is found again.
    ASSERT_TRUE(plat::PeekMessage(m, b.Handle(), 0, 0, false));
    EXPECT_EQ(m.msg, plat::WM_USER + 2u);
    EXPECT_EQ(m.wParam, 20u);
    EXPECT_EQ(m.lParam, 200);
    ASSERT_TRUE(plat::PeekMessage(m, b.Handle(), 0, 0, false));
    EXPECT_EQ(m.msg, plat::WM_USER + 2u);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(), 3u);

    // A range picks the oldest match in it; a single message is a range of one.
    ASSERT_TRUE(plat::PeekMessage(m, a.Handle(), plat::WM_USER + 2, plat::WM_USER + 3, true));
    EXPECT_EQ(m.msg, plat::WM_USER + 3u);
    EXPECT_FALSE(plat::PeekMessage(m, a.Handle(), plat::WM_USER + 3, plat::WM_USER + 3, false));
    EXPECT_FALSE(plat::PeekMessage(m, a.Handle(), plat::WM_USER + 2, plat::WM_USER + 2, false));

    // Any window: the oldest of all.
    ASSERT_TRUE(plat::PeekMessage(m, plat::kNoWindow, 0, 0, true));
    EXPECT_EQ(m.window, a.Handle());
    EXPECT_EQ(m.msg, plat::WM_USER + 1u);
    EXPECT_EQ(plat::MessageQueue::Instance().Count(), 1u);

    EXPECT_EQ(plat::MessageQueue::Instance().Dispatch(), 1u);
    ASSERT_EQ(b.received.size(), 1u);
    EXPECT_TRUE(a.received.empty());
}

TEST_F(MessageQueueTest, TakeNewestRemovesAllDuplicatesAndKeepsTheRestInOrder) {
    plat::PostMessage(a.Handle(), kFix, 0, 1);
    plat::PostMessage(a.Handle(), kMust, 0, 10);
    plat::PostMessage(b.Handle(), kFix, 0, 99); // another window's copy stays
    plat::PostMessage(a.Handle(), kFix, 0, 2);
    plat::PostMessage(a.Handle(), kMust, 0, 11);
    plat::PostMessage(a.Handle(), kFix, 0, 3);

    Message newest;
    ASSERT_TRUE(plat::TakeNewestMessage(newest, a.Handle(), kFix));
    EXPECT_EQ(newest.lParam, 3);
    EXPECT_FALSE(plat::TakeNewestMessage(newest, a.Handle(), kFix));
    EXPECT_EQ(plat::MessageQueue::Instance().Count(a.Handle(), kFix, kFix), 0u);

    plat::MessageQueue::Instance().Dispatch();
    ASSERT_EQ(a.received.size(), 2u);
    EXPECT_EQ(a.received[0].lParam, 10);
    EXPECT_EQ(a.received[1].lParam, 11);
    ASSERT_EQ(b.received.size(), 1u);
    EXPECT_EQ(b.received[0].lParam, 99);
}

TEST_F(MessageQueueTest, StaleHandlesAreRefusedAndTheirQueuedMessagesDropped) {
    const plat::WindowHandle old = a.Handle();
    ASSERT_TRUE(plat::PostMessage(old, kMust, 0, 1));
    a.Destroy();
    EXPECT_FALSE(plat::Window::IsWindow(old));
    EXPECT_EQ(plat::Window::FromHandle(old), nullptr);
    EXPECT_FALSE(plat::PostMessage(old, kMust, 0, 2));
    EXPECT_EQ(plat::SendMessage(old, kMust, 0, 3), 0);
    EXPECT_FALSE(plat::PostMessage(plat::kNoWindow, kMust, 0, 4));
    EXPECT_FALSE(plat::PostMessage(0xDEAD0001u, kMust, 0, 5));

    // The slot is reused for the next window, under a new handle: nothing of the old one
    // reaches it.
    ASSERT_TRUE(a.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    EXPECT_NE(a.Handle(), old);
    EXPECT_FALSE(plat::Window::IsWindow(old));
    plat::MessageQueue::Instance().Dispatch();
    EXPECT_TRUE(a.received.empty());
}

TEST_F(MessageQueueTest, SendIsADirectCallOnTheUiThreadOnly) {
    EXPECT_EQ(plat::SendMessage(a.Handle(), kMust, 0, 41), 42);
    ASSERT_EQ(a.received.size(), 1u);

    LResult fromWorker = -1;
    std::thread worker([&] { fromWorker = plat::SendMessage(a.Handle(), kMust, 0, 7); });
    worker.join();
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(a.received.size(), 1u); // the handler was not called off its thread
}

TEST_F(MessageQueueTest, ABurstOfPostsCostsOneWakeUpAndIsDeliveredInOrder) {
    auto& queue = plat::MessageQueue::Instance();
    ASSERT_TRUE(PumpUntil([&] { return queue.Count() == 0 && !queue.WakePending(); }));
    const std::uint64_t before = queue.WakeUps();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(plat::PostMessage(a.Handle(), kMust, 0, i));
    }
    EXPECT_EQ(queue.WakeUps() - before, 1u);
    ASSERT_TRUE(PumpUntil([&] { return a.received.size() == 1000; }));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.received[static_cast<std::size_t>(i)].lParam, i);
    }
}

TEST_F(MessageQueueTest, ANestedEventLoopKeepsTheQueueFlowing) {
    // A handler that runs a modal loop (a dialog) must still see posted messages.
    bool innerSeenInsideOuter = false;
    bool insideOuter = false;
    QEventLoop* modal = nullptr;
    a.hook = [&](std::uint32_t msg, WParam, LParam) {
        if (msg == plat::WM_USER + 1) {
            QEventLoop loop;
            modal = &loop;
            insideOuter = true;
            std::thread poster([h = a.Handle()] { plat::PostMessage(h, plat::WM_USER + 2); });
            loop.exec();
            poster.join();
            insideOuter = false;
            modal = nullptr;
        } else if (msg == plat::WM_USER + 2) {
            innerSeenInsideOuter = insideOuter;
            if (modal != nullptr) {
                modal->quit();
            }
        }
    };
    plat::PostMessage(a.Handle(), plat::WM_USER + 1);
    ASSERT_TRUE(PumpUntil([&] { return a.received.size() == 2 && !insideOuter; }));
    EXPECT_TRUE(innerSeenInsideOuter);
}

// Four threads post 10,000 messages each: three of four must arrive (numbered per thread), the
// fourth is a fix notice of which only the newest matters. The user-interface thread drains,
// and on each fix notice drops the queued duplicates and takes the newest, as the map window
// does.
TEST_F(MessageQueueTest, FourPostingThreadsLoseNothingAndTheNewestFixWins) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    constexpr LParam kSentinel = LParam{1} << 40;

    std::map<int, std::vector<int>> must; // thread -> sequence numbers in arrival order
    std::map<int, std::vector<int>> fixes;
    std::vector<LParam> fixOrder;
    std::size_t mustCount = 0;
    std::size_t fixHandled = 0;
    a.hook = [&](std::uint32_t msg, WParam wParam, LParam lParam) {
        if (msg == kMust) {
            must[static_cast<int>(wParam)].push_back(static_cast<int>(lParam));
            ++mustCount;
        } else if (msg == kFix) {
            ++fixHandled;
            Message newest;
            if (plat::TakeNewestMessage(newest, a.Handle(), kFix)) {
                wParam = newest.wParam;
                lParam = newest.lParam;
            }
            fixOrder.push_back(lParam);
            if (lParam != kSentinel) {
                fixes[static_cast<int>(wParam)].push_back(static_cast<int>(lParam));
            }
        }
    };

    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    const plat::WindowHandle target = a.Handle();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerThread; ++i) {
                const std::uint32_t msg = (i % 4 == 3) ? kFix : kMust;
                if (!plat::PostMessage(target, msg, static_cast<WParam>(t), i)) {
                    refused.fetch_add(1);
                }
            }
            finished.fetch_add(1);
        });
    }
    go.store(true);
    const std::size_t expectedMust = kThreads * (kPerThread - kPerThread / 4);
    const bool drained =
        PumpUntil([&] { return finished.load() == kThreads && mustCount == expectedMust; });
    for (auto& th : threads) {
        th.join();
    }
    ASSERT_TRUE(drained);
    EXPECT_EQ(refused.load(), 0);

    // The last notice posted after all others must be the last one seen.
    ASSERT_TRUE(plat::PostMessage(target, kFix, 0, kSentinel));
    ASSERT_TRUE(PumpUntil([&] { return !fixOrder.empty() && fixOrder.back() == kSentinel; }));
    ASSERT_TRUE(PumpUntil([&] { return plat::MessageQueue::Instance().Count() == 0; }));
    EXPECT_EQ(fixOrder.back(), kSentinel);
    EXPECT_EQ(mustCount, expectedMust);

    for (int t = 0; t < kThreads; ++t) {
        // Every must-arrive message, once, in the order its thread posted it.
        const std::vector<int>& seq = must[t];
        ASSERT_EQ(seq.size(), static_cast<std::size_t>(kPerThread - kPerThread / 4)) << t;
        int expected = 0;
        for (const int got : seq) {
            if (expected % 4 == 3) {
                ++expected;
            }
            ASSERT_EQ(got, expected) << "thread " << t;
            ++expected;
        }
        // Fix notices of a thread never go back in time.
        const std::vector<int>& f = fixes[t];
        for (std::size_t i = 1; i < f.size(); ++i) {
            ASSERT_LT(f[i - 1], f[i]) << "thread " << t;
        }
    }
    EXPECT_EQ(fixOrder.size(), fixHandled);
    RecordProperty("fixNoticesPosted", kThreads * (kPerThread / 4) + 1);
    RecordProperty("fixNoticesSeen", static_cast<int>(fixOrder.size()));
}

// Eight threads post as fast as they can while the user-interface thread is busy elsewhere (it
// dispatches nothing meanwhile). The queue stops at its bound and refuses the rest, counting
// each refusal; closes and commands still get in, an identical one only once; nothing accepted
// is lost or reordered.
TEST_F(MessageQueueTest, EightFloodingThreadsMeetTheBoundAndClosesAndCommandsStillArrive) {
    using Q = plat::MessageQueue;
    constexpr int kThreads = 8;
    constexpr int kRefusalsEach = 200;
    // Against a queue without a bound the threads stop here rather than exhaust memory.
    constexpr std::size_t kMostEach = 2 * Q::kLimit;
    constexpr WParam kCommands = 100;

    auto& queue = Q::Instance();
    ASSERT_TRUE(PumpUntil([&] { return queue.Count() == 0 && !queue.WakePending(); }));
    const std::uint64_t refusedBefore = queue.Refused();
    const plat::WindowHandle target = a.Handle();

    std::vector<std::atomic<std::size_t>> accepted(kThreads);
    std::vector<std::atomic<int>> refused(kThreads);
    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!stop.load() && accepted[t].load() < kMostEach) {
                const auto seq = static_cast<LParam>(accepted[t].load());
                if (plat::PostMessage(target, kFlood, static_cast<WParam>(t), seq)) {
                    accepted[t].fetch_add(1);
                } else {
                    refused[t].fetch_add(1);
                }
            }
            finished.fetch_add(1);
        });
    }
    std::size_t mostSeen = 0;
    const auto everyoneRefused = [&] {
        for (const auto& r : refused) {
            if (r.load() < kRefusalsEach) {
                return false;
            }
        }
        return true;
    };
    while (!everyoneRefused() && finished.load() < kThreads) {
        mostSeen = std::max(mostSeen, queue.Count());
        std::this_thread::yield();
    }

    // The flood goes on while a close and the commands are posted from yet another thread.
    std::vector<bool> mustArriveTaken;
    std::thread frame([&] {
        for (WParam id = 0; id < kCommands; ++id) {
            mustArriveTaken.push_back(plat::PostMessage(target, plat::WM_COMMAND, id, 7));
        }
        mustArriveTaken.push_back(plat::PostMessage(target, plat::WM_CLOSE, 0, 0));
        for (int again = 0; again < 50; ++again) {
            mustArriveTaken.push_back(plat::PostMessage(target, plat::WM_COMMAND, 0, 7));
            mustArriveTaken.push_back(plat::PostMessage(target, plat::WM_CLOSE, 0, 0));
        }
    });
    frame.join();
    mostSeen = std::max(mostSeen, queue.Count(target, kFlood, kFlood));
    stop.store(true);
    for (auto& th : threads) {
        th.join();
    }

    EXPECT_LE(mostSeen, Q::kLimit);
    EXPECT_LE(queue.Peak(), Q::kLimit + Q::kReserve);
    EXPECT_EQ(queue.Count(target, kFlood, kFlood), Q::kLimit);
    EXPECT_EQ(queue.Count(), Q::kLimit + kCommands + 1);
    std::uint64_t refusedHere = 0;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_GE(refused[t].load(), kRefusalsEach) << "thread " << t;
        refusedHere += static_cast<std::uint64_t>(refused[t].load());
    }
    EXPECT_EQ(queue.Refused() - refusedBefore, refusedHere);
    for (std::size_t i = 0; i < mustArriveTaken.size(); ++i) {
        EXPECT_TRUE(mustArriveTaken[i]) << "close or command " << i;
    }

    queue.Dispatch();
    std::vector<std::size_t> next(kThreads, 0);
    std::vector<Message> mustArrive;
    for (const Message& m : a.received) {
        if (m.msg != kFlood) {
            mustArrive.push_back(m);
            continue;
        }
        ASSERT_LT(m.wParam, static_cast<WParam>(kThreads));
        ASSERT_EQ(m.lParam, static_cast<LParam>(next[m.wParam]++)) << "thread " << m.wParam;
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(next[static_cast<std::size_t>(t)], accepted[t].load()) << "thread " << t;
    }
    ASSERT_EQ(mustArrive.size(), kCommands + 1);
    for (WParam id = 0; id < kCommands; ++id) {
        EXPECT_EQ(mustArrive[id].msg, plat::WM_COMMAND);
        EXPECT_EQ(mustArrive[id].wParam, id);
    }
    EXPECT_EQ(mustArrive.back().msg, plat::WM_CLOSE);
}

// Under a clock that only the handlers move, each wake-up dispatches until it has spent its
// 10 ms and leaves the rest queued for the next wake-up, after Qt's turn. The clock starts just
// before its wrap, which the budget must survive.
TEST_F(MessageQueueTest, EachWakeUpStopsOnceItsBudgetIsSpentAndLeavesTheRestQueued) {
    static_assert(plat::MessageQueue::kWakeBudgetMs == 10, "the table counts in 10 ms wake-ups");
    constexpr std::size_t kPosted = 95;
    struct Case {
        std::uint32_t costMs; // of each handler
        std::vector<std::size_t> wakeUps;
    };
    const Case cases[] = {
        {1, {10, 10, 10, 10, 10, 10, 10, 10, 10, 5}},
        {3, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3}},
        {25, std::vector<std::size_t>(kPosted, 1)}, // never fewer than one message
        {0, {kPosted}},                             // no time spent: what was queued, at once
    };
    auto& queue = plat::MessageQueue::Instance();
    for (const Case& c : cases) {
        ASSERT_TRUE(PumpUntil([&] { return queue.Count() == 0 && !queue.WakePending(); }));
        FakeClock clock(0xFFFFFFF0u);
        a.received.clear();
        std::vector<std::uint64_t> wakeUpOf; // per message, the wake-up that dispatched it
        std::vector<std::size_t> leftQueued; // per message, what stayed queued behind it
        a.hook = [&](std::uint32_t, WParam, LParam) {
            clock.Advance(c.costMs);
            wakeUpOf.push_back(queue.WakeUps());
            leftQueued.push_back(queue.Count());
        };
        for (std::size_t i = 0; i < kPosted; ++i) {
            ASSERT_TRUE(plat::PostMessage(a.Handle(), kMust, 0, static_cast<LParam>(i)));
        }
        ASSERT_TRUE(PumpUntil([&] { return a.received.size() == kPosted; }));
        a.hook = nullptr;

        std::vector<std::size_t> sizes;
        std::size_t done = 0;
        for (std::size_t i = 0; i < wakeUpOf.size(); ++i) {
            if (i == 0 || wakeUpOf[i] != wakeUpOf[i - 1]) {
                sizes.push_back(0);
            }
            ++sizes.back();
            if (i + 1 == wakeUpOf.size() || wakeUpOf[i + 1] != wakeUpOf[i]) {
                done += sizes.back();
                EXPECT_EQ(leftQueued[i], kPosted - done) << "cost " << c.costMs;
            }
        }
        EXPECT_EQ(sizes, c.wakeUps) << "cost " << c.costMs;
        for (std::size_t i = 0; i < kPosted; ++i) {
            ASSERT_EQ(a.received[i].lParam, static_cast<LParam>(i));
        }
    }
}

// Eight threads keep the queue full while the user-interface thread runs its event loop; every
// handler takes 1 ms of program time. A Qt timer of no interval fires once per turn of the
// event loop, so the messages dispatched between two of its shots are one wake-up's: none may
// pass the budget. The window's own timer keeps firing while the flood goes on and messages
// wait.
TEST_F(MessageQueueTest, UnderAFloodTimersKeepFiringBetweenWakeUpsThatKeepToTheirBudget) {
    using Q = plat::MessageQueue;
    constexpr int kThreads = 8;
    constexpr std::size_t kMostEach = 2 * Q::kLimit; // against a queue without a bound
    constexpr int kWindowTicks = 3;

    auto& queue = Q::Instance();
    ASSERT_TRUE(PumpUntil([&] { return queue.Count() == 0 && !queue.WakePending(); }));
    FakeClock clock(1000);

    std::size_t turns = 0;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, [&] { ++turns; });
    everyTurn.start();
    std::map<std::size_t, std::size_t> perTurn; // turn of the event loop -> flood messages
    a.hook = [&](std::uint32_t msg, WParam, LParam) {
        if (msg == kFlood) {
            clock.Advance(1);
            ++perTurn[turns];
        }
    };

    std::atomic<bool> stop{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    const plat::WindowHandle target = a.Handle();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::size_t accepted = 0;
            while (!stop.load() && accepted < kMostEach) {
                if (plat::PostMessage(target, kFlood, static_cast<WParam>(t), 0)) {
                    ++accepted;
                } else {
                    std::this_thread::yield();
                }
            }
            finished.fetch_add(1);
        });
    }
    int ticksInFlood = 0;
    b.onTimer = [&](WParam) {
        if (finished.load() == 0 && queue.Count() > 0) {
            ++ticksInFlood;
        }
    };
    ASSERT_TRUE(b.SetTimer(1, 10));
    const bool ticked = PumpUntil([&] { return ticksInFlood >= kWindowTicks; });
    stop.store(true);
    for (auto& th : threads) {
        th.join();
    }
    b.KillTimer(1);
    everyTurn.stop();
    a.hook = nullptr;

    EXPECT_TRUE(ticked);
    EXPECT_GT(perTurn.size(), static_cast<std::size_t>(kWindowTicks));
    std::size_t most = 0;
    for (const auto& [turn, count] : perTurn) {
        most = std::max(most, count);
    }
    EXPECT_LE(most, static_cast<std::size_t>(Q::kWakeBudgetMs));
    RecordProperty("turnsWithMessages", static_cast<int>(perTurn.size()));
    RecordProperty("mostMessagesInATurn", static_cast<int>(most));
}

} // namespace
