// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ProgramActions.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/settings/LanguageFiles.h"
#include "config/settings/Settings.h"
#include "config/store/ZelRegConfig.h"
#include "config/symbols/NavBoxSym.h"
#include "core/base/Globals.h"
#include "core/gui/AppLinks.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/FileReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/TeamPoint.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/os/PortTable.h"
#include "platform/os/Screen.h"
#include "support/DialogDriving.h"
#include "support/IgcNmea.h"
#include "support/ProgramRun.h"
#include "support/PtyPair.h"
#include "support/Snapshot.h"
#include "support/StoppableClock.h"
#include "support/TempDir.h"
#include "tests/app/SheetDriving.h"
#include "ui/files/DlgFileOpen.h"
#include "ui/info/InfoStrip.h"
#include "ui/languages/DlgLanguages.h"
#include "ui/languages/LanguageSwitch.h"
#include "ui/replay/DlgFileReader.h"
#include "ui/serial/DlgComOptions.h"
#include "ui/serial/DlgTerminal.h"
#include "ui/settings/DlgSettings.h"
#include "ui/settings/PageFiles.h"
#include "ui/settings/PageHardware.h"
#include "ui/settings/PageInput.h"
#include "ui/settings/PageUnits.h"
#include "ui/team/DlgTeam.h"
#include "ui/team/DlgTeamSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The settings pages and dialogs of languages, units, input, hardware, replay and team in the
// pilot's hands, in the program started as its main starts it over the demo home: a second language
// chosen on the units page changes the map window's texts at once; imperial units reach the
// navigation boxes; a serial port (a pseudo-terminal) chosen on the input page restarts the reader
// on it; the terminal of the hardware page shows what the port says; the replay dialog pauses,
// speeds up and moves the replay; a team code typed in the team dialog becomes the target. Each
// page and dialog is pictured at 240 x 320 and 480 x 640.
namespace {

using test::Dispatch;
using test::FindWindow;
using test::Narrow;
using test::Press;
using test::ShowPage;
using test::TypeInto;
using test::WhenModalOver;

namespace fs = std::filesystem;

// Runs the real program over the demo home and works its settings sheet, replay dialog and team
// dialog by finding the modal window, acting on its controls and waiting for the effect. Each test
// hands RunProgram a lambda that is called with the live frame; the steps inside nest, because a
// modal dialog holds its opener until it closes, so the handler for a dialog is set up before the
// tap that brings the dialog up. Results go into variables of the test function, and most are
// checked after the program has ended. A flag named done is set just before the exit command and
// tells a finished chain of steps from one that stopped on the way. The screen size, port table
// and text table outlive a run, so the fixture or the test puts them back.
constexpr double kRad = std::numbers::pi / 180.0;

// Widens byte by byte, with no code page involved, so it is right for plain ASCII only. Its uses
// here are the path of the pseudo-terminal and a receiver sentence.
std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// The modal window as the dialog of class D that shows it: a window of the frame's tree, or the
// dialog the frame's tick goes to.
template <class D> D* DialogOf(plat::Window& frame, QWidget* window) {
    // The frame's tree is searched first. The fallback takes the dialog that test::Outer reports,
    // and accepts it only when its widget is the modal window asked about, so another open dialog
    // of class D gives null and not a wrong match.
    if (D* found = FindWindow<D>(frame, window)) {
        return found;
    }
    D* timed = test::Outer<D>();
    return timed != nullptr && timed->Widget() == window ? timed : nullptr;
}

// Runs `inDialog` on the dialog of class D once it is the modal window over `under`; `open` opens
// it (and returns once it has closed). `inDialog` ends the dialog. False when no such dialog came
// up.
template <class D>
bool Through(plat::Window& frame, QWidget* under, const std::function<void()>& open,
             const std::function<void(D&)>& inDialog) {
    // Set from inside the handler, which runs while open() is still on the stack. That is why a
    // local captured by reference is enough to carry the answer back to the return statement.
    bool seen = false;
    WhenModalOver(under, [&](QWidget* window) {
        D* dialog = DialogOf<D>(frame, window);
        // A dialog of another class is closed here, as otherwise open() would stay inside it and
        // the run would hang until its deadline. The flag stays false, so the caller's EXPECT_TRUE
        // fails along with the message.
        if (dialog == nullptr) {
            ADD_FAILURE() << "not the dialog expected: " << test::TitleOf(window).toStdString();
            window->close();
            return;
        }
        seen = true;
        inDialog(*dialog);
    });
    // Comes after WhenModalOver, since open() does not return until the dialog has closed; a
    // handler registered later would come too late to drive it.
    open();
    return seen;
}

// A tap in the middle of a dialog's control.
void Tap(plat::Dialog& dialog, int id) {
    // A missing control is reported and skipped, with no fatal failure, so the dialog around it
    // can still be ended by the steps that follow.
    QWidget* control = dialog.GetDlgItem(id);
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << id;
        return;
    }
    // The click goes to the centre in the control's own coordinates. The events it queues are
    // worked off before returning, so a caller may read the dialog's new state at once. When the
    // control opens a modal dialog, Tap returns after that dialog has closed, which is what lets
    // it serve as the open step of Through.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    QApplication::processEvents();
}

// The combo's entry with the text chosen as a tap in its list chooses it; false when it has none.
bool Choose(plat::Dialog& dialog, int id, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
    if (combo == nullptr) {
        ADD_FAILURE() << "no combo " << id;
        return false;
    }
    combo->setFocus();
    // findText compares the whole text, case included, when no flags are given, and returns -1
    // when nothing matches. A part of an entry is therefore not enough: "Marked" would not find
    // "[de]Marked".
    const int index = combo->findText(text);
    if (index < 0) {
        // The entries that are there go into the failure message, so that a changed caption or a
        // missing language or port can be told apart from the test log.
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i) {
            entries << combo->itemText(i);
        }
        ADD_FAILURE() << "no \"" << text.toStdString() << "\" in combo " << id << ": "
                      << entries.join(QStringLiteral(", ")).toStdString();
        return false;
    }
    return test::PickComboEntry(combo, index);
}

// The pictures of this program run, apart from those of the dialogs' own tests.
void Snapshot(QWidget* window, const std::string& name, const std::string& size) {
    // The prefix keeps these files apart from other pictures: "team" at 480x640 is written as
    // program_team_480x640. A picture that can't be written fails the test but does not stop the
    // steps.
    EXPECT_TRUE(test::WriteSnapshot(test::Picture(window), "program_" + name + "_" + size)) << name;
}

