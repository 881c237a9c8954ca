// ctest-labels: threads
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/commands/CommandTables.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Fallbacks.h"
#include "core/base/Globals.h"
#include "live/computer/FlightStat.h"
#include "live/computer/HistBuf.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/window/MessageQueue.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The wiring of the running program: every layer reaches the program above it through an
// interface whose fall-back bodies do nothing, and every test of a layer installs answers of
// its own, so a piece that the program never connects still passes its tests. This test starts
// the program as its main does, flies a replayed flight through it, runs the commands that
// exist, and then holds what it saw against the wiring ledger (app/WiringLedger.md): every
// interface the code uses is installed, and no fall-back body outside the ledger ran.
namespace {

using test::ReplayEnded;

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The ledger's rows: the first cell of every table row whose cell is `code`.
std::set<std::string> LedgerRows() {
    std::set<std::string> rows;
    std::istringstream text(ReadText(fs::path(ZEL_SOURCE_DIR) / "app" / "WiringLedger.md"));
    const std::regex row(R"(^\|\s*`([^`]+)`\s*\|)");
    std::string line;
    std::smatch m;
    while (std::getline(text, line)) {
        if (std::regex_search(line, m, row)) {
            rows.insert(m[1]);
        }
    }
    return rows;
}

// Every interface the program's code reaches through Installed<...>::Get(), by name.
std::set<std::string> UsedInterfaces() {
    std::set<std::string> names;
    const std::regex use(R"(Installed<(\w+)>::Get\(\))");
    for (const char* folder : {"core", "navdata", "config", "live", "app", "ui"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(ZEL_SOURCE_DIR) / folder)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) {
                continue;
            }
            const std::string text = ReadText(p);
            for (std::sregex_iterator it(text.begin(), text.end(), use), end; it != end; ++it) {
                const std::string name = (*it)[1];
                // The template's own parameter in core/base/Installed.h is no interface.
                if (name != "Interface" && name != "TheInterface") {
                    names.insert(name);
                }
            }
        }
    }
    return names;
}

class Wiring : public test::ProgramHomeTest {
protected:
    // The demo home, its flight replayed fast and once.
    static void MakeHome() {
        MakeDemoHome({{"<DATARATE>20</DATARATE>", "<DATARATE>400</DATARATE>"},
                      {"<REPEAT>-1</REPEAT>", "<REPEAT>0</REPEAT>"}});
        // The replay gives at most one fix per pass of the reader thread, so the flight is
        // thinned to every fourth fix (16 s apart): takeoff, the task's turn points, the
        // airspaces and the landing all stay on its way.
        const fs::path flight = Documents() / "Flights" / "Demo.Igc";
        std::istringstream lines(ReadText(flight));
        std::string thinned;
        std::string line;
        int fix = 0;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] != 'B' || fix++ % 4 == 0) {
                thinned += line + "\n";
            }
        }
        test::WriteFileBytes(flight, thinned);
    }
};

// A tap on each button of the command bar, as the pilot's finger gives it.
void TapEveryCommandButton(CMainFrame& frame) {
    CCommandBar& bar = frame.CommandBar();
    for (int i = 0; i < bar.ButtonCount(); ++i) {
        const ScreenRect r = bar.ButtonRect(i);
        if (r.Width() <= 0 || bar.Widget() == nullptr) {
            continue;
        }
        QTest::mouseClick(bar.Widget(), Qt::LeftButton, {},
                          QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        plat::MessageQueue::Instance().Dispatch();
    }
}

// The commands that exist, run as the program runs them.
void ExerciseTheCommands(CZelmarApp& app, CMainFrame& frame) {
    CSettings* settings = FindGlobal<CSettings>(L"Settings");
    ASSERT_NE(settings, nullptr);
    // Into the background and back: the threads pause and resume, the one-time notice.
    QWidget* window = frame.Widget();
    window->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    window->setWindowState(Qt::WindowNoState);
    window->activateWindow();
    QApplication::processEvents();
    app.ResumeThreads();
    // The About box from its command.
    frame.Send(plat::WM_COMMAND, CMainFrame::kCmdAbout, 0);
    // Every page: the second map profile, the pages without a map, back to the first.
    for (int page : {1, -1, -2, 0}) {
        settings->SelectMapProfile(page);
        plat::MessageQueue::Instance().Dispatch();
    }
    // A zoom step each way.
    settings->StepZoom(1);
    settings->StepZoom(-1);
    // Pan mode on and off, around the aircraft.
    CommandTables().SetPanMode(true, settings->simReader.lat, settings->simReader.lon);
    CommandTables().SetPanMode(false, settings->simReader.lat, settings->simReader.lon);
    // Every button of the command bar.
    TapEveryCommandButton(frame);
    // Settings applied as the settings sheet applies them, every area at once (the reader
    // made anew among them).
    ApplySettings(0xFFFFFFFFu);
    app.ResumeThreads();
}

TEST_F(Wiring, AFlightThroughTheProgramReachesOnlyTheFallBacksOfTheLedger) {
    MakeHome();
    const std::set<std::string> ledger = LedgerRows();
    const std::set<std::string> used = UsedInterfaces();
    ASSERT_FALSE(used.empty());

    // Sends away what the commands show: the About box, a question of a command bar button.
    test::ModalWatch modals(test::ModalWatch::From::kStart);
    std::vector<std::string> installed;
    bool flown = false;
    ForgetReachedFallbacks();
    test::ProgramRunCodes codes;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp& app, CMainFrame& frame) {
            installed = InstalledInterfaces();
            modals.Start();
            auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
            ASSERT_NE(map, nullptr);
            // The whole flight, then some map updates more, before the commands run.
            test::When([&app] { return ReplayEnded(app); },
                       [&, map, start = std::uint64_t{0}]() mutable {
                           start = map->GetUpdateCount();
                           test::When([map, start] { return map->GetUpdateCount() >= start; },
                                      [&] {
                                          // The flight went through the per-fix
                                          // chain: takeoff found, history kept.
                                          const auto* history = FindGlobal<CHistBuf>(L"HistBuf");
                                          const auto* stat = FindGlobal<CFlightStat>(L"FlightStat");
                                          ASSERT_NE(history, nullptr);
                                          ASSERT_NE(stat, nullptr);
                                          EXPECT_GT(history->GetCount(), 0);
                                          EXPECT_GE(stat->GetStartTime(), 0.0);
                                          flown = true;
                                          EXPECT_TRUE(test::WriteSnapshot(
                                              test::Picture(frame.Widget()), "WiringFlown"));
                                          ExerciseTheCommands(app, frame);
                                          modals.Stop();
                                          test::ExitThroughTheQuestion(frame);
                                      });
                       });
        },
        codes, test::ProgramRunOptions{.deadlineMs = 600000});
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_TRUE(flown);
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);

    // Every interface the code uses was installed while the program ran, unless the ledger
    // says it may still be missing.
    for (const std::string& name : used) {
        const bool isInstalled =
            std::find(installed.begin(), installed.end(), name) != installed.end();
        EXPECT_TRUE(isInstalled || ledger.count("<not installed> " + name) != 0)
            << name << " is used but the program does not install it";
    }
    // No fall-back body ran that the ledger does not list. What did run is printed, for whoever
    // works down the ledger.
    const std::vector<std::string> reachedAll = ReachedFallbacks();
    for (const std::string& reached : reachedAll) {
        std::printf("fall-back reached: %s\n", reached.c_str());
    }
    for (const std::string& reached : reachedAll) {
        EXPECT_NE(ledger.count(reached), 0u)
            << "the running program reached the fall-back " << reached
            << ", which the wiring ledger does not list";
    }
}

