/*
 * Presses a subclassed "+" button with synthetic mouse events, calls its timer handler by hand and
 * counts the click commands that reach the dialog, so no test has to wait out the real 250 ms
 * interval. The repeats are queued for the dialog and not delivered at once: a test can count them
 * in the message queue first and then let Deliver pass them on. The release adds the ordinary
 * click, which arrives without the queue being pumped.
 */
#include "ui/base/TimerButton.h"

#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr int kPlus = 1010;
constexpr int kTemplateId = 9402;
// The edit 1001 is there for the last test, which needs a control that is not a button.
constexpr plat::DlgControl kControls[] = {
    {plat::ControlKind::Edit, 1001, 0, nullptr, plat::DlgCell(0, 0, 4), 0},
    {plat::ControlKind::Button, kPlus, 0, L"+", plat::DlgCell(1, 0), 0},
    {plat::ControlKind::Static, 1011, 0, L"label", plat::DlgCell(1, 1), 0},
};
constexpr plat::DialogTemplate kTemplate{kTemplateId, 0, L"Steps", 160, 60, kControls};

// A dialog that counts the step commands of its "+" button.
class Steps : public plat::Dialog {
public:
    Steps() : plat::Dialog(kTemplateId, nullptr) {}
    // Destroyed here, while the object is still a Steps; in the base destructor virtual calls
    // would no longer reach this class.
    ~Steps() override { Destroy(); }
    int steps = 0;
    std::vector<plat::LParam> from;

protected:
    bool OnCommand(int id, unsigned code) override {
        if (id == kPlus && code == plat::BN_CLICKED) {
            ++steps;
            return true;
        }
        return plat::Dialog::OnCommand(id, code);
    }
};

class TimerButtonTest : public ::testing::Test {
protected:
    // The order matters: the dialog knows its template only by id, so the template is registered
    // before the window is created, and the button can only be taken from a dialog that exists.
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTemplate);
        ASSERT_TRUE(dlg.CreateModeless());
        ASSERT_TRUE(button.SubclassDlgItem(kPlus, dlg));
    }
    void TearDown() override {
        dlg.Destroy();
        // Without a running event loop Qt keeps objects marked for deferred deletion, so they are
        // flushed here and do not live on into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::size_t Queued() const {
        return plat::MessageQueue::Instance().Count(dlg.Handle(), plat::WM_COMMAND,
                                                    plat::WM_COMMAND);
    }
    // Delivers the queued repeats to the dialog.
    void Deliver() {
        // The limit of 20 rounds keeps a queue that never empties from hanging the test.
        for (int i = 0; i < 20 && Queued() > 0; ++i) {
            QCoreApplication::processEvents();
        }
    }
    QWidget* B() const { return button.Button(); }

    Steps dlg;
    CTimerButton button;
};

TEST_F(TimerButtonTest, AHeldButtonRepeatsFromTheFourthTickAndClicksOnRelease) {
    QTest::mousePress(B(), Qt::LeftButton);
    EXPECT_TRUE(button.IsRepeating());
    EXPECT_EQ(button.TimerInterval(), 250);
    // 250, 500 and 750 ms after the press: nothing yet.
    for (int tick = 1; tick <= 3; ++tick) {
        button.OnTimer();
        EXPECT_EQ(Queued(), 0u) << tick;
    }
    // 1000 ms: the first repeat, then one every 250 ms.
    button.OnTimer();
    EXPECT_EQ(Queued(), 1u);
    button.OnTimer();
    button.OnTimer();
    EXPECT_EQ(Queued(), 3u);
    Deliver();
    EXPECT_EQ(dlg.steps, 3);
    QTest::mouseRelease(B(), Qt::LeftButton);
    EXPECT_FALSE(button.IsRepeating());
    EXPECT_EQ(dlg.steps, 4); // the release's own click
}

TEST_F(TimerButtonTest, ATapIsOneStepAndANewPressStartsCountingAgain) {
    QTest::mouseClick(B(), Qt::LeftButton);
    EXPECT_EQ(dlg.steps, 1);
    EXPECT_FALSE(button.IsRepeating());
    QTest::mousePress(B(), Qt::LeftButton);
    button.OnTimer();
    button.OnTimer();
    button.OnTimer();
    QTest::mouseRelease(B(), Qt::LeftButton);
    // Three ticks of the last press queued nothing. If the count carried over, the next tick would
    // be the fourth and would queue a repeat.
    QTest::mousePress(B(), Qt::LeftButton);
    EXPECT_EQ(button.Ticks(), 0);
    button.OnTimer();
    EXPECT_EQ(Queued(), 0u);
    QTest::mouseRelease(B(), Qt::LeftButton);
    // One step for each of the three releases, none from the four ticks in between.
    EXPECT_EQ(dlg.steps, 3);
}

TEST_F(TimerButtonTest, StopsWhenTheButtonIsDisabledOrGoes) {
    QTest::mousePress(B(), Qt::LeftButton);
    ASSERT_TRUE(button.IsRepeating());
    dlg.EnableItem(kPlus, false);
    EXPECT_FALSE(button.IsRepeating());
    dlg.EnableItem(kPlus, true);
    QTest::mousePress(B(), Qt::LeftButton);
    ASSERT_TRUE(button.IsRepeating());
    dlg.Destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(button.IsRepeating());
    // Six ticks are more than the four that lead to a first repeat, so a button still counting
    // would try to post.
    for (int tick = 0; tick < 6; ++tick) {
        button.OnTimer(); // nothing to post to
    }
    // Only controls that are buttons are taken.
    EXPECT_FALSE(button.SubclassDlgItem(1001, dlg));
}

} // namespace
