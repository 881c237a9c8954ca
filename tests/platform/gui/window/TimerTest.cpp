#include "platform/gui/window/TimerTable.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

namespace {

class TimerWindow : public plat::Window {
public:
    std::vector<std::uintptr_t> ticks;
    std::uintptr_t killOnFirst = 0;
    ~TimerWindow() override { Destroy(); }
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == plat::WM_TIMER) {
            ticks.push_back(wParam);
            if (killOnFirst != 0 && wParam == killOnFirst) {
                KillTimer(wParam);
            }
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
    int Count(std::uintptr_t id) const {
        int n = 0;
        for (const auto t : ticks) {
            n += t == id ? 1 : 0;
        }
        return n;
    }
};

template <typename Pred> bool PumpUntil(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Real milliseconds of event processing, whatever arrives meanwhile.
void PumpFor(int realMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TEST(TimerTest, EachTimerDeliversWmTimerWithItsId) {
    plat::ScopedTimeScale fast(20.0); // 100 program ms = 5 real ms
    TimerWindow w;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    ASSERT_TRUE(w.SetTimer(1, 100));
    ASSERT_TRUE(w.SetTimer(7, 200));
    ASSERT_TRUE(PumpUntil([&] { return w.Count(1) >= 3 && w.Count(7) >= 2; }));
    for (const auto id : w.ticks) {
        EXPECT_TRUE(id == 1 || id == 7) << id;
    }

    // Killed timers stop; killing an unknown id fails.
    EXPECT_TRUE(w.KillTimer(1));
    EXPECT_FALSE(w.KillTimer(1));
    EXPECT_FALSE(w.KillTimer(99));
    const int ones = w.Count(1);
    const int sevens = w.Count(7);
    ASSERT_TRUE(PumpUntil([&] { return w.Count(7) >= sevens + 2; }));
    EXPECT_EQ(w.Count(1), ones);
}

TEST(TimerTest, SettingAnIdAgainReplacesTheTimer) {
    plat::ScopedTimeScale fast(20.0);
    TimerWindow w;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    const std::size_t before = plat::TimerTable::Instance().Count();
    ASSERT_TRUE(w.SetTimer(3, 100));
    ASSERT_TRUE(w.SetTimer(3, 100));
    EXPECT_EQ(plat::TimerTable::Instance().Count(), before + 1);
    // A handler may kill its own timer while it fires.
    w.killOnFirst = 3;
    ASSERT_TRUE(PumpUntil([&] { return w.Count(3) >= 1; }));
    PumpFor(50);
    EXPECT_EQ(w.Count(3), 1);
    EXPECT_EQ(plat::TimerTable::Instance().Count(), before);
}

TEST(TimerTest, TimersOfADestroyedWindowStop) {
    plat::ScopedTimeScale fast(20.0);
    const std::size_t before = plat::TimerTable::Instance().Count();
    TimerWindow w;
    ASSERT_TRUE(w.Create(nullptr, ScreenRect{0, 0, 10, 10}, 0, false));
    ASSERT_TRUE(w.SetTimer(1, 100));
    ASSERT_TRUE(w.SetTimer(2, 100));
    ASSERT_TRUE(PumpUntil([&] { return w.Count(1) >= 1; }));
    w.Destroy();
    EXPECT_EQ(plat::TimerTable::Instance().Count(), before);
    const std::size_t ticks = w.ticks.size();
    PumpFor(50);
    EXPECT_EQ(w.ticks.size(), ticks);
    EXPECT_FALSE(w.SetTimer(1, 100)); // no window, no timer
}

} // namespace
