// ctest-labels: threads
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Application.h"
#include "platform/gui/window/UiThread.h"
#include "platform/gui/window/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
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

constexpr std::uint32_t kFix = plat::WM_USER + 113;  // duplicate-able: only the newest matters
constexpr std::uint32_t kMust = plat::WM_USER + 200; // every one must arrive, in order

// A window that records the program messages it gets and can run a hook on each.
class RecordingWindow : public plat::Window {
public:
    std::vector<Message> received;
    std::function<void(std::uint32_t, WParam, LParam)> hook;

    ~RecordingWindow() override { Destroy(); }

    LResult OnMessage(std::uint32_t msg, WParam wParam, LParam lParam) override {
        if (msg >= plat::WM_USER) {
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

class MessageQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plat::IsUiThread());
        ASSERT_TRUE(a.Create(nullptr, ScreenRect{0, 0, 50, 50}, 0, false));
        ASSERT_TRUE(b.Create(nullptr, ScreenRect{0, 0, 50, 50}, 0, false));
    }
    void TearDown() override {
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

} // namespace
