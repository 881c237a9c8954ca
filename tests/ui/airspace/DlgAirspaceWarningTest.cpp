/*
 * Runs the airspace warning dialog in its own modal loop and checks what it shows, when it closes
 * by itself and what it leaves in the airspace store. A test puts the plane into mapPlane, gives
 * the dialog an airspace index and hands Run the steps to take once the window is exposed. Time
 * passes only through Tick, which moves the fake clock and then plays the frame's timer. Closing
 * with OK shows up as a mask in MaskRecorder. The frame has to be set as main frame before a
 * dialog runs, since the dialog count and activation messages are handled there.
 */
#include "ui/airspace/DlgAirspaceWarning.h"

#include "config/settings/SettingsServices.h"
#include "core/base/Installed.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/window/Window.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "ui/airspace/AirspaceFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The airspace warning offscreen over a real airspace file, ticked by a main frame of its own
// on a fake clock.

namespace {

using D = CDlgAirspaceWarning;
using test::kInner;
using test::kOuter;
using test::SetPlane;

// Notes the settings-change masks applied.
class MaskRecorder : public SettingsServices {
public:
    std::vector<std::uint32_t> masks;
    void ApplySettingsChange(std::uint32_t mask) override { masks.push_back(mask); }
};

// The main frame: counts the dialogs as the program's does and notes the activations.
class Frame : public plat::Window {
public:
    // The window goes while the object is still a Frame, so a message sent during destruction
    // reaches the override below; in the base destructor it no longer would.
    ~Frame() override { Destroy(); }
    int activations = 0;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == CTimeoutDialog::kMsgModalCount) {
            // The count is a signed number carried in wParam; going through intptr_t keeps the
            // sign of a negative one when it is narrowed to int.
            CTimeoutDialog::NoteModalCount(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return 0;
        }
        if (msg == CTimeoutDialog::kMsgActiveDialog) {
            CTimeoutDialog::NoteActiveDialog(wParam != 0,
                                             reinterpret_cast<CTimeoutDialog*>(lParam));
            return 0;
        }
        // Only a wParam of exactly 1, the plain activation, is counted. Deactivation (0) and
        // activation by a click (2) go on to the base class.
        if (msg == plat::WM_ACTIVATE && wParam == 1) {
            ++activations;
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

class DlgAirspaceWarningTest : public test::AirspaceFixture {
protected:
    // The frame must exist before its handle is handed out as the main frame. The 15 minutes set
    // last come back in the tests as the "15 min" text and as 15 * 60 seconds in the stored word.
    void SetUp() override {
        test::AirspaceFixture::SetUp();
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        ASSERT_TRUE(frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
        CTimeoutDialog::SetMainFrame(frame.Handle());
        settings.warnings.asWarningMinutesOff = 15;
    }
    // The main frame is unset while the frame member still lives, so no later dialog finds the
    // handle of a destroyed window. Widgets waiting for deleteLater are deleted by hand because no
    // event loop runs between tests.
    void TearDown() override {
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the dialog; `steps` run inside its modal loop once it is shown. A dialog still open
    // after them is cancelled.
    static int Run(D& dlg, const std::function<void()>& steps) {
        // Queued before DoModal, which returns only when the dialog has closed. The captured
        // references stay valid because DoModal keeps this call on the stack meanwhile.
        test::Later([&] {
            (void)QTest::qWaitForWindowExposed(dlg.Widget(), 10000);
            steps();
            // A failed ASSERT leaves only `steps`, so this is still reached and lets DoModal
            // return instead of waiting forever.
            if (dlg.IsCreated() && dlg.Widget()->isVisible()) {
                dlg.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
            }
        });
        return dlg.DoModal();
    }
    // The frame's 100 ms timer after `ms` have passed; true while the dialog stays open (its
    // window lasts until the modal loop returns: closing is told by OK's mask).
    bool Tick(std::uint32_t ms) {
        // The clock moves first so that the timer pass sees the new time. Tick(10000) is a single
        // pass ten seconds later, not a hundred passes of 100 ms.
        clock.Advance(ms);
        CTimeoutDialog::TickTimedDialog(1);
        QCoreApplication::processEvents();
        // Works only if the mask list was empty beforehand, so a test that runs several dialogs
        // clears it before each. A cancel leaves no mask and would not be noticed here.
        return services.masks.empty();
    }
    // Clicks the name field, which counts as touching the dialog but chooses nothing.
    static void Tap(D& dlg) { QTest::mouseClick(dlg.GetDlgItem(D::kNameId), Qt::LeftButton); }

    test::FakeClock clock{5000};
    MaskRecorder services;
    // Members are destroyed in reverse order, so this installation ends before the recorder it
    // refers to is gone.
    ScopedInstall<SettingsServices> useServices{services};
    Frame frame;
    // The map window's aircraft state, as the plane source hands it out.
    CPlaneData mapPlane;
};

TEST_F(DlgAirspaceWarningTest, InsideStaysOpenAndClosesThreeSecondsAfterTheLastTapOutside) {
    // 800 m is above the lower limit of 500 MSL and below FL95, which is 9500 ft or about 2900 m,
    // so the plane is inside vertically as well as sideways.
    SetPlane(mapPlane, 1000, 1000, 800.0);
    D dlg(nullptr);
    dlg.SetAirspace(kInner, mapPlane);
    // The source reads mapPlane by reference: a SetPlane made while the dialog is open is what the
    // dialog gets at its next tick.
    dlg.SetPlaneSource([&](CPlaneData& plane) {
        plane.CopyFrom(mapPlane);
        return true;
    });
    bool stillOpen = true;
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"Airspace warning");
        EXPECT_EQ(dlg.GetItemText(D::kNameId), L"INNER R");
        EXPECT_EQ(dlg.GetItemText(D::kTypeId), L"(R)");
        EXPECT_EQ(dlg.GetItemText(D::kLowerRefId), L"500MSL");
        EXPECT_EQ(dlg.GetItemText(D::kUpperRefId), L"FL95");
        EXPECT_EQ(dlg.GetItemText(D::kHorzDistId), L"Inside");
        EXPECT_EQ(dlg.GetItemText(D::kVertDistId), L"Inside");
        EXPECT_EQ(dlg.GetItemText(D::kAltitudeId), L"800m");
        EXPECT_EQ(dlg.GetItemText(D::kMinutesId), L"15 min");
        EXPECT_TRUE(dlg.IsInside());
        // Inside: no closing by itself, however long nobody touches it.
        for (int i = 0; i < 5; ++i) {
            // Fifty seconds in all, far beyond the three seconds that apply outside.
            EXPECT_TRUE(Tick(10000));
        }
        // The pilot taps, the glider leaves the airspace, the pilot taps again.
        Tap(dlg);
        SetPlane(mapPlane, 3000, 1000, 800.0);
        // Two seconds after the first tap. This tick is also what makes the dialog notice the new
        // position, so IsInside may be asked only after it.
        EXPECT_TRUE(Tick(2000));
        EXPECT_FALSE(dlg.IsInside());
        EXPECT_NE(dlg.GetItemText(D::kHorzDistId), L"Inside");
        Tap(dlg);
        // Five seconds after the first tap but exactly three after the second, and still open: the
        // second tap began the period anew, and the limit has to be exceeded. The next millisecond
        // closes the dialog.
        EXPECT_TRUE(Tick(3000));
        stillOpen = Tick(1);
    });
    EXPECT_FALSE(stillOpen);
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(services.masks, std::vector<std::uint32_t>{0x10});
    EXPECT_GT(frame.activations, 0);
    EXPECT_EQ(Word(kInner), 0); // closing by itself switches nothing off
}

TEST_F(DlgAirspaceWarningTest, StaysOpenWhileTheScanStillMarksTheAirspace) {
    // The plane is put outside below, so the mark in the store is the only thing left that keeps
    // the dialog open.
    ASSERT_TRUE(store.MarkRecord(store.GetRecord(kInner), 1000));
    SetPlane(mapPlane, 3000, 1000, 800.0);
    D dlg(nullptr);
    dlg.SetAirspace(kInner, mapPlane);
    const int result = Run(dlg, [&] {
        EXPECT_FALSE(dlg.IsInside());
        EXPECT_TRUE(Tick(10000));
        // The scan lets go of it: the warning is over.
        ASSERT_TRUE(store.UnmarkRecord(store.GetRecord(kInner)));
        // Ten untouched seconds have already passed, so the first tick after the mark is gone
        // closes the dialog; removing the mark starts no new period.
        EXPECT_FALSE(Tick(100));
    });
    EXPECT_EQ(result, plat::IDOK);
}

TEST_F(DlgAirspaceWarningTest, EachChoiceSwitchesTheAirspaceOffAndCloses) {
    const std::int32_t clockNow = CAirspaceContainer::AirspaceClock(test::kAirspaceNow);
    // `word` is what the store should hold for the airspace after the click: a fixed marker for
    // today, otherwise the end of the pause on the airspace clock in seconds, such as clockNow +
    // 900 for 15 minutes.
    struct Case {
        int button;
        std::int32_t word;
    };
    const Case cases[] = {
        {D::kTodayId, kDeactivatedToday},
        {D::kHourId, clockNow + 3600},
        {D::kMinutesId, clockNow + 15 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The cases share one store and one recorder. A word or mask left by the previous case
        // would spoil the comparisons below.
        store.ClearDeactivations(true);
        services.masks.clear();
        SetPlane(mapPlane, 1000, 1000, 800.0);
        D dlg(nullptr);
        dlg.SetAirspace(kInner, mapPlane);
        const int result = Run(dlg, [&] {
            qobject_cast<QAbstractButton*>(dlg.GetDlgItem(c.button))->click();
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(Word(kInner), c.word);
        // The choice applies to the shown airspace alone.
        EXPECT_EQ(Word(kOuter), 0);
        EXPECT_EQ(services.masks, std::vector<std::uint32_t>{0x10});
    }
}

TEST_F(DlgAirspaceWarningTest, NoAirspaceShowsAnEmptyDialogThatClosesOnlyByOkOrCancel) {
    struct Case {
        int index;
        int command;
        std::vector<std::uint32_t> masks;
    };
    // OK applies the mask even with nothing shown, while Cancel applies none.
    const Case cases[] = {
        {-1, plat::IDOK, {0x10}},
        {-1, plat::IDCANCEL, {}},
        {99, plat::IDOK, {0x10}}, // not in the store: the same as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        services.masks.clear();
        SetPlane(mapPlane, 1000, 1000, 800.0);
        D dlg(nullptr);
        dlg.SetAirspace(c.index, mapPlane);
        const int result = Run(dlg, [&] {
            EXPECT_EQ(dlg.GetShownRecord(), nullptr);
            for (const int id : {D::kNameId, D::kClassId, D::kTypeId, D::kUpperRefId,
                                 D::kLowerAltId, D::kHorzDistId, D::kVertDistId}) {
                EXPECT_EQ(dlg.GetItemText(id), L"") << id;
            }
            // With no airspace even a full minute untouched does not close the dialog, so the
            // command sent next is what ends it.
            EXPECT_TRUE(Tick(60000));
            dlg.Send(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(c.command), 0), 0);
        });
        EXPECT_EQ(result, c.command);
        EXPECT_EQ(services.masks, c.masks);
    }
}

TEST_F(DlgAirspaceWarningTest, EnterClosesWithOkAndAppliesTheMaskOnce) {
    SetPlane(mapPlane, 1000, 1000, 800.0);
    D dlg(nullptr);
    dlg.SetAirspace(kOuter, mapPlane);
    const int result = Run(dlg, [&] {
        QTest::keyClick(dlg.Widget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(result, plat::IDOK);
    // Comparing the whole list, not just its last entry, is what would reveal a second
    // application.
    EXPECT_EQ(services.masks, std::vector<std::uint32_t>{0x10});
}

TEST_F(DlgAirspaceWarningTest, Snapshots) {
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // The size is set before the dialog is built, so each picture is taken on its own screen
        // size. The steps close nothing; Run cancels the dialog afterwards.
        plat::Screen::SetSize(w, h);
        SetPlane(mapPlane, 1000, 1000, 800.0);
        D dlg(nullptr);
        dlg.SetAirspace(kInner, mapPlane);
        Run(dlg, [&] {
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgAirspaceWarning_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
