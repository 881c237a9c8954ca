/*
 * Drives the soaring begin dialog through its modal loop and checks what it shows, how it steps
 * and what it stores. The fixture fills the global history and the aircraft state, each test
 * builds a dialog over them, and Run executes the test's steps while the dialog is active. Results
 * are read in two places: the item texts inside the steps, and the stored soaring begin and the
 * modal result once Run has returned. The stored begin outlives a dialog, so it is cleared before
 * and after each test. Times are counted in days and in UTC, while the typed and shown texts are
 * local.
 */
#include "ui/flight/DlgSoaringBeginTime.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/Format.h"
#include "live/computer/HistBuf.h"
#include "live/computer/SoaringBegin.h"
#include "live/state/PlaneData.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The soaring begin time dialog over a flight history of one sample a minute from the takeoff
// at 12:00 UTC (altitude 500 m, one metre more each minute) to the fix at 21:00 UTC, shown two
// hours ahead of UTC.

namespace {

using D = CDlgSoaringBeginTime;

constexpr double kTakeoff = test::FakeClock::kStartUtc; // 12:00 UTC
constexpr int kFlightMinutes = 9 * 60;
constexpr double kOffset = 2.0 / 24.0;

// A day is 1.0, so a minute is 1/1440 and 30 minutes are about 0.0208. Negative counts reach back
// before the takeoff.
double Minutes(int n) {
    return n / (24.0 * 60.0);
}

// Builds the expected label through FormatAltitude, so the checks follow the altitude unit in
// force instead of a fixed text.
std::wstring Altitude(double metres) {
    return FormatAltitude(L"%.0f", metres, true);
}

class DlgSoaringBeginTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // Zero stands for no soaring begin: HasSoaringBegin() has to be false after it.
        SetSoaringBegin(0.0);
        m_settings.utcOffset = kOffset;
        m_history.Allocate(1000);
        CPlaneData fix;
        fix.latitude = 0.8;
        fix.longitude = 0.2;
        // Both ends count, so this adds 541 samples, the last at minute 540 with 1040 m. As the
        // altitude is 500 plus the minute, an altitude label also tells which sample it came from.
        for (int i = 0; i <= kFlightMinutes; ++i) {
            fix.time = kTakeoff + Minutes(i);
            fix.baroAltitude = 500.0 + i;
            m_history.AddSample(fix, false);
        }
        m_plane.time = kTakeoff + Minutes(kFlightMinutes);
    }
    void TearDown() override {
        SetSoaringBegin(0.0);
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        // Objects passed to deleteLater() go only when their DeferredDelete event is handled, and
        // no event loop runs here. The null receiver covers all objects, so none is left over for
        // the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog; `steps` run inside its modal loop once it is active.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps);
    }
    static void Ok(D& dlg) { test::SendOk(dlg); }
    static bool IsOpen(const D& dlg) { return dlg.IsCreated() && dlg.Widget()->isVisible(); }
    // The minutes from the takeoff to the time the field shows.
    static int ShownMinute(const D& dlg) {
        double utc = 0.0;
        EXPECT_TRUE(dlg.GetShownTime(utc));
        // Day fractions are inexact: minute 30 may come back as 29.9999, which a plain cast would
        // cut to 29.
        return static_cast<int>(std::lround((utc - kTakeoff) * 24.0 * 60.0));
    }
    static void Scroll(D& dlg, unsigned code) {
        dlg.Send(plat::WM_VSCROLL, plat::MakeWParam(code, 0), 0);
    }

    test::FakeClock m_clock{5000};
    CSettings m_settings{L"Settings"};
    // Refers to the member declared just before it. Members are destroyed in reverse order, so the
    // global entry ends before its object does; keep these pairs in this order.
    ScopedGlobal m_live{m_settings};
    CHistBuf m_history{L"HistBuf"};
    ScopedGlobal m_liveHistory{m_history};
    CPlaneData m_plane;
};

// Without a stored begin, the current and the stored labels both fall back to the first sample.
// Run ends without an OK, and merely opening the dialog must not store that time.
TEST_F(DlgSoaringBeginTimeTest, WithoutASoaringBeginItOpensAtTheTakeoff) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Soaring begin time");
        EXPECT_FALSE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.HelpKey(), L"soaringbegintime");
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDCANCEL);
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"14:00:00"); // local time
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), Altitude(500.0));
        EXPECT_EQ(dlg.GetItemText(D::kStoredTimeId), L"14:00:00");
        EXPECT_EQ(dlg.GetItemText(D::kStoredAltitudeId), Altitude(500.0));
    });
    EXPECT_FALSE(HasSoaringBegin());
}

