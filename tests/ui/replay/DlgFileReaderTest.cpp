// ctest-labels: locale
#include "ui/replay/DlgFileReader.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "live/readers/FileReader.h"
#include "live/readers/ReaderThread.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The replay dialog over the real file reader replaying reader_replay.igc (nine fixes, 13:00:00
// to 13:00:17) in a reader thread that does not run: the test takes the fixes itself, on a fake
// clock. The program's links pass the dialog's commands to that thread and note them.

namespace {

using D = CDlgFileReader;

// Fix indexes run from 0 to 8, which is also the slider's range.
constexpr int kFixCount = 9;

// The program's route from the dialog to the position source, noting each command.
class ReaderLinks : public AppLinks {
public:
    // Only a reference is kept, so the thread must outlive the links.
    explicit ReaderLinks(CReaderThread& thread) : m_thread(thread) {}
    int ReaderKind() override { return m_thread.GetMode(); }
    void SendReaderCommand(std::wstring_view command) override {
        // Noted before it is passed on, so `sent` shows what the dialog issued, in order, whatever
        // the reader makes of it.
        sent.emplace_back(command);
        m_thread.SendCommand(std::wstring(command));
    }
    std::vector<std::wstring> sent;

private:
    CReaderThread& m_thread;
};

// Commands reach the reader by two ways. Those of the dialog go through m_links and are noted;
// those a test gives through WithReader go straight to the reader and leave m_links.sent alone.
class DlgFileReaderTest : public ::testing::Test {
protected:
    DlgFileReaderTest() : m_clock(50000) {}