// The fall-back bodies that note themselves, as "Class::Function": found in the sources at
// each note, by the function whose body holds it and the class that function belongs to.
std::set<std::string> NotingFallBacks() {
    std::set<std::string> names;
    const std::string note = "ZEL_FALLBACK_REACHED()";
    const std::regex classHead(R"((?:class|struct)\s+(\w+)[^;{]*\{)");
    for (const char* folder : {"core", "navdata", "config", "live", "app", "ui"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(ZEL_SOURCE_DIR) / folder)) {
            const fs::path& p = entry.path();
            if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h") ||
                p.filename() == "Fallbacks.h") {
                continue;
            }
            const std::string text = ReadText(p);
            for (std::size_t at = text.find(note); at != std::string::npos;
                 at = text.find(note, at + 1)) {
                // Back from the body's brace over the parameter list to the function's name.
                const std::size_t brace = text.rfind('{', at);
                const std::size_t close = text.rfind(')', brace);
                int depth = 0;
                std::size_t open = close;
                for (; open != std::string::npos && open > 0; --open) {
                    depth += text[open] == ')' ? 1 : text[open] == '(' ? -1 : 0;
                    if (depth == 0) {
                        break;
                    }
                }
                std::size_t begin = open;
                while (begin > 0 && (std::isalnum(static_cast<unsigned char>(text[begin - 1])) ||
                                     text[begin - 1] == '_' || text[begin - 1] == ':')) {
                    --begin;
                }
                std::string name = text.substr(begin, open - begin);
                if (name.find("::") == std::string::npos) {
                    // Inline in its class: the nearest class head before it.
                    std::string owner;
                    const std::string before = text.substr(0, begin);
                    for (std::sregex_iterator it(before.begin(), before.end(), classHead), end;
                         it != end; ++it) {
                        owner = (*it)[1];
                    }
                    name = owner + "::" + name;
                }
                names.insert(name);
            }
        }
    }
    return names;
}

// The ledger's rows name what is still reachable: each names a fall-back whose body notes
// itself (or an interface that may stay uninstalled), so that no row outlives the piece that
// replaced it unnoticed.
TEST(WiringLedger, EveryRowNamesAFallBackThatNotesItself) {
    const std::set<std::string> noting = NotingFallBacks();
    ASSERT_NE(noting.count("SettingsServices::SaveTarget"), 0u) << "the source search is broken";
    ASSERT_NE(noting.count("MapWndHost::ShowAirspaceWarning"), 0u) << "the source search is broken";
    const std::set<std::string> used = UsedInterfaces();
    for (const std::string& row : LedgerRows()) {
        const std::string uninstalled = "<not installed> ";
        if (row.rfind(uninstalled, 0) == 0) {
            EXPECT_NE(used.count(row.substr(uninstalled.size())), 0u) << row;
        } else {
            EXPECT_NE(noting.count(row), 0u) << row << " is no fall-back that notes itself";
        }
    }
}

} // namespace