TEST_F(DlgSoaringBeginTimeTest, ItOpensAtTheStoredSoaringBegin) {
    SetSoaringBegin(kTakeoff + Minutes(30));
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"14:30:00");
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), Altitude(530.0));
        EXPECT_EQ(dlg.GetItemText(D::kStoredTimeId), L"14:30:00");
        EXPECT_EQ(dlg.GetItemText(D::kStoredAltitudeId), Altitude(530.0));
        // The stored labels stay while the time moves.
        Scroll(dlg, plat::SB_LINEDOWN);
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"14:31:00");
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), Altitude(531.0));
        EXPECT_EQ(dlg.GetItemText(D::kStoredTimeId), L"14:30:00");
    });
}

// Line steps grow while the strokes follow each other closely: 999 ms apart the series goes on,
// 1000 ms apart it starts again. The fake clock makes this limit exact.
TEST_F(DlgSoaringBeginTimeTest, AQuickSeriesOnTheStripStepsFurther) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        std::vector<int> steps;
        int minute = ShownMinute(dlg);
        for (int i = 0; i < 33; ++i) {
            m_clock.Advance(999);
            Scroll(dlg, plat::SB_LINEDOWN);
            const int now = ShownMinute(dlg);
            steps.push_back(now - minute);
            minute = now;
        }
        // Eleven steps of 1, twenty of 10 and two of 30 make the 33 strokes. They end at minute
        // 271, well short of 540, so the fix cuts none of them.
        std::vector<int> expected(11, 1);
        expected.insert(expected.end(), 20, 10);
        expected.insert(expected.end(), 2, 30);
        EXPECT_EQ(steps, expected);
        EXPECT_EQ(minute, 11 + 200 + 60);

        // A pause of a second starts again at a minute.
        m_clock.Advance(1000);
        Scroll(dlg, plat::SB_LINEDOWN);
        EXPECT_EQ(ShownMinute(dlg), minute + 1);
        // So does the other direction, and pages are hours.
        m_clock.Advance(10);
        // Only 10 ms have passed, yet the step is one minute, from 272 back to 271. The pages then
        // lead to 211, 271 and 331, which gives 831 m at the end.
        Scroll(dlg, plat::SB_LINEUP);
        EXPECT_EQ(ShownMinute(dlg), minute);
        m_clock.Advance(10);
        Scroll(dlg, plat::SB_PAGEUP);
        EXPECT_EQ(ShownMinute(dlg), minute - 60);
        m_clock.Advance(10);
        Scroll(dlg, plat::SB_PAGEDOWN);
        EXPECT_EQ(ShownMinute(dlg), minute);
        m_clock.Advance(10);
        Scroll(dlg, plat::SB_PAGEDOWN);
        EXPECT_EQ(ShownMinute(dlg), minute + 60);
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), Altitude(500.0 + minute + 60));
    });
}

TEST_F(DlgSoaringBeginTimeTest, TheStripStopsAtTheTakeoffAndAtTheFix) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        Scroll(dlg, plat::SB_PAGEUP);
        EXPECT_EQ(ShownMinute(dlg), 0);
        // Twelve hours would lead to minute 720; the fix holds the time at 540, which is 21:00
        // UTC.
        for (int i = 0; i < 12; ++i) {
            Scroll(dlg, plat::SB_PAGEDOWN);
        }
        EXPECT_EQ(ShownMinute(dlg), kFlightMinutes);
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"23:00:00");
    });
}

TEST_F(DlgSoaringBeginTimeTest, StrokesOnTheStripKeepTheDialogOpen) {
    CTimeoutDialog::SetDialogSettings(DialogSettings{10000, false});
    D dlg(nullptr, &m_plane);
    ASSERT_EQ(dlg.GetTimeout(), 10000);
    // Starts at a value that fails the check below, so steps that never ran cannot pass as an
    // empty queue.
    std::size_t queued = 99;
    Run(dlg, [&] {
        // With the 2000 ms below, 11000 ms pass in all, more than the timeout, but only 2000 since
        // the stroke. The test holds only if a stroke restarts the count.
        m_clock.Advance(9000);
        Scroll(dlg, plat::SB_LINEDOWN);
        m_clock.Advance(2000);
        dlg.CheckTimeout(0);
        queued =
            plat::MessageQueue::Instance().Count(dlg.Handle(), plat::WM_COMMAND, plat::WM_COMMAND);
    });
    EXPECT_EQ(queued, 0u);
}

TEST_F(DlgSoaringBeginTimeTest, AStrokeOnTheStripMovesTheTime) {
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        QWidget* strip = dlg.GetDlgItem(D::kStripId);
        ASSERT_NE(strip, nullptr);
        QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseMove(strip, QPoint(22, 5));
        // The step may come with a later event, so events are processed until the minute changes.
        // The limit of 20 rounds makes a strip that does not react fail instead of hanging the
        // test.
        for (int i = 0; i < 20 && ShownMinute(dlg) == 0; ++i) {
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(22, 5));
        EXPECT_EQ(ShownMinute(dlg), 1);
    });
}