    void SetUp() override {
        plat::Screen::Reset();
        CTimeoutDialog::SetDialogSettings(DialogSettings{0, true});
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // The same rate and file as Services() gives the thread, so the settings and the reader
        // start in agreement.
        m_settings.fileReader.dataRate = 20;
        m_settings.fileReader.fileName = test::Fixture("reader_replay.igc").wstring();
        // A fatal failure in SetUp keeps gtest from running the test body, which needs the file
        // reader.
        ASSERT_TRUE(m_thread.SetMode(CReaderThread::kModeFile, false));
    }
    void TearDown() override {
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        plat::Screen::Reset();
        // Deletes widgets that were left to deleteLater now, so that none lives on into the next
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Static because it is called while m_thread is being built. The callback returns fixed
    // values, so a test that changes m_settings does not change what the thread is given here.
    static ReaderServices Services() {
        ReaderServices services;
        services.settings = [] {
            ReaderSettings s;
            s.reader = CReaderThread::kModeFile;
            s.fileName = test::Fixture("reader_replay.igc").wstring();
            s.fileDataRate = 20;
            s.fileRepeat = false;
            // Serial mode: a port that is not there.
            s.comParams = L"/nonexistent/zel-tty:9600,N,8,1";
            return s;
        };
        return services;
    }

    // The file reader of the thread, under the reader lock for `look`.
    void WithReader(const std::function<void(CFileReader&)>& look) {
        // The cast gives null for another kind of reader, so this is for tests that stay in the
        // file mode chosen by SetUp.
        auto* reader = dynamic_cast<CFileReader*>(m_thread.LockReader());
        ASSERT_NE(reader, nullptr);
        look(*reader);
        m_thread.UnlockReader();
    }
    // Lets `ms` pass and takes every fix then due; the index of the last one taken, -1 none.
    int Fly(std::uint32_t ms) {
        int last = -1;
        // Time moves in steps of 10 ms, with at most one fix taken in each. At rate 20 a second of
        // flight lasts 50 ms, so Fly(60) takes fix 0 in the first step and fix 1 in the last,
        // returns 1 and leaves the index at 2.
        for (std::uint32_t t = 0; t < ms; t += 10) {
            m_clock.Advance(10);
            WithReader([&](CFileReader& reader) {
                const int before = reader.GetIndex();
                if (reader.IsFixReady()) {
                    reader.ResetPlaneData();
                    // The index names the next fix, so once it has moved, its old value is the fix
                    // just taken.
                    if (reader.GetIndex() != before) {
                        last = before;
                    }
                }
            });
        }
        return last;
    }

    // Steps that leave the dialog open are given IDCANCEL as the result.
    static int Run(D& dlg, const std::function<void()>& steps) {
        return test::RunModal(dlg, steps, /*settle=*/true);
    }
    // A click on the play/pause button; the OK it posts has run afterwards.
    static void ClickPlay(D& dlg) {
        dlg.GetItem<QPushButton>(D::kPlayId)->click();
        QCoreApplication::processEvents();
    }
    static QSlider* Slider(const D& dlg) { return dlg.GetItem<QSlider>(D::kPositionId); }

    // The order of these members matters. They are built from the top and destroyed from the
    // bottom, so the clock and the settings are there before the thread, and the links are
    // withdrawn before the thread they refer to is gone.
    test::FakeClock m_clock;
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_live{m_settings};
    CReaderThread m_thread{L"ReaderThread", 0, 3, Services()};
    ScopedGlobal m_globalThread{m_thread};
    ReaderLinks m_links{m_thread};
    ScopedInstall<AppLinks> m_useLinks{m_links};
};

TEST_F(DlgFileReaderTest, ShowsTheReplayAsItStands) {
    EXPECT_EQ(Fly(60), 1); // 13:00:00 at once, 13:00:01 a twentieth of a second later
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowText(), L"File input");
        EXPECT_FALSE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.HelpKey(), L"filereader");
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDOK);
        EXPECT_TRUE(dlg.IsFileSource());
        EXPECT_EQ(dlg.GetItemText(D::kPlayId), L"Pause");
        EXPECT_EQ(dlg.GetItemText(D::kRateId), L"20");
        ASSERT_NE(Slider(dlg), nullptr);
        EXPECT_EQ(Slider(dlg)->minimum(), 0);
        EXPECT_EQ(Slider(dlg)->maximum(), kFixCount - 1);
        // Fixes 0 and 1 are taken, so the slider stands on the next one, 2.
        EXPECT_EQ(dlg.GetTrackPos(D::kPositionId), 2);
        auto* spin = dlg.GetItem<QSpinBox>(D::kRateSpinId);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minimum(), D::kRateMin);
        EXPECT_EQ(spin->maximum(), D::kRateMax);
        // The arrows step the rate in its field.
        spin->stepUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kRateId), L"21");
    });
    // The field went to 21, but without OK nothing is sent and the stored rate stays 20.
    EXPECT_EQ(result, plat::IDCANCEL);
    EXPECT_TRUE(m_links.sent.empty());
    EXPECT_EQ(m_settings.fileReader.dataRate, 20);
}

