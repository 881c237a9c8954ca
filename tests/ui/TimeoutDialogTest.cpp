/*
 * Drives modal dialogs from inside their own message loops to check time-outs, help, titles,
 * hardware keys and the question box. DoModal blocks, so the tests arm their steps beforehand
 * through Later, When or the onInit hook, and mostly store what they see in captured locals that
 * are compared once the loop has returned. Where the time-out matters, a fake clock is advanced by
 * hand, and an overdue dialog shows up as a WM_COMMAND in its queue. The dialog settings and the
 * main frame are static state shared by all dialogs, so the fixture sets them before a test and
 * clears them after it.
 */
#include "ui/TimeoutDialog.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "core/gui/ShellHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledHelp.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ScriptedHelp.h"
#include "platform/gui/services/ScriptedMessageBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"
#include "platform/os/Folders.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/FakeClock.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"
#include "ui/DlgMessage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kTimed = 9300;
constexpr plat::DlgControl kTimedControls[] = {
    {plat::ControlKind::Edit, 1001, 0, nullptr, plat::DlgCell(0, 0, 4), 0},
    {plat::ControlKind::Button, 1002, 0, L"Button", plat::DlgCell(1, 0, 2), 0},
};
constexpr plat::DialogTemplate kTimedTemplate{kTimed, 0, L"Timed", 160, 60, kTimedControls};

using test::Later;
using test::When;

// The range runs from WM_COMMAND to WM_COMMAND, so other waiting messages do not count. Counting
// takes nothing out: a second overdue check raises the number from 1 to 2 unless RemoveAll is
// called in between.
std::size_t QueuedCommands(plat::WindowHandle window) {
    return plat::MessageQueue::Instance().Count(window, plat::WM_COMMAND, plat::WM_COMMAND);
}

// Lets a test run its own code once the dialog is initialised, and counts how often the time-out
// is checked, while the behaviour under test stays that of CTimeoutDialog.
class TestDialog : public CTimeoutDialog {
public:
    explicit TestDialog(plat::Window* parent = nullptr, const wchar_t* help = L"wind")
        : CTimeoutDialog(kTimed, parent, help) {}
    // Destroyed here, while the overrides below still apply; in the base destructor virtual calls
    // would no longer reach this class.
    ~TestDialog() override { Destroy(); }
    std::function<void(TestDialog&)> onInit;
    int checks = 0;
    // Called by the dialog's own tick as well as directly by tests. It forwards to the base, so
    // counting changes nothing.
    void CheckTimeout(std::uintptr_t timerId) override {
        ++checks;
        CTimeoutDialog::CheckTimeout(timerId);
    }

protected:
    bool OnInitDialog() override {
        // The base goes first, because hooks read what it sets up, such as the menu bar and the
        // shell title.
        CTimeoutDialog::OnInitDialog();
        if (onInit) {
            onInit(*this);
        }
        return true;
    }
};

// A stand-in for the main frame: keeps the count and the timed dialog by the frame's rules.
class Frame : public plat::Window {
public:
    ~Frame() override { Destroy(); }
    // Both kinds of notice in one list, in order of arrival, so a test can check their sequence by
    // index.
    std::vector<plat::Message> got;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override {
        if (msg == CTimeoutDialog::kMsgModalCount) {
            got.push_back(plat::Message{Handle(), msg, wParam, lParam});
            // The change comes in an unsigned wParam. Going through the signed type of the same
            // width turns a closing dialog's value back into -1.
            CTimeoutDialog::NoteModalCount(static_cast<int>(static_cast<std::intptr_t>(wParam)));
            return 0;
        }
        if (msg == CTimeoutDialog::kMsgActiveDialog) {
            got.push_back(plat::Message{Handle(), msg, wParam, lParam});
            // A non-zero wParam announces an opened dialog, with its address in lParam; zero
            // announces that it closed.
            CTimeoutDialog::NoteActiveDialog(wParam != 0,
                                             reinterpret_cast<CTimeoutDialog*>(lParam));
            return 0;
        }
        return Window::OnMessage(msg, wParam, lParam);
    }
};

// The program's links as far as help needs them: the settings' help file reference.
class HelpFileLinks : public AppLinks {
public:
    std::wstring helpFile;
    std::wstring HelpFileReference() override { return helpFile; }
};

class TimeoutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::Screen::Reset();
        plat::RegisterDialogTemplate(kTimedTemplate);
        // A time-out of 10000 ms and full screen. The tests step the clock by 10001 because only
        // more than the time-out counts.
        CTimeoutDialog::SetDialogSettings(DialogSettings{10000, true});
        // Without a main frame the modal count is still kept: the nested-dialog test reads 2 in
        // this state.
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // Help goes to the configured help file, which must lie in the program folder.
        const std::string name = "help-ui-" + std::to_string(::getpid()) + ".htm";
        // The process id in the name keeps test processes running side by side from removing each
        // other's file.
        helpFile = plat::ProgramFolder() / name;
        test::WriteFileBytes(helpFile, "<html></html>");
        const std::string reference = helpFile.string();
        links.helpFile = std::wstring(reference.begin(), reference.end());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw if the file cannot be removed, so the resets below
        // still run.
        std::filesystem::remove(helpFile, ec);
        CTimeoutDialog::SetDialogSettings(std::nullopt);
        CTimeoutDialog::SetMainFrame(plat::kNoWindow);
        // Objects given to deleteLater wait for an event loop, and none runs between tests; this
        // deletes them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    HelpFileLinks links;
    // Declared after the object it installs. Members are destroyed in reverse order, so the
    // installation ends before links goes; the two services below follow the same order.
    ScopedInstall<AppLinks> useLinks{links};
    std::filesystem::path helpFile;
    plat::ScriptedMessageBoxService boxes;
    plat::ScopedMessageBoxService useBoxes{boxes};
    plat::ScriptedHelpService help;
    plat::ScopedHelpService useHelp{help};
};

TEST_F(TimeoutDialogTest, TakesItsDefaultsFromTheSettings) {
    {
        TestDialog dlg;
        EXPECT_EQ(dlg.GetTimeout(), 10000);
        EXPECT_TRUE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.GetTimeoutCommand(), plat::IDCANCEL);
        EXPECT_EQ(dlg.GetMenuBarId(), 178);
        EXPECT_EQ(dlg.HelpKey(), L"wind");
    }
    CTimeoutDialog::SetDialogSettings(DialogSettings{5000, false});
    {
        // A null help key must read back as an empty string.
        TestDialog dlg(nullptr, nullptr);
        EXPECT_EQ(dlg.GetTimeout(), 5000);
        EXPECT_FALSE(dlg.IsFullScreen());
        EXPECT_EQ(dlg.HelpKey(), L"");
    }
    // No settings object yet: full screen and no time-out.
    CTimeoutDialog::SetDialogSettings(std::nullopt);
    TestDialog early;
    EXPECT_EQ(early.GetTimeout(), 0);
    EXPECT_TRUE(early.IsFullScreen());
}

TEST_F(TimeoutDialogTest, TimesOutOnlyAfterMoreThanTheTimeoutWithoutKeysOrPresses) {
    test::FakeClock clock(5000);
    TestDialog dlg;
    // 99 is none of the expected counts, so a step that never ran fails its check instead of
    // passing by chance.
    std::size_t afterKey = 99;
    std::size_t afterMoves = 99;
    std::size_t afterPress = 99;
    std::size_t overdue = 99;
    // The clock starts at 5000 and the key comes at 14000. At 24000 exactly 10000 ms have passed
    // and nothing is posted; at 24001 the first command is. The press at 24001 starts the count
    // again, so at 34002 another 10001 ms have passed and the dialog is overdue once more.
    dlg.onInit = [&](TestDialog& d) {
        Later([&] {
            const plat::WindowHandle h = d.Handle();
            QWidget* edit = d.GetDlgItem(1001);
            clock.Advance(9000);
            QTest::keyClick(edit, Qt::Key_X); // input: the clock starts again
            clock.Advance(10000);
            d.CheckTimeout(0);
            afterKey = QueuedCommands(h); // exactly the time-out: not yet
            // Stylus moves and releases are no input.
            QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            // If a move counted as input, the check 1 ms later would find nothing overdue and
            // afterMoves would be 0.
            QApplication::sendEvent(edit, &move);
            clock.Advance(1);
            d.CheckTimeout(0);
            afterMoves = QueuedCommands(h);
            // Drops the command just counted, which would otherwise add to afterPress and could
            // end the dialog early.
            plat::MessageQueue::Instance().RemoveAll(h);
            QTest::mousePress(edit, Qt::LeftButton); // a press is input
            clock.Advance(10001);
            // Released after the clock has moved: if a release were input, the next check would
            // see no time gone and post nothing.
            QTest::mouseRelease(edit, Qt::LeftButton);
            d.CheckTimeout(0);
            afterPress = QueuedCommands(h);
            d.CheckTimeout(0); // overdue: again on every tick
            overdue = QueuedCommands(h);
        });
    };
    // No EndDialog is needed, as the commands still queued end the loop once the callback returns.
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(afterKey, 0u);
    EXPECT_EQ(afterMoves, 1u);
    EXPECT_EQ(afterPress, 1u);
    EXPECT_EQ(overdue, 2u);
}