TEST_F(DlgSoaringBeginTimeTest, OkStoresATimeInsideTheFlight) {
    D dlg(nullptr, &m_plane);
    const int result = Run(dlg, [&] {
        // Seconds may be left out. 15:10 local is 13:10 UTC, 70 minutes after the takeoff.
        dlg.SetItemText(D::kTimeId, L"15:10");
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    ASSERT_TRUE(HasSoaringBegin());
    EXPECT_NEAR(GetSoaringBegin(), kTakeoff + Minutes(70), 1e-9);
}

TEST_F(DlgSoaringBeginTimeTest, ATakeoffBetweenTwoSecondsIsTakenAsShown) {
    // An interpolated takeoff fix, 0.6 s after a whole second: the field shows the second
    // before it, and OK takes the takeoff.
    m_history.Clear(0);
    CPlaneData fix;
    fix.latitude = 0.8;
    fix.longitude = 0.2;
    fix.baroAltitude = 500.0;
    const double takeoff = kTakeoff + 0.6 / 86400.0;
    for (int i = 0; i < 3; ++i) {
        fix.time = takeoff + Minutes(i);
        m_history.AddSample(fix, false);
    }
    D dlg(nullptr, &m_plane);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"14:00:00");
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    ASSERT_TRUE(HasSoaringBegin());
    // 0.6 s is about 7e-6 of a day, far above the tolerance, so storing the whole second shown in
    // the field would fail here.
    EXPECT_NEAR(GetSoaringBegin(), takeoff, 1e-9);
}

// The first OK only moves the field to the bound and stores nothing; a second OK accepts it. 23:30
// local is minute 570, past the 540 of the fix, and 13:00 is minute -60.
TEST_F(DlgSoaringBeginTimeTest, OkWithATimeOutsideShowsTheNearerBoundAndStaysOpen) {
    const struct {
        const wchar_t* typed;
        const wchar_t* shown;
        int minute;
    } cases[] = {
        {L"23:30", L"23:00:00", kFlightMinutes}, // after the fix: the fix
        {L"13:00", L"14:00:00", 0},              // before the takeoff: the takeoff
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The case before has stored a begin, which would break the check that the first OK stores
        // nothing.
        SetSoaringBegin(0.0);
        D dlg(nullptr, &m_plane);
        const int result = Run(dlg, [&] {
            dlg.SetItemText(D::kTimeId, c.typed);
            Ok(dlg);
            // A failure here returns from the lambda only; the checks after Run still execute.
            ASSERT_TRUE(IsOpen(dlg));
            EXPECT_EQ(dlg.GetItemText(D::kTimeId), c.shown);
            EXPECT_FALSE(HasSoaringBegin());
            // The bound itself is taken.
            Ok(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_NEAR(GetSoaringBegin(), kTakeoff + Minutes(c.minute), 1e-9);
    }
}

TEST_F(DlgSoaringBeginTimeTest, AnUnreadableTimeKeepsTheDialogOpen) {
    SetSoaringBegin(kTakeoff + Minutes(30));
    D dlg(nullptr, &m_plane);
    const int result = Run(dlg, [&] {
        dlg.SetItemText(D::kTimeId, L"half past two");
        Ok(dlg);
        EXPECT_TRUE(IsOpen(dlg));
        Scroll(dlg, plat::SB_LINEDOWN); // nothing to step from
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"half past two");
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_NEAR(GetSoaringBegin(), kTakeoff + Minutes(30), 1e-9);
}

TEST_F(DlgSoaringBeginTimeTest, WithoutAnAircraftStateOnlyTheTakeoffBounds) {
    D dlg(nullptr, nullptr);
    const int result = Run(dlg, [&] {
        // Minute 570, which a fix at minute 540 would push back. With a null aircraft state a
        // single OK stores it.
        dlg.SetItemText(D::kTimeId, L"23:30");
        Ok(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_NEAR(GetSoaringBegin(), kTakeoff + Minutes(kFlightMinutes + 30), 1e-9);
}

TEST_F(DlgSoaringBeginTimeTest, WithoutAnyHistoryItOpensAtTheFix) {
    // An empty history gives neither a takeoff nor an altitude, so the start comes from m_plane
    // and the altitude label stays empty.
    m_history.Clear(0);
    D dlg(nullptr, &m_plane);
    Run(dlg, [&] {
        EXPECT_EQ(dlg.GetItemText(D::kTimeId), L"23:00:00");
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"");
        // No takeoff: no lower bound.
        dlg.SetItemText(D::kTimeId, L"08:00");
        Ok(dlg);
    });
    EXPECT_NEAR(GetSoaringBegin(), kTakeoff + Minutes(-6 * 60), 1e-9);
}

TEST_F(DlgSoaringBeginTimeTest, Snapshots) {
    SetSoaringBegin(kTakeoff + Minutes(42));
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        plat::Screen::SetSize(w, h);
        D dlg(nullptr, &m_plane);
        Run(dlg, [&] {
            // Moves the time from minute 42 to 102, so the picture shows a current time that
            // differs from the stored one.
            Scroll(dlg, plat::SB_PAGEDOWN);
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgSoaringBeginTime_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