TEST_F(DlgFileReaderTest, ThePlayButtonPausesAndLaterResumesTheReplay) {
    EXPECT_EQ(Fly(60), 1);
    {
        // The block ends this dialog before time moves on. The one further down is new and has to
        // learn from the reader that the replay is paused.
        D dlg(nullptr);
        const int result = Run(dlg, [&] { ClickPlay(dlg); });
        EXPECT_EQ(result, plat::IDOK);
    }
    EXPECT_EQ(m_links.sent, (std::vector<std::wstring>{L"Pause=1"}));
    // Paused: time passes and no fix comes.
    EXPECT_EQ(Fly(5000), -1);
    m_links.sent.clear();
    {
        D dlg(nullptr);
        const int result = Run(dlg, [&] {
            EXPECT_EQ(dlg.GetItemText(D::kPlayId), L"Play");
            EXPECT_EQ(dlg.GetTrackPos(D::kPositionId), 2);
            ClickPlay(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
    }
    EXPECT_EQ(m_links.sent, (std::vector<std::wstring>{L"Pause=0"}));
    // The replay goes on where it stood.
    EXPECT_EQ(Fly(10), 2);
}

TEST_F(DlgFileReaderTest, OkWithoutChangesOnlyKeepsThePauseState) {
    Fly(60);
    for (const bool paused : {false, true}) {
        // Given straight to the reader, so that `sent` holds the dialog's own command alone. OK
        // sends the pause state even when it has not changed, but no rate or position.
        WithReader([&](CFileReader& reader) { reader.Command(paused ? L"Pause=1" : L"Pause=0"); });
        m_links.sent.clear();
        D dlg(nullptr);
        const int result = Run(dlg, [&] { test::SendOk(dlg); });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(m_links.sent, (std::vector<std::wstring>{paused ? L"Pause=1" : L"Pause=0"}));
        WithReader([&](CFileReader& reader) {
            EXPECT_EQ(reader.IsReplayPaused(), paused);
            EXPECT_EQ(reader.GetIndex(), 2);
            EXPECT_EQ(reader.GetRate(), 20.0);
        });
    }
    EXPECT_EQ(m_settings.fileReader.dataRate, 20);
}

TEST_F(DlgFileReaderTest, TheSliderPlacesTheReplay) {
    Fly(60);
    struct Case {
        int slider;
        const wchar_t* sent; // null: no position command
        int index;
    };
    // The right end is the landing, the flight's last fix.
    for (const Case c : {Case{kFixCount - 1, L"Position=8", 8}, Case{0, L"Position=0", 0},
                         Case{4, L"Position=4", 4}, Case{4, nullptr, 4}}) {
        m_links.sent.clear();
        D dlg(nullptr);
        const int result = Run(dlg, [&] {
            dlg.SetTrackPos(D::kPositionId, c.slider);
            test::SendOk(dlg);
        });
        EXPECT_EQ(result, plat::IDOK);
        // The comparison includes the order: the pause state goes first, then the position.
        std::vector<std::wstring> expected{L"Pause=0"};
        if (c.sent != nullptr) {
            expected.emplace_back(c.sent);
        }
        EXPECT_EQ(m_links.sent, expected) << c.slider;
        WithReader([&](CFileReader& reader) { EXPECT_EQ(reader.GetIndex(), c.index); });
    }
    // From the landing the replay delivers the last fix next.
    WithReader([&](CFileReader& reader) { reader.Command(L"Position=8"); });
    // Two seconds at rate 20 cover forty seconds of flight, more than the file's seventeen, yet 8
    // is the last fix taken: the file does not repeat.
    EXPECT_EQ(Fly(2000), 8);
}

// The rate is read without the process locale; a text that is no whole number keeps the
// dialog open with the focus on the field; a number outside the arrows' range is held to it.
TEST_F(DlgFileReaderTest, TheRateFieldIsReadAndHeldToItsRange) {
    struct Case {
        const wchar_t* typed;
        int stored; // -1: refused, the dialog stays open
    };
    // Spaces around a number are dropped, 250 is held to 100, and 0 and -3 to 1. Both 1,5 and 1.5
    // are refused, so neither sign passes as a decimal point or is cut off to give 1.
    for (const Case c : {Case{L"5", 5}, Case{L" 7 ", 7}, Case{L"100", 100}, Case{L"250", 100},
                         Case{L"0", 1}, Case{L"-3", 1}, Case{L"20", 20}, Case{L"1,5", -1},
                         Case{L"1.5", -1}, Case{L"abc", -1}, Case{L"", -1}}) {
        // Both the stored rate and the reader's go back to 20, since the case before may have
        // changed them.
        m_settings.fileReader.dataRate = 20;
        WithReader([](CFileReader& reader) { reader.Command(L"Rate=20"); });
        m_links.sent.clear();
        D dlg(nullptr);
        bool stayed = false;
        int focus = -1;
        const int result = Run(dlg, [&] {
            dlg.SetItemText(D::kRateId, c.typed);
            test::SendOk(dlg);
            // Lets posted events run first, so that the look below sees whether OK really closed
            // the dialog.
            QCoreApplication::processEvents();
            // IsCreated() is asked first, so Widget() is used only while the dialog's window
            // exists.
            stayed = dlg.IsCreated() && dlg.Widget()->isVisible();
            focus = stayed ? dlg.FocusedItem() : -1;
        });
        if (c.stored < 0) {
            EXPECT_TRUE(stayed) << c.typed;
            EXPECT_EQ(focus, D::kRateId) << c.typed;
            // The refused OK did not end the dialog, so the result is that of a dialog left open.
            EXPECT_EQ(result, plat::IDCANCEL) << c.typed;
            EXPECT_TRUE(m_links.sent.empty()) << c.typed;
            EXPECT_EQ(m_settings.fileReader.dataRate, 20) << c.typed;
            continue;
        }
        EXPECT_EQ(result, plat::IDOK) << c.typed;
        EXPECT_EQ(m_settings.fileReader.dataRate, c.stored) << c.typed;
        std::vector<std::wstring> expected{L"Pause=0"};
        // A rate is sent only when it differs from the current 20. For 250 the dialog sends
        // Pause=0 and then Rate=100.
        if (c.stored != 20) {
            expected.push_back(L"Rate=" + std::to_wstring(c.stored));
        }
        EXPECT_EQ(m_links.sent, expected) << c.typed;
        WithReader([&](CFileReader& reader) {
            EXPECT_EQ(reader.GetRate(), static_cast<double>(c.stored)) << c.typed;
        });
    }
}

TEST_F(DlgFileReaderTest, LeavingTheRateFieldHoldsItToTheArrows) {
    D dlg(nullptr);
    Run(dlg, [&] {
        // The focus has to enter the field and leave it again, as it is the leaving that turns 500
        // into 100. No OK is involved, and the spin box follows the text.
        dlg.GotoDlgCtrl(D::kRateId);
        dlg.SetItemText(D::kRateId, L"500");
        dlg.GotoDlgCtrl(D::kPlayId);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.GetItemText(D::kRateId), L"100");
        EXPECT_EQ(dlg.GetItem<QSpinBox>(D::kRateSpinId)->value(), 100);
    });
}

TEST_F(DlgFileReaderTest, WithTheSerialSourceNothingIsSent) {
    // The mode is accepted although its port does not exist; the dialog goes by the kind of
    // reader.
    ASSERT_TRUE(m_thread.SetMode(CReaderThread::kModeSerial, false));
    // Differs from the 20 in Services(), so the 30 shown below can only come from the settings.
    m_settings.fileReader.dataRate = 30;
    D dlg(nullptr);
    const int result = Run(dlg, [&] {
        EXPECT_FALSE(dlg.IsFileSource());
        EXPECT_EQ(dlg.GetItemText(D::kPlayId), L"Pause");
        EXPECT_EQ(dlg.GetItemText(D::kRateId), L"30");
        EXPECT_EQ(Slider(dlg)->minimum(), 0);
        EXPECT_EQ(Slider(dlg)->maximum(), 0);
        // The typed 5 is dropped: OK closes the dialog, but with no file source it neither stores
        // the rate nor sends a command.
        dlg.SetItemText(D::kRateId, L"5");
        ClickPlay(dlg);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_TRUE(m_links.sent.empty());
    EXPECT_EQ(m_settings.fileReader.dataRate, 30);
}

TEST_F(DlgFileReaderTest, Snapshots) {
    Fly(60);
    for (const auto& [w, h] : {std::pair{240, 320}, std::pair{480, 640}}) {
        // Set before the dialog is built, so that it is laid out for this size; TearDown resets
        // the screen.
        plat::Screen::SetSize(w, h);
        D dlg(nullptr);
        Run(dlg, [&] {
            // The picture is taken inside the steps, while the dialog's widget is on show.
            EXPECT_TRUE(test::WriteSnapshot(test::Picture(dlg.Widget()),
                                            "DlgFileReader_" + std::to_string(w) + "x" +
                                                std::to_string(h)));
        });
    }
}

} // namespace