// The unit texts the navigation boxes show now.
std::set<std::wstring> NavBoxUnits(const CMapProfile& profile) {
    // Being a set, it holds each unit once however many boxes use it, and two readings can be
    // compared regardless of the order of the boxes.
    std::set<std::wstring> units;
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        // The cast gives null for symbols of other kinds, which are passed over. Hidden boxes and
        // boxes with an empty unit text are left out too, so the result can be empty before the
        // boxes have been filled.
        const auto* box = dynamic_cast<const CNavBoxSym*>(profile.GetSymbol(i));
        if (box != nullptr && box->IsVisible() && !box->GetUnitText().empty()) {
            units.insert(box->GetUnitText());
        }
    }
    return units;
}

// Used for failure messages only. The texts come in the set's sorted order with single blanks
// between them, so {"km", "m"} gives "km m"; an empty set gives an empty string.
std::string Join(const std::set<std::wstring>& texts) {
    std::string out;
    for (const std::wstring& text : texts) {
        out += (out.empty() ? "" : " ") + Narrow(text);
    }
    return out;
}

// The replay as the file reader has it now; false without a file reader.
struct ReplayState {
    // The defaults stand for a replay that was not read: a failed reading leaves paused false and
    // the index at 0, which the later checks on a paused or moved replay can tell from a real one.
    int index = 0;
    int count = 0;
    bool paused = false;
    double rate = 0.0;
};
bool ReadReplay(CZelmarApp& app, ReplayState& state) {
    CReaderThread* reader = app.GetReaderThread();
    if (reader == nullptr) {
        return false;
    }
    // Becomes true only for a file reader. Another kind of reader still fills in index, count and
    // paused, but has no rate to give, so callers must look at the return value before using the
    // state.
    bool ok = false;
    if (CBaseReader* source = reader->LockReader()) {
        source->GetReplayPosition(state.index, state.count, state.paused);
        if (const auto* file = dynamic_cast<const CFileReader*>(source)) {
            state.rate = file->GetRate();
            ok = true;
        }
    }
    // Called whether or not LockReader gave a reader, so every way past the lock releases it. An
    // early return added above would leave the reader locked for its own thread.
    reader->UnlockReader();
    return ok;
}

// Where the language files of these runs go, in place of the folder beside the program.
class LanguageFolder {
public:
    // The directory member is constructed before this body runs and destroyed after the
    // destructor's body. The override thus points at an existing folder for as long as it is set,
    // and is withdrawn before the folder goes.
    LanguageFolder() { lang::SetLanguageFolderForTests(m_dir.path()); }
    ~LanguageFolder() { lang::SetLanguageFolderForTests({}); }
    // A copy would withdraw the override when it is destroyed, while the first object still counts
    // on it.
    LanguageFolder(const LanguageFolder&) = delete;
    LanguageFolder& operator=(const LanguageFolder&) = delete;
    const fs::path& Path() const { return m_dir.path(); }

private:
    test::TempDir m_dir;
};

// Holds what the tests share: opening the settings sheet on a page, running a command, running the
// program with its exit codes checked, and leaving it when its texts are in another language.
// Tests create their own results; the clock and the sandbox of the base class belong to the
// fixture and so last for the whole run.
class SettingsMoreProgram : public test::ProgramHomeTest {
protected:
    // Screen size and port table are process-wide and would carry over into the next test of the
    // same binary. Resetting them here, and not at the end of a test, also covers a test that left
    // early through a failed ASSERT.
    ~SettingsMoreProgram() override {
        plat::Screen::SetSize(240, 320);
        plat::PortTable::Instance().Reset();
    }

    // The sheet from the user menu's "Settings" entry, on the page of the table index; `inSheet`
    // runs inside it and ends it.
    void OpenSheet(CMainFrame& frame, int page, const std::function<void(CDlgSettings&)>& inSheet) {
        // Set once the sheet itself is up, before its page is looked for. A missing sheet and a
        // missing page therefore give different failures.
        bool opened = false;
        // Two handlers, one inside the other: the first waits for the menu, with no dialog under
        // it, and the second waits for the sheet over that menu. The tap on the button further
        // down starts the chain, and all of it has run by the time the tap and the Dispatch after
        // it are over.
        WhenModalOver(nullptr, [&](QWidget* menu) {
            QAbstractButton* entry = test::MenuEntry(menu, QStringLiteral("Settings"));
            if (entry == nullptr) {
                // Each failing branch closes the window it was given. Without that the modal
                // window would stay up and the run would wait for its deadline.
                ADD_FAILURE() << "no \"Settings\" in the menu";
                menu->close();
                return;
            }
            WhenModalOver(menu, [&](QWidget* window) {
                auto* sheet = FindWindow<CDlgSettings>(frame, window);
                if (sheet == nullptr) {
                    ADD_FAILURE() << "no settings sheet: " << test::TitleOf(window).toStdString();
                    window->close();
                    return;
                }
                opened = true;
                // The sheet is left with Cancel here because inSheet, which normally ends it, is
                // not called on this path.
                if (!ShowPage(*sheet, page)) {
                    ADD_FAILURE() << "no page " << page;
                    Press(sheet->Widget(), QStringLiteral("Cancel"));
                    return;
                }
                inSheet(*sheet);
            });
            // The guard lives to the end of this lambda, so it covers the click and everything
            // that runs inside it, the sheet and the caller's steps included. Steps that open the
            // sheet thus need no guard of their own around the call.
            const test::StoppableClock::Stopped still(m_clock);
            QTest::mouseClick(entry, Qt::LeftButton);
        });
        // A failed ASSERT returns from OpenSheet only; the caller goes on with its next step. That
        // is why the tests check their own results and the done flag as well.
        ASSERT_TRUE(test::TapButton(frame, 30315));
        Dispatch();
        EXPECT_TRUE(opened);
    }

    // The action run as a tap, a navigation box or the menu runs it.
    static void Act(CMainFrame& frame, int command) {
        // The command is posted to the map window and carried out by Dispatch. A dialog the
        // command opens runs inside that Dispatch, so Act returns after the dialog has closed and
        // can be passed to Through as its open step.
        auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
        ASSERT_NE(map, nullptr);
        map->PostCommand(command, 0);
        Dispatch();
    }