TEST_F(TimeoutDialogTest, ItsOwnTickEndsTheDialogWithTheTimeoutCommand) {
    test::FakeClock clock(100);
    // Speeds up the real timer only. The time the dialog measures comes from the fake clock and
    // moves only when advanced.
    plat::ScopedTimeScale fast(10.0); // the 100 ms tick every 10 real ms
    TestDialog dlg;
    dlg.SetTimeoutCommand(plat::IDOK);
    // Only the clock is moved here. Nothing calls CheckTimeout, so the dialog can end only through
    // its own tick, which the count of checks confirms.
    dlg.onInit = [&](TestDialog&) { Later([&] { clock.Advance(10001); }); };
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
    EXPECT_GE(dlg.checks, 1);
}

TEST_F(TimeoutDialogTest, ATimeoutOfZeroOrBelowNeverPostsItsCommand) {
    test::FakeClock clock(0);
    for (const std::int32_t timeout : {0, -5}) {
        TestDialog dlg;
        dlg.SetTimeout(timeout);
        std::size_t queued = 99;
        dlg.onInit = [&](TestDialog& d) {
            Later([&] {
                // The largest signed 32-bit step. A bare comparison of elapsed time with the
                // time-out would fire for both 0 and -5.
                clock.Advance(0x7FFFFFFF);
                d.CheckTimeout(0);
                queued = QueuedCommands(d.Handle());
                // With nothing posted, the dialog has to be ended by hand.
                d.EndDialog(plat::IDOK);
            });
        };
        EXPECT_EQ(dlg.DoModal(), plat::IDOK);
        EXPECT_EQ(queued, 0u) << timeout;
    }
}

TEST_F(TimeoutDialogTest, OnlyTheOutermostDialogTimesOut) {
    test::FakeClock clock(0);
    TestDialog outer;
    int innerResult = 0;
    CTimeoutDialog* timed = nullptr;
    int count = 0;
    std::size_t innerQueued = 99;
    std::size_t outerQueued = 99;
    outer.onInit = [&](TestDialog& o) {
        // The inner DoModal runs its own loop inside this callback, so both dialogs are modal at
        // once and the outer callback resumes only after the inner dialog has closed.
        Later([&] {
            TestDialog inner(&o);
            inner.onInit = [&](TestDialog& i) {
                Later([&] {
                    timed = CTimeoutDialog::TimedDialog();
                    count = CTimeoutDialog::ModalCount();
                    clock.Advance(10001);
                    // Plays the timer tick while the inner dialog is on top. The overdue command
                    // must go to the outer dialog's queue and leave the inner one's empty.
                    CTimeoutDialog::TickTimedDialog(1);
                    innerQueued = QueuedCommands(i.Handle());
                    outerQueued = QueuedCommands(o.Handle());
                    // The inner dialog is closed with IDOK, so its result differs from the
                    // IDCANCEL of a time-out.
                    plat::PostMessage(i.Handle(), plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0),
                                      0);
                });
            };
            innerResult = inner.DoModal();
        });
    };
    EXPECT_EQ(outer.DoModal(), plat::IDCANCEL); // by its own clock, once the inner one closed
    EXPECT_EQ(innerResult, plat::IDOK);
    EXPECT_EQ(timed, &outer);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(innerQueued, 0u);
    EXPECT_EQ(outerQueued, 1u);
    // Both dialogs have closed, so the static state must be back where it began; a leftover
    // pointer would refer to a dead dialog.
    EXPECT_EQ(CTimeoutDialog::TimedDialog(), nullptr);
    EXPECT_EQ(CTimeoutDialog::ModalCount(), 0);
}

