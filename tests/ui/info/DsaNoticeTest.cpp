/*
 * Opens the notice dialog over an owner window, answers it in different ways and checks the result
 * code, whether its box counted and that the owner is enabled again. DoModal blocks until the
 * dialog closes, so a test hands its steps to Later first; they run while the dialog is up and
 * find it as the active modal widget. The time-out settings are static state of CTimeoutDialog, so
 * the fixture sets them before a test and clears them after it.
 */
#include "ui/info/DsaNotice.h"

#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "ui/TimeoutDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace {

using test::Later;

class DsaNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        // The 10000 here is what the TimeOut case passes by moving its clock on by 10001.
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        ASSERT_TRUE(owner.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, true));
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        // Qt runs deleteLater only from an event loop, so pending deletions are carried out here
        // and no widget reaches into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QWidget* Notice() { return QApplication::activeModalWidget(); }
    // Null both when no notice is open and when the open one has no check box, so callers assert
    // on it first.
    static QCheckBox* Box() {
        QWidget* notice = Notice();
        return notice != nullptr ? notice->findChild<QCheckBox*>() : nullptr;
    }

    plat::Window owner;
};

TEST_F(DsaNoticeTest, ShowsTheTextAndTheBoxOnTheScreensMiddleWithTheOwnerHeld) {
    DsaNotice notice;
    notice.Init(&owner, DsaNotice::kTextFinishAltitude, L"Task finish altitude is set to zero!",
                DsaNotice::kBitFinishAltitude);
    // Shows that the steps ran at all; without it a dialog that closed by itself would skip every
    // check in them.
    bool seen = false;
    Later([&] {
        QWidget* window = Notice();
        ASSERT_NE(window, nullptr);
        seen = true;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Zelmar Roroze"));
        bool textShown = false;
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            textShown = textShown || label->text() == "Task finish altitude is set to zero!";
        }
        EXPECT_TRUE(textShown);
        ASSERT_NE(Box(), nullptr);
        EXPECT_EQ(Box()->text(), QStringLiteral("Do not show this again"));
        EXPECT_FALSE(Box()->isChecked());
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            // A button passes if it has another text or is hidden, so Yes and No may exist as long
            // as the pilot can't see them.
            EXPECT_TRUE(button->text() != "Yes" || !button->isVisible());
            EXPECT_TRUE(button->text() != "No" || !button->isVisible());
        }
        // Not full screen, centred on the screen, and the owner takes no taps meanwhile.
        const QRect r = window->geometry();
        EXPECT_LT(r.width(), 240);
        // QRect::center rounds down to whole pixels: a window 200 wide at x 20 gives (20 + 219) /
        // 2 = 119, not 120, hence the tolerance.
        EXPECT_NEAR(r.center().x(), 120, 2);
        EXPECT_NEAR(r.center().y(), 160, 2);
        EXPECT_FALSE(owner.Widget()->isEnabled());
        test::WriteSnapshot(window->grab().toImage(), "DsaNotice_FinishAltitude");
        EXPECT_TRUE(test::Click(window, QStringLiteral("Close")));
    });
    EXPECT_EQ(notice.DoModal(), plat::IDOK);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(owner.Widget()->isEnabled());
    EXPECT_FALSE(notice.IsDontShowChecked());
}

// Every way out: the box is read on OK, Yes and No, and not on Cancel or the time-out.
TEST_F(DsaNoticeTest, TheBoxCountsForEveryAnswerButCancel) {
    enum class Way { Close, Yes, No, Escape, TimeOut };
    struct Case {
        Way way;
        bool ticked;
        int result;
        bool dontShow;
    };
    const Case cases[] = {
        {Way::Close, true, plat::IDOK, true},       {Way::Close, false, plat::IDOK, false},
        {Way::No, true, plat::IDNO, true},          {Way::Yes, true, plat::IDYES, true},
        {Way::Escape, true, plat::IDCANCEL, false}, {Way::TimeOut, true, plat::IDCANCEL, false},
    };
    for (const Case& c : cases) {
        // Clock and notice are new for each case, so neither elapsed time nor a tick carries over.
        test::FakeClock clock(1000);
        DsaNotice notice;
        notice.Init(&owner, DsaNotice::kTextBackground, L"background", DsaNotice::kBitBackground);
        Later([&] {
            QWidget* window = Notice();
            ASSERT_NE(window, nullptr);
            ASSERT_NE(Box(), nullptr);
            if (c.ticked) {
                // Aims at the left edge, where the indicator is; the default, the widget's centre,
                // could miss both indicator and text in a wide box.
                QTest::mouseClick(Box(), Qt::LeftButton, Qt::NoModifier,
                                  QPoint(4, Box()->height() / 2));
                ASSERT_TRUE(Box()->isChecked());
            }
            // The hidden buttons still answer, as a caller that presses them gets its answer.
            const auto press = [window](const char* text) {
                for (QPushButton* button : window->findChildren<QPushButton*>()) {
                    if (button->text() == QLatin1String(text)) {
                        button->click();
                        return;
                    }
                }
                ADD_FAILURE() << "no " << text;
            };
            switch (c.way) {
            case Way::Close:
                EXPECT_TRUE(test::Click(window, QStringLiteral("Close")));
                break;
            case Way::Yes:
                press("Yes");
                break;
            case Way::No:
                press("No");
                break;
            case Way::Escape:
                QTest::keyClick(window, Qt::Key_Escape);
                break;
            case Way::TimeOut:
                // Moving the clock alone closes nothing; the tick makes the dialog compare the
                // times.
                clock.Advance(10001);
                CTimeoutDialog::TickTimedDialog(0);
                break;
            }
        });
        // The number printed on failure is the position in Way: 3 is Escape, 4 is TimeOut.
        EXPECT_EQ(notice.DoModal(), c.result) << static_cast<int>(c.way);
        EXPECT_EQ(notice.IsDontShowChecked(), c.dontShow) << static_cast<int>(c.way);
        EXPECT_TRUE(owner.Widget()->isEnabled());
    }
}

TEST_F(DsaNoticeTest, KnowsTheBitsOfItsNotices) {
    EXPECT_EQ(DsaNotice::BitOf(45317), 1);
    EXPECT_EQ(DsaNotice::BitOf(45347), 2);
    // An id without a bit of its own gives 0.
    EXPECT_EQ(DsaNotice::BitOf(45318), 0);
}

} // namespace