    // Runs the program on the demo home; `whileRunning` ends it.
    template <class While> void RunProgram(While&& whileRunning, test::ProgramRunOptions options) {
        // The options are taken by value and the deadline is written over whatever the caller set,
        // so each run of this fixture has the same limit of 300000 ms, five minutes. A chain of
        // waits that gets stuck ends there.
        test::ProgramRunCodes codes;
        options.deadlineMs = 300000;
        const bool started =
            test::RunProgramAsMain(std::forward<While>(whileRunning), codes, options);
        // When the program did not start, the loop and exit codes below say nothing, so the
        // function leaves here with the exit code in the message. The test itself continues, and
        // its done check then fails.
        ASSERT_TRUE(started) << codes.exit;
        EXPECT_EQ(codes.loop, 0);
        EXPECT_EQ(codes.exit, 0);
    }

    // The exit command, its question answered with the language's "Yes".
    static void ExitInTheLanguage(CMainFrame& frame, const QString& yes) {
        // Queued before the command is sent, because Send works through the command at once and
        // the question it raises is modal. The text is captured by value, as the queued call runs
        // apart from this statement.
        test::Later([yes] {
            QWidget* question = QApplication::activeModalWidget();
            // Either there is no question, or it has no button with this text. In the second case
            // the question is closed so that Send can return; the exit is then not confirmed.
            if (question == nullptr || !test::Click(question, yes)) {
                ADD_FAILURE() << "no exit question with " << yes.toStdString();
                if (question != nullptr) {
                    question->close();
                }
            }
        });
        frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
    }

    // Shared by the whole test. The Stopped guards refer to it and are taken inside the run, so it
    // has to outlive the program.
    test::StoppableClock m_clock;
};

// ---- languages
// ----------------------------------------------------------------------------------

// A language file made by the program's tool from the built-in texts, every text marked.
bool MakeMarkedLanguage(const fs::path& file) {
    // ZEL_SOURCE_DIR has to be a string literal, since it is joined to its neighbours at compile
    // time. The single quotes let both paths contain blanks. The tool's output is thrown away, so
    // a failure shows only in the return value.
    const std::string command = "python3 '" ZEL_SOURCE_DIR "/scripts/make-language' --mark '[de]' "
                                "--language 0x0407 --name 'Marked' --output '" +
                                file.string() + "' > /dev/null 2>&1";
    // Both are asked for: a missing python3 or a failing script gives a status other than 0, and
    // the file check catches a tool that ends well without having written anything.
    return std::system(command.c_str()) == 0 && fs::exists(file);
}

// The marked language chosen on the units page: the texts of the map window change with the OK,
// before any restart, and "Set to imperial" reaches the navigation boxes.
TEST_F(SettingsMoreProgram, ALanguageAndImperialUnitsChosenOnTheUnitsPage) {
    // Set before the program starts, so that the frame is laid out at this size from its first
    // show.
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    LanguageFolder folder;
    // The file is in place, and the folder override set, before the program runs. Without the file
    // the entry "[de]Marked" chosen later could not be in the combo.
    ASSERT_TRUE(MakeMarkedLanguage(folder.Path() / "mZMmarked.lng"));

    // These live in the test function because an ASSERT inside one of the lambdas leaves that
    // lambda only. Checking after the run lets a fatal failure end the test itself.
    bool done = false;
    std::wstring captionBefore;
    std::wstring captionAfter;
    std::wstring statusTitle;
    std::set<std::wstring> unitsBefore;
    std::set<std::wstring> unitsAfter;
    std::wstring distanceUnit;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            // The program is ended through its exit question even on failure, so the test reports
            // the missing part at once and does not sit out the deadline.
            if (map == nullptr || settings == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            // The boxes read later belong to profile 0, so that profile is made the current one
            // first. Otherwise the test could compare units of boxes that the map is not showing.
            settings->SelectMapProfile(0);
            Dispatch();
            CMapProfile* profile = &settings->GetProfile(0);
            // The enclosing lambda returns before the wait is over. Its local pointers are
            // therefore captured by value in both the condition and the action, while the results
            // of the test function, which outlives the run, are captured by reference.
            test::When(
                [map, profile] {
                    // Waits until the map has drawn several times, has a position and shows at
                    // least one unit. An empty unitsBefore would make the later comparison of the
                    // two sets pass without any unit having changed.
                    return map->GetUpdateCount() > 3 && IsKnown(map->ViewData().latitude) &&
                           !NavBoxUnits(*profile).empty();
                },
                [&, map, settings, profile] {
                    captionBefore = plat::GetShellTitle();
                    unitsBefore = NavBoxUnits(*profile);
                    OpenSheet(frame, CDlgSettings::kPageUnits, [&](CDlgSettings& sheet) {
                        plat::PropertyPage* page = sheet.PageAt(CDlgSettings::kPageUnits);
                        ASSERT_NE(page, nullptr);
                        // The entry carries the mark in front of the name given to the tool: mark
                        // "[de]" and name "Marked" give "[de]Marked". Choose needs the full text.
                        EXPECT_TRUE(
                            Choose(*page, CPageUnits::kLanguageId, QStringLiteral("[de]Marked")));
                        Tap(*page, CPageUnits::kImperialId);
                        Snapshot(sheet.Widget(), "settings_units_imperial", "240x320");
                        Press(sheet.Widget(), QStringLiteral("OK"));
                    });
                    // The window system gives the frame back its activation as the sheet goes; the
                    // caption shows again from the next update on.
                    frame.Widget()->activateWindow();
                    // The count is taken after the sheet has closed and serves as the mark to wait
                    // from. With 40 updates here the condition below needs at least 44, so the
                    // caption read then was not left over from before the change.
                    const std::uint64_t updates = map->GetUpdateCount();
                    test::When(
                        [&frame, map, updates] {
                            // All three are needed: fresh updates, no modal window left and an
                            // active frame, because the caption is read in the next step and
                            // appears only while the frame has its activation.
                            return map->GetUpdateCount() > updates + 3 && !frame.IsModalOpen() &&
                                   frame.IsActive();
                        },
                        [&, settings, profile] {
                            // Read while the program is still running and before the exit question
                            // comes up, so the caption is that of the map window. LoadStr is asked
                            // for a text directly, which shows that the table itself was changed
                            // and not only the caption.
                            captionAfter = plat::GetShellTitle();
                            unitsAfter = NavBoxUnits(*profile);
                            distanceUnit = settings->units.distance.name;
                            statusTitle = LoadStr(45223, L"Status");
                            Snapshot(frame.Widget(), "map_marked", "240x320");
                            done = true;
                            ExitInTheLanguage(frame, QStringLiteral("[de]Yes"));
                        },
                        frame.Widget(), 5);
                },
                frame.Widget(), 5);
        },
        {});
    // The texts of the next test are the built-in ones again.
    ActivateBuiltInTexts();
    // The built-in texts are put back above this line on purpose: a failing ASSERT leaves the test
    // here and would skip the reset, and the next test would start with marked texts.
    ASSERT_TRUE(done);
    // The map window's caption comes from the marked table now.
    EXPECT_EQ(captionBefore.find(L"[de]"), std::wstring::npos) << Narrow(captionBefore);
    // The caption had no mark before and has one now, with no restart between the two readings.
    // The pair shows that the OK alone changed it.
    EXPECT_NE(captionAfter.find(L"[de]"), std::wstring::npos) << Narrow(captionAfter);
    EXPECT_NE(statusTitle.find(L"[de]"), std::wstring::npos) << Narrow(statusTitle);
    // Imperial: miles, feet and miles per hour where kilometres, metres and km/h were.
    EXPECT_EQ(distanceUnit, L"ml");
    // The sets must differ, and the loop below makes sure that the metric units are really gone
    // and have not just been joined by imperial ones.
    EXPECT_NE(unitsBefore, unitsAfter) << Join(unitsBefore);
    for (const wchar_t* metric : {L"km", L"m", L"km/h"}) {
        // count looks for a whole entry, not a part of one: "m" is not found in "ml", nor "km" in
        // "km/h". Each metric unit can be tested on its own for that reason.
        EXPECT_EQ(unitsAfter.count(metric), 0u) << Narrow(metric) << " in " << Join(unitsAfter);
    }
}