TEST_F(TimeoutDialogTest, HelpKeyOpensHelpAndStopsTheTimeoutForGood) {
    test::FakeClock clock(0);
    TestDialog dlg;
    std::size_t queued = 99;
    QString helpCaption;
    dlg.onInit = [&](TestDialog& d) {
        // A failed ASSERT leaves only this lambda, but that is enough to keep the line below from
        // using a missing bar.
        ASSERT_NE(d.MenuBar(), nullptr);
        helpCaption = d.SoftKeyFor(CTimeoutDialog::kHelpCommand)->text();
        Later([&] {
            d.SoftKeyFor(CTimeoutDialog::kHelpCommand)->click();
            // WM_HELP was posted: the queue delivers it inside the modal loop.
            When([&] { return !help.Topics().empty(); },
                 [&] {
                     // Five times the original time-out. Still nothing may be queued, since
                     // opening help has set the time-out to 0.
                     clock.Advance(50000);
                     d.CheckTimeout(0);
                     queued = QueuedCommands(d.Handle());
                     // Escape gives IDCANCEL, the same result as a time-out; the zero in queued is
                     // what tells the two apart.
                     QTest::keyClick(d.GetDlgItem(1001), Qt::Key_Escape);
                 });
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(helpCaption, QStringLiteral("Help"));
    EXPECT_EQ(help.Topics(), std::vector<std::wstring>{L"wind"});
    EXPECT_EQ(dlg.GetTimeout(), 0);
    EXPECT_EQ(queued, 0u);
    EXPECT_TRUE(boxes.ShownBoxes().empty());

    // Without a help file there is no help: it says so, and still stops the time-out.
    links.helpFile.clear();
    TestDialog other;
    other.onInit = [](TestDialog& d) {
        // Sent rather than posted, so help has been handled before EndDialog. The scripted service
        // records the message box, so nobody has to answer it.
        d.Send(plat::WM_HELP, 0, 0);
        d.EndDialog(plat::IDCANCEL);
    };
    other.DoModal();
    ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
    EXPECT_EQ(boxes.ShownBoxes()[0].text, L"No help found!");
    EXPECT_EQ(other.GetTimeout(), 0);
}

TEST_F(TimeoutDialogTest, TheTitleBeforeTheDialogComesBackAfterIt) {
    Frame under;
    ASSERT_TRUE(under.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    plat::SetShellTitle(&under, L"Map");
    TestDialog dlg(&under);
    std::wstring during;
    dlg.onInit = [&](TestDialog& d) {
        during = plat::GetShellTitle();
        d.EndDialog(plat::IDOK);
    };
    dlg.DoModal();
    EXPECT_EQ(during, L"Timed");
    // SavedTitle holds the dialog's own title. The earlier one, Map, is checked through the shell
    // title and the window beneath.
    EXPECT_EQ(dlg.SavedTitle(), L"Timed");
    EXPECT_EQ(plat::GetShellTitle(), L"Map");
    EXPECT_EQ(under.Widget()->windowTitle(), QStringLiteral("Map"));
}

TEST_F(TimeoutDialogTest, MenuBarByIdAndNoneForANegativeId) {
    TestDialog dlg;
    // -1 marks a hook that never ran; a missing bar would give 0.
    int keys = -1;
    dlg.onInit = [&](TestDialog& d) {
        keys = d.MenuBar() != nullptr ? d.MenuBar()->KeyCount() : 0;
        d.EndDialog(plat::IDOK);
    };
    dlg.DoModal();
    EXPECT_EQ(keys, 3);

    TestDialog bare;
    bare.SetMenuBarId(-1);
    bool none = false;
    bare.onInit = [&](TestDialog& d) {
        none = d.MenuBar() == nullptr;
        d.EndDialog(plat::IDOK);
    };
    bare.DoModal();
    EXPECT_TRUE(none);
}

TEST_F(TimeoutDialogTest, AMainFrameIsToldOfEveryDialogAndTicksIt) {
    test::FakeClock clock(0);
    Frame frame;
    ASSERT_TRUE(frame.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    CTimeoutDialog::SetMainFrame(frame.Handle());
    TestDialog dlg;
    std::size_t openMessages = 0;
    dlg.onInit = [&](TestDialog&) {
        // Both opening notices arrive before the hook runs, so the count here is 2; the other two
        // follow on closing.
        openMessages = frame.got.size();
        Later([&] {
            clock.Advance(10001);
            // Stands for the frame's timer, which the Frame class here does not run itself.
            CTimeoutDialog::TickTimedDialog(1); // the frame's 100 ms timer
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(frame.got.size(), 4u);
    EXPECT_EQ(openMessages, 2u);
    EXPECT_EQ(frame.got[0].msg, CTimeoutDialog::kMsgModalCount);
    EXPECT_EQ(frame.got[0].wParam, 1u);
    EXPECT_EQ(frame.got[1].msg, CTimeoutDialog::kMsgActiveDialog);
    EXPECT_EQ(frame.got[1].lParam, reinterpret_cast<plat::LParam>(&dlg));
    EXPECT_EQ(frame.got[2].msg, CTimeoutDialog::kMsgModalCount);
    // Opening reported 1 and closing reports -1: the frame gets changes, not totals, and adding
    // them up brings the count back to 0.
    EXPECT_EQ(static_cast<std::intptr_t>(frame.got[2].wParam), -1);
    EXPECT_EQ(frame.got[3].msg, CTimeoutDialog::kMsgActiveDialog);
    EXPECT_EQ(frame.got[3].wParam, 0u);
    EXPECT_EQ(CTimeoutDialog::ModalCount(), 0);
}

// The hardware application keys of a device that has two of them.
class AppKeysDialogTest : public TimeoutDialogTest {
protected:
    void SetUp() override {
        TimeoutDialogTest::SetUp();
        // The flags are global, so they are cleared first; exactly the two keys set below then
        // count as present.
        HardwareKeyFlags().fill(0);
        HardwareKeyFlags()[0xC1] = 1;
        HardwareKeyFlags()[0xC4] = 1;
        ASSERT_TRUE(map.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
        SetAppKeys(&map, true); // as the frame gives them to the map window
    }
    void TearDown() override {
        SetAppKeys(&map, false);
        HardwareKeyFlags().fill(0);
        TimeoutDialogTest::TearDown();
    }
    plat::Window map;
};

TEST_F(AppKeysDialogTest, AnOpenDialogHoldsTheKeysAndGivesThemBackWhenItCloses) {
    TestDialog outer(&map);
    // The parent is the map although the dialog is opened from outer. The keys must therefore go
    // back to whoever held them before, not to the parent.
    TestDialog inner(&map);
    std::vector<plat::WindowHandle> holders;
    inner.onInit = [&](TestDialog& d) {
        Later([&] {
            holders.push_back(GetAppKeysHolder());
            EXPECT_EQ(holders.back(), d.Handle());
            EXPECT_EQ(AppKeyWindow(0xC1), &d);
            EXPECT_EQ(AppKeyWindow(0xC4), &d);
            d.EndDialog(plat::IDOK);
        });
    };
    outer.onInit = [&](TestDialog& d) {
        Later([&] {
            holders.push_back(GetAppKeysHolder());
            EXPECT_EQ(holders.back(), d.Handle());
            inner.DoModal(); // a dialog opened from this one
            // Read after the inner loop has returned: the third entry shows who got the keys back.
            holders.push_back(GetAppKeysHolder());
            EXPECT_EQ(AppKeyWindow(0xC1), &d);
            d.EndDialog(plat::IDOK);
        });
    };
    EXPECT_EQ(outer.DoModal(), plat::IDOK);
    ASSERT_EQ(holders.size(), 3u);
    EXPECT_NE(holders[0], map.Handle());
    EXPECT_NE(holders[1], holders[0]); // the inner dialog
    EXPECT_EQ(holders[2], holders[0]); // back to the outer one
    // Closed: the keys are the map window's again.
    EXPECT_EQ(GetAppKeysHolder(), map.Handle());
    EXPECT_EQ(AppKeyWindow(0xC1), &map);
    EXPECT_EQ(AppKeyWindow(0xC4), &map);
}

TEST_F(AppKeysDialogTest, KeysOfAHolderThatWentAreReleasedOnly) {
    TestDialog dlg(nullptr);
    dlg.onInit = [&](TestDialog& d) {
        Later([&] {
            EXPECT_EQ(GetAppKeysHolder(), d.Handle());
            // The dialog took the keys from the map, which no longer exists when it closes. They
            // must end up with no holder instead of going back to a destroyed window.
            map.Destroy(); // the window that had them is gone meanwhile
            d.EndDialog(plat::IDCANCEL);
        });
    };
    EXPECT_EQ(dlg.DoModal(), plat::IDCANCEL);
    EXPECT_EQ(GetAppKeysHolder(), plat::kNoWindow);
    EXPECT_EQ(AppKeyWindow(0xC1), nullptr);
}

class DlgMessageTest : public TimeoutDialogTest {};

TEST_F(DlgMessageTest, EachButtonEndsTheBoxWithItsId) {
    // A new box for every id, since each click ends the one it is made on.
    for (const int id :
         {plat::IDYES, plat::IDNO, CDlgMessage::kYesToAll, CDlgMessage::kNoToAll, plat::IDCANCEL}) {
        CDlgMessage box(nullptr, L"Replace waypoint \"Alpha\"?");
        Later([&] { box.GetItem<QPushButton>(id)->click(); });
        EXPECT_EQ(box.DoModal(), id);
    }
    struct KeyCase {
        Qt::Key key;
        int result;
    };
    // The keys go to the box itself, not to a button: Return must answer Yes and Escape Cancel.
    for (const KeyCase& k :
         {KeyCase{Qt::Key_Return, plat::IDYES}, KeyCase{Qt::Key_Escape, plat::IDCANCEL}}) {
        CDlgMessage box(nullptr, L"Replace?");
        Later([&] { QTest::keyClick(box.Widget(), k.key); });
        EXPECT_EQ(box.DoModal(), k.result);
    }
}

TEST_F(DlgMessageTest, ShowsTheQuestionCentredWithoutBarAndBoldButtons) {
    plat::Window parent;
    ASSERT_TRUE(parent.Create(nullptr, ScreenRect{0, 0, 240, 320}, 0, false));
    CDlgMessage box(&parent, L"Replace?");
    EXPECT_FALSE(box.IsFullScreen());
    EXPECT_EQ(box.GetMenuBarId(), -1);
    EXPECT_EQ(box.HelpKey(), L"");
    Later([&] {
        EXPECT_EQ(box.GetItemText(CDlgMessage::kTextId), L"Replace?");
        EXPECT_EQ(box.GetWindowText(), L"Message");
        EXPECT_EQ(box.MenuBar(), nullptr);
        EXPECT_TRUE(box.GetDlgItem(plat::IDNO)->font().bold());
        EXPECT_FALSE(box.GetDlgItem(CDlgMessage::kTextId)->font().bold());
        const ScreenRect r = box.GetWindowRect();
        const QPoint origin = parent.Widget()->mapToGlobal(QPoint(0, 0));
        // Half of the parent's 240 by 320 is 120 and 160, added to its position on the screen. The
        // tolerance of 1 allows for halving an odd size.
        EXPECT_NEAR(r.left + r.Width() / 2, origin.x() + 120, 1);
        EXPECT_NEAR(r.top + r.Height() / 2, origin.y() + 160, 1);
        box.EndDialog(plat::IDNO);
    });
    EXPECT_EQ(box.DoModal(), plat::IDNO);
}

TEST_F(DlgMessageTest, ALongQuestionGrowsTheBoxInsteadOfBeingCut) {
    struct Seen {
        ScreenRect window;
        ScreenRect text;
        ScreenRect yes;
        ScreenRect noToAll;
        int needed = 0;
    };
    // Shows one box for the question and returns the places of its parts. They are read inside the
    // modal loop, once the box has its final layout.
    const auto measure = [](const std::wstring& question) {
        Seen seen;
        CDlgMessage box(nullptr, question);
        Later([&] {
            seen.window = box.GetWindowRect();
            seen.text = box.GetItemRect(CDlgMessage::kTextId);
            seen.yes = box.GetItemRect(plat::IDYES);
            seen.noToAll = box.GetItemRect(CDlgMessage::kNoToAll);
            QWidget* label = box.GetDlgItem(CDlgMessage::kTextId);
            // Works out the height the wrapped text needs at the label's real width and font. The
            // 100000 is only a height that never limits the result.
            seen.needed = QFontMetrics(label->font())
                              .boundingRect(QRect(0, 0, seen.text.Width(), 100000),
                                            Qt::TextWordWrap, QString::fromStdWString(question))
                              .height();
            box.EndDialog(plat::IDCANCEL);
        });
        box.DoModal();
        return seen;
    };
    const Seen shortOne = measure(L"Replace?");
    std::wstring longText;
    for (int i = 0; i < 5; ++i) {
        longText += L"The waypoint file holds another point of this name. ";
    }
    const Seen longOne = measure(longText);
    // All the extra height must go to the text: the buttons move down by the same amount and the
    // width stays as it was.
    const int grow = longOne.window.Height() - shortOne.window.Height();
    EXPECT_GT(grow, 0);
    EXPECT_EQ(longOne.text.Height() - shortOne.text.Height(), grow);
    EXPECT_EQ(longOne.yes.top - shortOne.yes.top, grow);
    EXPECT_EQ(longOne.noToAll.top - shortOne.noToAll.top, grow);
    EXPECT_GE(longOne.text.Height(), longOne.needed);
    EXPECT_EQ(longOne.window.Width(), shortOne.window.Width());

    // A question too long for the screen makes the box as tall as the screen, no more.
    std::wstring huge;
    // 40 times the five sentences makes 200, enough to reach the limit of the screen.
    for (int i = 0; i < 40; ++i) {
        huge += longText;
    }
    const Seen hugeOne = measure(huge);
    EXPECT_EQ(hugeOne.window.Height(), plat::Screen::GetRect().Height());
}

TEST_F(DlgMessageTest, TheBoxAnswersCancelWhenItTimesOut) {
    test::FakeClock clock(0);
    CDlgMessage box(nullptr, L"Replace?");
    // The box takes its time-out from the settings made in SetUp, like any other dialog here.
    EXPECT_EQ(box.GetTimeout(), 10000);
    Later([&] {
        clock.Advance(10001);
        box.CheckTimeout(0);
    });
    // An unanswered question counts as Cancel, never as a Yes or No nobody gave.
    EXPECT_EQ(box.DoModal(), plat::IDCANCEL);
}

// A style without message-box icons of its own.
class IconlessStyle : public QProxyStyle {
public:
    // Builds on a named style, so the look does not depend on the platform's default.
    IconlessStyle() : QProxyStyle(QStringLiteral("fusion")) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Only the question icon comes back empty; other icons still come from the base style.
        if (icon == SP_MessageBoxQuestion) {
            return QIcon();
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

TEST_F(DlgMessageTest, ShowsTheQuestionIconWhateverTheStyle) {
    // The name is kept, not the pointer, because setStyle deletes the style it replaces.
    const QString styleBefore = QApplication::style()->name();
    for (const bool iconless : {false, true}) {
        SCOPED_TRACE(iconless);
        if (iconless) {
            QApplication::setStyle(new IconlessStyle); // owned by the application
        }
        CDlgMessage box(nullptr, L"Replace waypoint \"Alpha\"?");
        QImage picture;
        QRect icon;
        QRect text;
        Later([&] {
            QWidget* label = box.GetDlgItem(CDlgMessage::kIconId);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            // Taken in the box's own coordinates, like the picture, so both rectangles can be used
            // on it after the box has closed.
            icon = label->geometry();
            text = box.GetDlgItem(CDlgMessage::kTextId)->geometry();
            picture = test::Picture(box.Widget());
            box.EndDialog(plat::IDNO);
        });
        EXPECT_EQ(box.DoModal(), plat::IDNO);
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(test::WriteSnapshot(picture, iconless ? "DlgMessageDrawnQuestionIcon"
                                                          : "DlgMessageQuestionIcon"));
        // The icon is in colour where the question beside it is black on grey.
        EXPECT_GT(test::ColouredPixels(picture, icon), 40);
        // No colour at all beside the icon, which shows that the pixels counted above belong to
        // the icon and do not spill into the question.
        EXPECT_EQ(test::ColouredPixels(picture, text), 0);
    }
    // The style belongs to the whole application, so the iconless one must not stay on for later
    // tests.
    QApplication::setStyle(styleBefore);
}

} // namespace
