/*
 * Checks that a sideways drag over the strip scrolls its parent up and down. Each move is measured
 * from the one before it: to the right scrolls down, to the left up, by a line for a step up to
 * PageStep and by a page for a wider one. The parent keeps the scroll codes it receives, and
 * MoveTo makes one move, waits for the posted codes and returns just those. A stroke has to start
 * with a press.
 */
#include "ui/base/SlideStrip.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The window the strip scrolls: keeps the scroll codes it receives.
class Scrolled : public plat::Window {
public:
    ~Scrolled() override { Destroy(); }
    std::vector<unsigned> codes;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == plat::WM_VSCROLL) {
            EXPECT_EQ(lParam, 0); // no scroll-bar window
            codes.push_back(plat::LowWord(wParam));
            return 0;
        }
        return plat::Window::OnMessage(msg, wParam, lParam);
    }
};

class SlideStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 120}));
        ASSERT_TRUE(strip.Create(&parent, ScreenRect{10, 40, 230, 80}, 1050));
    }
    void TearDown() override {
        // The strip is a child of the parent window, so it goes first.
        strip.Destroy();
        parent.Destroy();
    }
    // The codes posted by one move to x.
    std::vector<unsigned> MoveTo(int x) {
        parent.codes.clear();
        QTest::mouseMove(strip.Widget(), QPoint(x, 20));
        // The scroll message is posted, so events are processed until none is waiting. A move that
        // posts nothing leaves at once, and 20 rounds are the limit.
        for (int i = 0; i < 20 && plat::MessageQueue::Instance().Count(
                                      parent.Handle(), plat::WM_VSCROLL, plat::WM_VSCROLL) > 0;
             ++i) {
            QCoreApplication::processEvents();
        }
        return parent.codes;
    }
    using Codes = std::vector<unsigned>;

    Scrolled parent;
    CSlideStrip strip;
};

TEST_F(SlideStripTest, TurnsSidewaysStepsIntoLinesAndPages) {
    // Without settings the double-tap width is 4: pages for steps wider than 12 pixels.
    ASSERT_EQ(CSlideStrip::PageStep(), 12);
    QTest::mousePress(strip.Widget(), Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_TRUE(strip.IsDragging());
    // The steps are 2, 0, 12, 13, -1, -12, -13 and -141 pixels. A step of exactly 12 in either
    // direction is still a line and 13 is a page. A page counts once however wide the step, as the
    // last move shows.
    EXPECT_EQ(MoveTo(102), Codes{plat::SB_LINEDOWN});
    EXPECT_EQ(MoveTo(102), Codes{}); // no step, no scroll
    EXPECT_EQ(MoveTo(114), Codes{plat::SB_LINEDOWN});
    EXPECT_EQ(MoveTo(127), Codes{plat::SB_PAGEDOWN});
    EXPECT_EQ(MoveTo(126), Codes{plat::SB_LINEUP});
    EXPECT_EQ(MoveTo(114), Codes{plat::SB_LINEUP});
    EXPECT_EQ(MoveTo(101), Codes{plat::SB_PAGEUP});
    // Outside the strip the stroke goes on.
    EXPECT_EQ(MoveTo(-40), Codes{plat::SB_PAGEUP});
    QTest::mouseRelease(strip.Widget(), Qt::LeftButton, {}, QPoint(-40, 20));
    EXPECT_FALSE(strip.IsDragging());
}

TEST_F(SlideStripTest, ThePageStepFollowsTheDoubleTapWidth) {
    CSettings settings{L"Settings"};
    // Makes these settings the global ones for this test only; without them the width falls back
    // to 4.
    ScopedGlobal global{settings};
    settings.system.dblClickX = 6;
    EXPECT_EQ(CSlideStrip::PageStep(), 18);
    QTest::mousePress(strip.Widget(), Qt::LeftButton, {}, QPoint(50, 20));
    // Three times the width of 6 is 18: the step from 50 to 68 just stays a line, and the 19
    // pixels to 87 make a page.
    EXPECT_EQ(MoveTo(68), Codes{plat::SB_LINEDOWN});
    EXPECT_EQ(MoveTo(87), Codes{plat::SB_PAGEDOWN});
    QTest::mouseRelease(strip.Widget(), Qt::LeftButton, {}, QPoint(87, 20));
    // An unset width counts as 4.
    settings.system.dblClickX = 0;
    EXPECT_EQ(CSlideStrip::PageStep(), 12);
}

TEST_F(SlideStripTest, MovesWithoutAPressScrollNothing) {
    QTest::mouseMove(strip.Widget(), QPoint(60, 20));
    // The same move again as a bare window message with no button flag, which bypasses Qt's mouse
    // handling.
    strip.Send(plat::WM_MOUSEMOVE, 0, plat::MakeLParam(90, 20));
    QCoreApplication::processEvents();
    EXPECT_TRUE(parent.codes.empty());
}

TEST_F(SlideStripTest, PaintsARoundedField) {
    const QImage shot = parent.Widget()->grab().toImage();
    ASSERT_TRUE(test::WriteSnapshot(shot, "ui_base_slide_strip"));
    // The strip is 220 by 40, so (110, 20) is its middle, (110, 0) the top edge and (0, 0) a
    // corner cut off by the rounding. The mask takes the alpha byte out of the comparison.
    const QImage field = strip.Widget()->grab().toImage();
    // White inside, a black frame, the corners left to the background.
    EXPECT_EQ(field.pixelColor(110, 20).rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(field.pixelColor(110, 0).rgb() & 0xFFFFFF, 0u);
    EXPECT_NE(field.pixelColor(0, 0).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