// A language file chosen before the start that lacks a text, has one the program does not know and
// a line that is no entry: the program starts in it, the missing text is the built-in one, and the
// strip over the map names the file.
TEST_F(SettingsMoreProgram, ABadLanguageFileIsUsedWhereItCanBeAndNamed) {
    // The language is chosen in the registry before the start, not in the dialog, so this run
    // covers loading at start-up. The marked file is made whole first and then damaged in known
    // places.
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    LanguageFolder folder;
    const fs::path file = folder.Path() / "mZMbad.lng";
    ASSERT_TRUE(MakeMarkedLanguage(file));
    std::string text;
    {
        // Binary mode keeps the line ends as the tool wrote them, so the searches below, which
        // include the newline, match the bytes in the file. The block closes the stream before the
        // file is written again.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    // "Status" goes; "Position" loses its equals sign.
    for (const std::string line : {"string.45223=[de]Status\n", "string.45224=[de]Position\n"}) {
        // The line has to be there exactly as spelled, newline included. Without the check a
        // changed output format would make erase throw on npos, or leave the test working on an
        // undamaged file. Erasing the newline as well leaves no empty line behind.
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        text.erase(at, line.size());
    }
    text += "string.65000=[de]A text no part of the program asks for\n";
    // The text 45224 comes back without its equals sign, so its number and text are in the file
    // but form no entry. Together with the removed 45223 this gives two texts for which the
    // built-in wording is expected.
    text += "string.45224 [de]Position\n";
    {
        // The old content is cut off first, since the edited text may be shorter than the file.
        // The stream is closed at the end of the block, so all of it is on disk before the program
        // starts.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Stored as a bare file name; the folder comes from the LanguageFolder above. It must be
    // written before RunProgram, as the language is to be in use from the start.
    ASSERT_TRUE(m_sandbox.UserRegistry().SetString(
        CZelRegConfig::SectionKey(lang::kLanguageSection), lang::kLanguageValue, L"mZMbad.lng"));

    bool done = false;
    std::wstring notice;
    std::wstring status;
    std::wstring position;
    std::wstring caption;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            // No wait is needed, because the language was chosen before the start. The third text
            // was left alone in the file and acts as the counter-proof: if it came back unmarked,
            // the file would have been dropped as a whole.
            status = LoadStr(45223, L"Status");
            position = LoadStr(45224, L"Position");
            caption = LoadStr(45267, L"%s  To: %s");
            test::When([] { return GetShownInfoId() == kInfoLanguage; },
                       [&] {
                           // Without a strip the notice stays empty, and the search for the file
                           // name after the run fails. No separate check is needed here.
                           if (const CInfoStrip* strip = GetInfoStrip()) {
                               notice = strip->Text();
                           }
                           Snapshot(frame.Widget(), "map_bad_language", "240x320");
                           done = true;
                           ExitInTheLanguage(frame, QStringLiteral("[de]Yes"));
                       },
                       frame.Widget(), 5);
        },
        {});
    ActivateBuiltInTexts();
    ASSERT_TRUE(done);
    EXPECT_EQ(status, L"Status");
    EXPECT_EQ(position, L"Position");
    // The mark stands once in front and the placeholders keep their places, so the text can still
    // be filled in by whoever formats it.
    EXPECT_EQ(caption, L"[de]%s  To: %s");
    EXPECT_NE(notice.find(L"mZMbad.lng"), std::wstring::npos) << Narrow(notice);
}

// ---- serial port and terminal
// -------------------------------------------------------------------

