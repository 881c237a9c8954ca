#include "ui/base/TapAndHold.h"

#include "core/geo/DisplayMetrics.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using State = CTapAndHold::State;

// One press as the stylus gives it: time held before the move, the move (horizontal and
// vertical pixels from the press), time held after it, then the release.
struct Stroke {
    const char* name;
    std::uint32_t before;
    int dx;
    int dy;
    std::uint32_t after;
    State expected;
    bool moved;
};

TEST(TapAndHold, HoldTimeAndSlopTellTapsHoldsAndStrokes) {
    ASSERT_EQ(CTapAndHold::Slop(), ScaleX(CTapAndHold::kHoldSlop));
    const int slop = CTapAndHold::Slop();
    const std::uint32_t hold = CTapAndHold::kHoldMs;
    const Stroke strokes[] = {
        {"quick tap", 120, 0, 0, 0, State::Pressed, false},
        {"just short of the hold", hold - 1, 0, 0, 0, State::Pressed, false},
        {"held still", hold, 0, 0, 0, State::Held, false},
        {"shaking within the slop", 100, slop / 2, slop - slop / 2, hold, State::Held, false},
        {"one pixel beyond the slop", 100, slop + 1, 0, hold, State::Moved, true},
        {"a swipe up", 50, 0, -40, 20, State::Moved, true},
        {"held, then dragged away", hold, 30, 30, 100, State::Held, true},
    };
    for (const Stroke& s : strokes) {
        SCOPED_TRACE(s.name);
        test::FakeClock clock(1000);
        CTapAndHold recogniser;
        recogniser.Press(ScreenPoint{50, 60});
        EXPECT_TRUE(recogniser.IsDown());
        clock.Advance(s.before);
        recogniser.Move(ScreenPoint{50 + s.dx, 60 + s.dy});
        clock.Advance(s.after);
        EXPECT_EQ(recogniser.HasMoved(), s.moved);
        EXPECT_EQ(recogniser.Release(), s.expected);
        EXPECT_FALSE(recogniser.IsDown());
    }
}

// The timer's check reports the hold once, at the moment it is reached, while the stylus is
// still down.
TEST(TapAndHold, CheckReportsTheHoldOnce) {
    test::FakeClock clock(5000);
    CTapAndHold recogniser;
    recogniser.Press(ScreenPoint{10, 10});
    int reports = 0;
    for (std::uint32_t t = 0; t <= 2 * CTapAndHold::kHoldMs; t += CTapAndHold::kCheckEveryMs) {
        if (recogniser.Check()) {
            ++reports;
            EXPECT_EQ(t, CTapAndHold::kHoldMs);
        }
        clock.Advance(CTapAndHold::kCheckEveryMs);
    }
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(recogniser.IsHeld());
    EXPECT_EQ(recogniser.Release(), State::Held);
    EXPECT_FALSE(recogniser.Check());
}

// A press just before the tick counter wraps is held after the same time (the counter's own
// elapsed-time rule may count one millisecond less across the wrap).
TEST(TapAndHold, TheTickWrapDoesNotLoseTheHold) {
    test::FakeClock clock(0xFFFFFF00u);
    CTapAndHold recogniser;
    recogniser.Press(ScreenPoint{10, 10});
    clock.Advance(CTapAndHold::kHoldMs - 1);
    EXPECT_FALSE(recogniser.Check());
    clock.Advance(2);
    EXPECT_TRUE(recogniser.Check());
}

// A stroke that left the slop stays a stroke however long the stylus then rests.
TEST(TapAndHold, AStrokeNeverBecomesAHold) {
    test::FakeClock clock;
    CTapAndHold recogniser;
    recogniser.Press(ScreenPoint{0, 0});
    recogniser.Move(ScreenPoint{CTapAndHold::Slop() + 5, 0});
    recogniser.Move(ScreenPoint{0, 0});
    clock.Advance(10 * CTapAndHold::kHoldMs);
    EXPECT_FALSE(recogniser.Check());
    EXPECT_EQ(recogniser.Release(), State::Moved);
}

} // namespace