// The receiver on a pseudo-terminal known to the program as COM2. The input page chooses it (serial
// source, "Port Settings...", COM2 at 9600): the reader starts on it and its fixes reach the map.
// The hardware page's terminal then takes the port (the reader waits) and shows what the receiver
// says; after it the reader goes on.
TEST_F(SettingsMoreProgram, ASerialPortChosenOnTheInputPageAndItsTerminal) {
    // Three readings follow each other in this test: the serial reader's first fix, the terminal's
    // text, and a later fix after the terminal has closed. The last one proves that the port was
    // handed back.
    plat::Screen::SetSize(240, 320);
    // Declared outside the run, so the test's end of the terminal stays open until the program has
    // finished with the other end.
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    MakeDemoHome();
    ASSERT_TRUE(
        m_sandbox.UserRegistry().SetString(plat::PortTable::kRegistryKey, L"COM2", W(pty.Slave())));
    const test::IgcTrack flight = test::ReadIgcTrack(test::Fixture("fltopt_triangle_250km.igc"));
    // The test uses fixes 4, 5, 8 and 9, so it needs at least ten; the check is made before the
    // first of them is touched.
    ASSERT_GT(flight.fixes.size(), 10U);
    const test::IgcFix& fix = flight.fixes[5];
    // The block is built from fix 5 together with the one before it. Fix 9 is sent later, so the
    // two blocks carry different positions and a stale map can't pass for an updated one.
    const std::string block = test::NmeaBlock(flight, fix, &flight.fixes[4]);
    const std::string hello = test::igcnmea::Checksummed("PTST,TERMINAL,HELLO");

    bool done = false;
    int kindBefore = -1;
    int kindAfter = -1;
    std::wstring port;
    double latitude = UnknownValue;
    std::wstring seenInTerminal;
    bool terminalPortOpen = false;
    bool fixesAfterTerminal = false;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            if (map == nullptr || settings == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            // Taken before the sheet is opened. Without this reading the value after the change
            // could not be shown to be a change at all.
            kindBefore = GetReaderKind();
            OpenSheet(frame, CDlgSettings::kPageInput, [&](CDlgSettings& sheet) {
                plat::PropertyPage* page = sheet.PageAt(CDlgSettings::kPageInput);
                ASSERT_NE(page, nullptr);
                Snapshot(sheet.Widget(), "settings_input_file", "240x320");
                // The port dialog lies over the sheet, so the sheet's widget is passed as the
                // window under it. Its OK closes the port dialog only; the sheet is ended by its
                // own OK further down.
                EXPECT_TRUE(Through<CDlgComOptions>(
                    frame, sheet.Widget(), [&] { Tap(*page, CPageInput::kPortSettingsId); },
                    [&](CDlgComOptions& dialog) {
                        EXPECT_TRUE(
                            Choose(dialog, CDlgComOptions::kPortId, QStringLiteral("COM2")));
                        EXPECT_TRUE(
                            Choose(dialog, CDlgComOptions::kSpeedId, QStringLiteral("9600")));
                        Snapshot(dialog.Widget(), "input_comoptions", "240x320");
                        Press(dialog.Widget(), QStringLiteral("OK"));
                    }));
                Press(sheet.Widget(), QStringLiteral("OK"));
            });
            // Read after OpenSheet has returned, that is after the sheet has been closed with OK,
            // so the choice made in the port dialog has reached the settings.
            port = settings->serialReader.comParams;
            // The receiver speaks until its fix is on the map.
            test::When(
                [&, map, polls = 0]() mutable {
                    // Sends at polls 0, 20, 40 and so on. The reader may not have opened the port
                    // at the first send, so one block alone might not arrive; sending at each poll
                    // would pile up data on the terminal.
                    if (polls++ % 20 == 0) {
                        EXPECT_TRUE(pty.Send(block));
                    }
                    // The position alone would not show where it came from, so the reader kind is
                    // asked first. The fix is in degrees and the view in radians, hence kRad; 1e-5
                    // rad is about 64 m on the ground, enough for the rounding in the sentences.
                    return GetReaderKind() == 1 && IsKnown(map->ViewData().latitude) &&
                           std::abs(map->ViewData().latitude - fix.latitude * kRad) < 1e-5;
                },
                [&, map] {
                    latitude = map->ViewData().latitude;
                    kindAfter = GetReaderKind();
                    OpenSheet(frame, CDlgSettings::kPageHardware, [&](CDlgSettings& sheet) {
                        plat::PropertyPage* page = sheet.PageAt(CDlgSettings::kPageHardware);
                        ASSERT_NE(page, nullptr);
                        // The answer has to be waiting before the tap, because the question comes
                        // up inside the tap, ahead of the terminal, and there is no step in
                        // between where it could be given.
                        m_boxes.QueueAnswer(plat::IDYES); // no positions while it is open
                        EXPECT_TRUE(Through<CDlgTerminal>(
                            frame, sheet.Widget(), [&] { Tap(*page, CPageHardware::kTerminalId); },
                            [&](CDlgTerminal& terminal) {
                                terminalPortOpen = terminal.IsPortOpen();
                                // This handler returns at once and the terminal stays open; the
                                // wait goes on in the dialog's own event loop. Pressing OK in the
                                // action is what lets Through return, so nothing after Through
                                // runs before the text was seen.
                                test::When(
                                    [&, polls = 0]() mutable {
                                        if (polls++ % 20 == 0) {
                                            EXPECT_TRUE(pty.Send(hello));
                                        }
                                        return terminal.ViewText().find(L"PTST,TERMINAL,HELLO") !=
                                               std::wstring::npos;
                                    },
                                    [&] {
                                        seenInTerminal = terminal.ViewText();
                                        Snapshot(terminal.Widget(), "hardware_terminal", "240x320");
                                        Press(terminal.Widget(), QStringLiteral("OK"));
                                    },
                                    terminal.Widget(), 5);
                            }));
                        Press(sheet.Widget(), QStringLiteral("Cancel"));
                    });
                    // The reader has its port back: the next fix arrives.
                    const test::IgcFix next = flight.fixes[9];
                    // Built from fix 9 with fix 8 before it. Both next and this string are locals
                    // of a handler that returns before the wait ends, so the wait takes copies of
                    // them.
                    const std::string nextBlock = test::NmeaBlock(flight, next, &flight.fixes[8]);
                    test::When(
                        [&, map, next, nextBlock, polls = 0]() mutable {
                            if (polls++ % 20 == 0) {
                                EXPECT_TRUE(pty.Send(nextBlock));
                            }
                            // The view still holds the position of fix 5 when this wait starts, so
                            // it ends only when the reader delivers again after the terminal.
                            return std::abs(map->ViewData().latitude - next.latitude * kRad) < 1e-5;
                        },
                        [&] {
                            fixesAfterTerminal = true;
                            done = true;
                            test::ExitThroughTheQuestion(frame);
                        },
                        frame.Widget(), 5);
                },
                frame.Widget(), 5);
        },
        {});
    ASSERT_TRUE(done);
    EXPECT_EQ(kindBefore, 3); // the demo replays its flight
    EXPECT_EQ(kindAfter, 1);
    // Asking rfind to look at position 0 only makes this a test of the beginning: the text must
    // start with the port and speed, and whatever follows the comma is left open.
    EXPECT_EQ(port.rfind(L"COM2:9600,", 0), 0u) << Narrow(port);
    EXPECT_NEAR(latitude, fix.latitude * kRad, 1e-5);
    EXPECT_TRUE(terminalPortOpen);
    // Compares the sentence together with its checksum, leaving out its last two characters, as
    // NMEA sentences end in CR and LF and the view need not keep those.
    EXPECT_NE(seenInTerminal.find(W(hello.substr(0, hello.size() - 2))), std::wstring::npos)
        << Narrow(seenInTerminal);
    EXPECT_TRUE(fixesAfterTerminal);
}

// ---- replay
// -------------------------------------------------------------------------------------

// The file-input action's dialog: its button pauses the replay at once; rate and slider with OK
// speed the replay up and move it (still paused); "Play" lets it go on from there.
TEST_F(SettingsMoreProgram, TheReplayDialogPausesSpeedsUpAndPositionsTheReplay) {
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    bool done = false;
    ReplayState running;
    ReplayState paused;
    ReplayState moved;
    ReplayState going;
    // Set to half the number of fixes, rounded down: a flight of 1001 fixes gives 500. It is taken
    // from the paused reading, whose count comes from the reader itself.
    int targetIndex = 0;
    int storedRate = 0;
    RunProgram(
        [&](CZelmarApp& app, CMainFrame& frame) {
            auto* settings = FindGlobal<CSettings>(L"Settings");
            ASSERT_NE(settings, nullptr);
            // More than three fixes read and not paused shows a replay that is really moving. The
            // condition writes into running at each poll, so the action finds the state that met
            // it, including the rate that is doubled below.
            test::When(
                [&] { return ReadReplay(app, running) && running.index > 3 && !running.paused; },
                [&, settings] {
                    // Works on a whole number, as the dialog field is filled with digits only. A
                    // running rate of 5.0 gives 10 here, and the check after the run compares with
                    // 10.0; a rate with a fraction would make the two disagree.
                    const int rate = static_cast<int>(running.rate) * 2;
                    // 1. "Pause": the dialog closes at once, the replay holds.
                    {
                        // Kept to this block so that the clock is held while the dialog is worked
                        // and released again before any waiting starts.
                        const test::StoppableClock::Stopped still(m_clock);
                        EXPECT_TRUE(Through<CDlgFileReader>(
                            frame, nullptr, [&] { Act(frame, CProgramActions::kCmdFileReplay); },
                            [&](CDlgFileReader& dialog) {
                                Snapshot(dialog.Widget(), "replay_running", "240x320");
                                Tap(dialog, CDlgFileReader::kPlayId);
                            }));
                    }
                    // The return value is not used: if the reading failed, paused keeps its
                    // defaults and the check on paused.paused after the run fails.
                    ReadReplay(app, paused);
                    // 2. Twice the rate and the middle of the flight, OK.
                    targetIndex = paused.count / 2;
                    {
                        const test::StoppableClock::Stopped still(m_clock);
                        EXPECT_TRUE(Through<CDlgFileReader>(
                            frame, nullptr, [&] { Act(frame, CProgramActions::kCmdFileReplay); },
                            [&](CDlgFileReader& dialog) {
                                // The rate and the position are both set before the one OK, so
                                // that this run also covers the two being taken over together.
                                TypeInto(dialog, CDlgFileReader::kRateId, QString::number(rate));
                                auto* slider = qobject_cast<QSlider*>(
                                    dialog.GetDlgItem(CDlgFileReader::kPositionId));
                                if (slider == nullptr) {
                                    ADD_FAILURE() << "no slider";
                                } else {
                                    slider->setFocus();
                                    // setValue gives the exact index, which a simulated drag could
                                    // not promise at this screen size. Qt emits valueChanged for
                                    // it, but not sliderMoved.
                                    slider->setValue(targetIndex);
                                }
                                Press(dialog.Widget(), QStringLiteral("OK"));
                            }));
                    }
                    // An exact index can be waited for because the replay is still paused. In a
                    // running replay the index could pass the target between two polls.
                    test::When([&] { return ReadReplay(app, moved) && moved.index == targetIndex; },
                               [&, settings, rate] {
                                   // Read from the settings and not from the reader, so the rate
                                   // is known to be stored as well as used; the reader's own rate
                                   // is in moved.rate.
                                   storedRate = settings->fileReader.dataRate;
                                   EXPECT_EQ(storedRate, rate);
                                   // 3. "Play": on from the middle.
                                   {
                                       const test::StoppableClock::Stopped still(m_clock);
                                       EXPECT_TRUE(Through<CDlgFileReader>(
                                           frame, nullptr,
                                           [&] { Act(frame, CProgramActions::kCmdFileReplay); },
                                           [&](CDlgFileReader& dialog) {
                                               Tap(dialog, CDlgFileReader::kPlayId);
                                           }));
                                   }
                                   test::When(
                                       [&] {
                                           // Asks for an index beyond the target, not at it. A
                                           // replay that was released but did not move would stay
                                           // on the target and fail to end this wait.
                                           return ReadReplay(app, going) && !going.paused &&
                                                  going.index > targetIndex;
                                       },
                                       [&] {
                                           done = true;
                                           test::ExitThroughTheQuestion(frame);
                                       },
                                       frame.Widget(), 5);
                               },
                               frame.Widget(), 5);
                },
                frame.Widget(), 5);
        },
        {});
    ASSERT_TRUE(done);
    EXPECT_TRUE(paused.paused);
    EXPECT_TRUE(moved.paused);
    // The three states are checked as a sequence: held, then moved while held, then running on
    // from the new place. If OK had let the replay go, moved.paused would be false.
    EXPECT_EQ(moved.index, targetIndex);
    EXPECT_DOUBLE_EQ(moved.rate, running.rate * 2);
    EXPECT_FALSE(going.paused);
    EXPECT_GT(going.index, targetIndex);
}

// ---- team
// ---------------------------------------------------------------------------------------

// The reference point and key set in the team setup, then a code typed on the team dialog's keys:
// the map's target is the point of that code.
TEST_F(SettingsMoreProgram, ATeamCodeTypedInTheTeamDialogBecomesTheTarget) {
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    bool done = false;
    CTargetData target{L"TeamTestTarget"};
    CTargetData expected{L"TeamTestExpected"};
    TeamSettings team;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            auto* settings = FindGlobal<CSettings>(L"Settings");
            ASSERT_NE(map, nullptr);
            ASSERT_NE(settings, nullptr);
            // Held to the end of this lambda, so over both dialogs, the typing and the reading of
            // the target.
            const test::StoppableClock::Stopped still(m_clock);
            EXPECT_TRUE(Through<CDlgTeam>(
                frame, nullptr, [&] { Act(frame, CProgramActions::kCmdTeam); },
                [&](CDlgTeam& dialog) {
                    // The setup first: the reference point and the key "K".
                    EXPECT_TRUE(Through<CDlgTeamSetup>(
                        frame, dialog.Widget(),
                        [&] { Press(dialog.Widget(), QStringLiteral("Setup")); },
                        [&](CDlgTeamSetup& setup) {
                            // Both coordinates are typed as degrees and minutes: E 006 30.000 is
                            // 6.5 degrees and N 50 45.000 is 50.75 degrees. They must be stored
                            // before the code is typed, since the code is worked out from this
                            // point.
                            TypeInto(setup, CDlgTeamSetup::kLongitudeId,
                                     QStringLiteral("E 006 30.000"));
                            TypeInto(setup, CDlgTeamSetup::kLatitudeId,
                                     QStringLiteral("N 50 45.000"));
                            TypeInto(setup, CDlgTeamSetup::kKeyId, QStringLiteral("K"));
                            Snapshot(setup.Widget(), "teamsetup_filled", "240x320");
                            Press(setup.Widget(), QStringLiteral("OK"));
                        }));
                    // "4I3F" on the keys.
                    for (const int key :
                         {CDlgTeam::kFirstDigitId + 4, CDlgTeam::kFirstLetterId + ('I' - 'A'),
                          CDlgTeam::kFirstDigitId + 3, CDlgTeam::kFirstLetterId + ('F' - 'A')}) {
                        // Digits and letters each have ids in a row, so a key is found by its
                        // distance from the first: '4' is the first digit plus 4, 'I' the first
                        // letter plus 8 and 'F' the first letter plus 5. The order of the list is
                        // the order of typing.
                        Tap(dialog, key);
                    }
                    Snapshot(dialog.Widget(), "team_typed", "240x320");
                    Tap(dialog, CDlgTeam::kGotoId);
                }));
            // Gives anything the dialog left in the queue its turn before the target is read from
            // the map.
            Dispatch();
            // A copy of the settings as the setup left them. It is used after the run to work out
            // the expected point, when the program is no longer there to ask.
            team = TeamSettings::Live();
            map->CopyViewTarget(target);
            done = true;
            test::ExitThroughTheQuestion(frame);
        },
        {});
    ASSERT_TRUE(done);
    ASSERT_TRUE(IsKnown(team.origLat)) << "the setup stored no reference point";
    EXPECT_NE(team.pwd, 0);
    // The expected point is decoded from the same reference point and key by the program's own
    // decoder. This test therefore checks the way from the keys to the map's target; a mistake in
    // the decoding itself would show on both sides and pass unnoticed.
    ASSERT_TRUE(CTeamPoint::Decode(expected, L"4I3F", team));
    EXPECT_EQ(target.name, L"4I3F");
    EXPECT_NEAR(target.lat, expected.lat, 1e-9);
    EXPECT_NEAR(target.lon, expected.lon, 1e-9);
}

// ---- data files
// ----------------------------------------------------------------------------------

// Another waypoint file typed on the files page: after OK the program loads it, and the demo's
// waypoints are gone from the list.
TEST_F(SettingsMoreProgram, AWaypointFileChosenOnTheFilesPageIsLoadedAfterOk) {
    plat::Screen::SetSize(240, 320);
    MakeDemoHome();
    const fs::path other = Documents() / "other.zmp";
    {
        // Binary mode writes the CR LF line ends just as they stand in the literal. The block
        // closes the file before the program starts.
        std::ofstream out(other, std::ios::binary | std::ios::trunc);
        out << "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
               "\"Other Field\",OTH,DE,5010.000N,00810.000E,120.0m,5,90,600.0m,,\"\"\r\n"
               "\"Other Hill\",OHL,DE,5020.000N,00820.000E,480.0m,2,,,,\"\"\r\n";
    }
    bool done = false;
    // Each start value is the opposite of what is expected at the end, so a value that was not
    // filled in fails its check and can't pass by accident.
    bool demoBefore = false;
    bool demoAfter = true;
    bool otherAfter = false;
    std::wstring fileAfter;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
            auto* settings = FindGlobal<CSettings>(L"Settings");
            if (waypoints == nullptr || settings == nullptr) {
                ADD_FAILURE() << "the program lacks its parts";
                test::ExitThroughTheQuestion(frame);
                return;
            }
            // Taken before the sheet opens. Without it, the missing demo field at the end could
            // also mean that the demo home had not been loaded.
            demoBefore = waypoints->FindByName(L"Demo Field") != nullptr;
            OpenSheet(frame, CDlgSettings::kPageFiles, [&](CDlgSettings& sheet) {
                plat::PropertyPage* page = sheet.PageAt(CDlgSettings::kPageFiles);
                ASSERT_NE(page, nullptr);
                TypeInto(*page, CPageFiles::kWaypointsId, QString::fromStdString(other.string()));
                Press(sheet.Widget(), QStringLiteral("OK"));
            });
            // OK closes the sheet, and work it has posted is carried out here; the wait below
            // covers loading that takes longer than that.
            Dispatch();
            // The same container is asked as before, now for the last row of the file. Once it is
            // there, the action looks for the first row and for the demo field.
            test::When([waypoints] { return waypoints->FindByName(L"Other Hill") != nullptr; },
                       [&, waypoints, settings] {
                           demoAfter = waypoints->FindByName(L"Demo Field") != nullptr;
                           otherAfter = waypoints->FindByName(L"Other Field") != nullptr;
                           fileAfter = settings->system.fileWaypoints;
                           done = true;
                           test::ExitThroughTheQuestion(frame);
                       },
                       frame.Widget(), 5);
        },
        {});
    ASSERT_TRUE(done) << "the new waypoint file was not loaded";
    EXPECT_TRUE(demoBefore);
    EXPECT_FALSE(demoAfter);
    EXPECT_TRUE(otherAfter);
    // Only the file name is compared, so the test does not depend on how the folder is written in
    // the settings.
    EXPECT_NE(fileAfter.find(L"other.zmp"), std::wstring::npos) << Narrow(fileAfter);
}

// ---- every new page and dialog on both screens
// ---------------------------------------------------

struct NewPage {
    // The index selects the page in the sheet, and the name becomes part of the picture's file
    // name and of failure messages. Names must differ, or one picture would overwrite another.
    int index;
    const char* name;
};
// The order here is the order of the visit. A page added to the table is pictured and counted with
// no further change; a page whose buttons open dialogs also needs a case in the switch of the test
// below.
constexpr NewPage kNewPages[] = {
    {CDlgSettings::kPageUnits, "units"},
    {CDlgSettings::kPageFonts, "fonts"},
    {CDlgSettings::kPageInput, "input"},
    {CDlgSettings::kPageCommands, "commands"},
    {CDlgSettings::kPageMenu, "menu"},
    {CDlgSettings::kPageFiles, "files"},
    {CDlgSettings::kPageLog, "log"},
    {CDlgSettings::kPageMisc, "misc"},
    {CDlgSettings::kPageHardware, "hardware"},
    {CDlgSettings::kPageLx1600, "lx1600"},
    {CDlgSettings::kPageLx1600Audio, "lx1600audio"},
};

// The parameter is width and height. Only the TEST_P below runs once for each size; tests of the
// base fixture are not inherited and run once.
class SettingsMoreProgramScreens : public SettingsMoreProgram,
                                   public ::testing::WithParamInterface<std::pair<int, int>> {};

// The pages of the sheet (with the LX 1600 chosen), the dialogs they open, and the replay and team
// dialogs, each pictured and left with Cancel.
TEST_P(SettingsMoreProgramScreens, EveryNewPageAndDialog) {
    const auto [width, height] = GetParam();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    plat::Screen::SetSize(width, height);
    MakeDemoHome();
    LanguageFolder folder;
    ASSERT_TRUE(MakeMarkedLanguage(folder.Path() / "mZMmarked.lng"));
    std::vector<std::string> shown;
    bool done = false;
    RunProgram(
        [&](CZelmarApp&, CMainFrame& frame) {
            // The profile and hardware lookups go on quietly when the object is missing; the pages
            // are still visited, and one that can't be shown reports itself.
            if (auto* settings = FindGlobal<CSettings>(L"Settings")) {
                settings->SelectMapProfile(0);
                Dispatch();
            }
            if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
                // Chosen before the sheet is opened, because the last two entries of kNewPages are
                // the pages of that device.
                hardware->SetSelected(0);
            }
            OpenSheet(frame, CDlgSettings::kPageUnits, [&](CDlgSettings& sheet) {
                // A second guard inside the one OpenSheet already holds. It ends with this lambda,
                // and the outer one remains until the sheet has closed.
                const test::StoppableClock::Stopped still(m_clock);
                // Sends the cancel command itself and does not look for a button by its text, so
                // one lambda serves dialogs whatever captions they have.
                const auto cancel = [](plat::Dialog& dialog) {
                    dialog.Send(plat::WM_COMMAND, plat::MakeWParam(plat::IDCANCEL, 0), 0);
                };
                for (const NewPage& page : kNewPages) {
                    // A page that can't be shown is reported and skipped, and the rest are still
                    // visited. It is missing from shown as well, so the count at the end fails
                    // too.
                    if (!ShowPage(sheet, page.index)) {
                        ADD_FAILURE() << "the page " << page.name << " is not shown";
                        continue;
                    }
                    shown.emplace_back(page.name);
                    Snapshot(sheet.Widget(), std::string("settings_") + page.name, size);
                    plat::PropertyPage* shownPage = sheet.PageAt(page.index);
                    // The page has been pictured and counted by now; without its object there is
                    // just no control to tap for the dialogs.
                    if (shownPage == nullptr) {
                        continue;
                    }
                    switch (page.index) {
                    case CDlgSettings::kPageUnits:
                        EXPECT_TRUE(Through<CDlgLanguages>(
                            frame, sheet.Widget(), [&] { Tap(*shownPage, CPageUnits::kManageId); },
                            [&](CDlgLanguages& dialog) {
                                Snapshot(dialog.Widget(), "languages", size);
                                cancel(dialog);
                            }));
                        break;
                    case CDlgSettings::kPageInput:
                        // The input page opens two dialogs, one after the other. Through returns
                        // after the first has closed, so the sheet is the top window again when
                        // the second is opened.
                        EXPECT_TRUE(Through<CDlgComOptions>(
                            frame, sheet.Widget(),
                            [&] { Tap(*shownPage, CPageInput::kPortSettingsId); },
                            [&](CDlgComOptions& dialog) {
                                Snapshot(dialog.Widget(), "comoptions", size);
                                cancel(dialog);
                            }));
                        EXPECT_TRUE(Through<CDlgFileOpen>(
                            frame, sheet.Widget(),
                            [&] { Tap(*shownPage, CPageInput::kBrowseFileId); },
                            [&](CDlgFileOpen& dialog) {
                                Snapshot(dialog.Widget(), "fileopen", size);
                                cancel(dialog);
                            }));
                        break;
                    case CDlgSettings::kPageHardware:
                        EXPECT_TRUE(Through<CDlgTerminal>(
                            frame, sheet.Widget(),
                            [&] { Tap(*shownPage, CPageHardware::kTerminalId); },
                            [&](CDlgTerminal& dialog) {
                                Snapshot(dialog.Widget(), "terminal", size);
                                cancel(dialog);
                            }));
                        break;
                    default:
                        break;
                    }
                }
                // Ends the sheet that OpenSheet is still inside. Cancel is used so that visiting
                // the pages leaves no changed settings for the dialogs pictured afterwards.
                Press(sheet.Widget(), QStringLiteral("Cancel"));
            });
            {
                // The guards taken for the sheet have ended by now, so the dialogs opened from the
                // map need one of their own.
                const test::StoppableClock::Stopped still(m_clock);
                EXPECT_TRUE(Through<CDlgFileReader>(
                    frame, nullptr, [&] { Act(frame, CProgramActions::kCmdFileReplay); },
                    [&](CDlgFileReader& dialog) {
                        Snapshot(dialog.Widget(), "filereader", size);
                        Press(dialog.Widget(), QStringLiteral("Cancel"));
                    }));
                EXPECT_TRUE(Through<CDlgTeam>(
                    frame, nullptr, [&] { Act(frame, CProgramActions::kCmdTeam); },
                    [&](CDlgTeam& dialog) {
                        Snapshot(dialog.Widget(), "team", size);
                        // The setup lies over the team dialog, so it must be cancelled first; only
                        // then does Through return and the team dialog's own Cancel can follow.
                        EXPECT_TRUE(Through<CDlgTeamSetup>(
                            frame, dialog.Widget(),
                            [&] { Press(dialog.Widget(), QStringLiteral("Setup")); },
                            [&](CDlgTeamSetup& setup) {
                                Snapshot(setup.Widget(), "teamsetup", size);
                                Press(setup.Widget(), QStringLiteral("Cancel"));
                            }));
                        Press(dialog.Widget(), QStringLiteral("Cancel"));
                    }));
            }
            done = true;
            test::ExitThroughTheQuestion(frame);
        },
        {});
    ASSERT_TRUE(done);
    // Compares with the size of the table, so the check follows when pages are added or taken out.
    EXPECT_EQ(shown.size(), std::size(kNewPages));
}

// The last argument names each run after its size, such as EveryNewPageAndDialog/480x640, in place
// of a running number. GoogleTest wants these names unique and without blanks or punctuation,
// which two numbers joined by an x satisfy.
INSTANTIATE_TEST_SUITE_P(Screens, SettingsMoreProgramScreens,
                         ::testing::Values(std::pair{240, 320}, std::pair{480, 640}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

} // namespace
