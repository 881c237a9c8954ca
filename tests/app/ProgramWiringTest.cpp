// ctest-labels: threads
// The program started as its main starts it, on a home of its own with the simulator as its
// position source, and what its start-up and its running parts hand to the layers below them:
// the flight history's capacity, the driver plug-ins found, the command icons, the dialogs'
// settings, the command bar, the draw thread's pan mode, page and pending render, the task's
// leg changes, a new flight's FAI area and the target kept from one run to the next.
#include "app/FaiArea.h"
#include "app/MainFrame.h"
#include "app/MainFrameLinks.h"
#include "app/ProgramMenuActions.h"
#include "app/ProgramParts.h"
#include "app/ProgramServices.h"
#include "app/SplashWnd.h"
#include "app/ZelDrawThread.h"
#include "app/ZelmarApp.h"
#include "app/map/MapWnd.h"
#include "config/commands/CommandTables.h"
#include "config/commands/gui/CommandIcons.h"
#include "config/commands/gui/IconResources.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelXmlConfig.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/MapSymLinks.h"
#include "core/base/Fallbacks.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/gui/AppLinks.h"
#include "live/computer/FlightState.h"
#include "live/computer/HistBuf.h"
#include "live/drivers/DevDriverList.h"
#include "live/drivers/DriverFolder.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/task/TaskNavigationEvents.h"
#include "platform/gui/window/Application.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "ui/TimeoutDialog.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\nintf=AUTO,COMx\n";

// Pictures for two of the menu's actions only; every id asked for is noted.
class TwoMenuIcons : public IconResources {
public:
    std::optional<QImage> LoadIcon(int id, int size) override {
        asked.push_back(id);
        if (id == 29027 || id == 45574) {
            QImage icon(size, size, QImage::Format_ARGB32);
            icon.fill(Qt::blue);
            return icon;
        }
        return IconResources::LoadIcon(id, size);
    }
    std::vector<int> asked;
};

bool HasNoteStartingWith(const std::string& prefix) {
    for (const std::string& note : ReachedFallbacks()) {
        if (note.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

class ProgramWiring : public test::ProgramHomeTest {
protected:
    // The one profile of the home: the simulator flies from 47 N 11 E, one fix every 100 ms;
    // extra values as the test wants them.
    void WriteProfile(const std::function<void(CZelXmlConfig&)>& extra = {}) const {
        fs::create_directories(Documents());
        CZelXmlConfig profile(L"Prepared");
        ASSERT_NE(profile.Create(L"CONFIG"), 0);
        bool ok = profile.WriteString(CZelConfig::kVersionSection, CZelConfig::kVersionKey,
                                      CZelConfig::kVersionStamp);
        ok = profile.WriteInt(L"System", L"Reader", 2) && ok;
        ok = profile.WriteString(L"SimReader", L"LaLoUnit", L"deg") && ok;
        ok = profile.WriteDouble(L"SimReader", L"Lat", 47.0) && ok;
        ok = profile.WriteDouble(L"SimReader", L"Lon", 11.0) && ok;
        ok = profile.WriteInt(L"SimReader", L"DataRate", 100) && ok;
        ASSERT_TRUE(ok);
        if (extra) {
            extra(profile);
        }
        ASSERT_NE(profile.Save((Documents() / "Wiring.xml").wstring()), 0);
    }

    // Starts the program as its main does, where it differs as `options` say; once the frame
    // is ready and the start-up window gone, `whileRunning` runs inside the message loop and is
    // to end the program. False when the start-up failed.
    bool RunProgram(const std::function<void(CZelmarApp&, CMainFrame&)>& whileRunning,
                    const test::ProgramRunOptions& options = {}) {
        test::ProgramRunCodes codes;
        const bool started = test::RunProgramAsMain(whileRunning, codes, options);
        m_loopCode = codes.loop;
        return started;
    }

    static CSettings& Live() { return *FindGlobal<CSettings>(L"Settings"); }

    void PanAndPage(CZelmarApp& app);
    void ChangeLegAndStartAFlight(CMapWnd& map, CMainFrame& frame);

    int m_loopCode = -100;
    bool m_checked = false;
};

TEST_F(ProgramWiring, StartUpHandsEveryLayerWhatItNeeds) {
    WriteProfile([](CZelXmlConfig& profile) {
        ASSERT_TRUE(profile.WriteInt(L"System", L"DialogTimeout", 20000));
        ASSERT_TRUE(profile.WriteBool(L"System", L"DialogFullScreen", false));
    });
    test::DriverFolder drivers;
    drivers.Add("AlphaLink.so", kRecorder);
    TwoMenuIcons icons;
    std::optional<ScopedInstall<IconResources>> useIcons;
    ForgetReachedFallbacks();

    bool checked = false;
    const bool started = RunProgram(
        [&](CZelmarApp& app, CMainFrame& frame) {
            // The flight history has its capacity, so fixes are kept from the start.
            const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
            ASSERT_NE(history, nullptr);
            EXPECT_EQ(history->GetCapacity(), GetHistSize());
            EXPECT_GT(history->GetCapacity(), 0);
            // The driver found in the folder scanned.
            const CDevDriverList* list = FindGlobal<CDevDriverList>(L"DevDriverList");
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetCount(), 1);
            EXPECT_EQ(list->GetAt(0)->desc, L"Script Recorder");
            EXPECT_EQ(list->GetAt(0)->path, drivers.WidePath() + L"/AlphaLink.so");
            // The icons of the menu's actions, asked for in the menu's order.
            EXPECT_EQ(CommandIcons().CommandIconIds(), (std::vector<int>{29027, 45574}));
            std::vector<int> menuAsked;
            for (const int id : icons.asked) {
                if (id >= 29001 && id != 30290 && (id < 30200 || id > 30224)) {
                    menuAsked.push_back(id);
                }
            }
            std::vector<int> table;
            for (const MenuAction& action : MenuActions()) {
                table.push_back(action.textId);
            }
            EXPECT_EQ(menuAsked, table);
            // The dialogs' settings are those of the profile.
            const std::optional<DialogSettings> dialogs = CTimeoutDialog::GetDialogSettings();
            ASSERT_TRUE(dialogs.has_value());
            EXPECT_EQ(dialogs->dialogTimeout, 20000);
            EXPECT_FALSE(dialogs->dialogFullScreen);
            // The core's links answer with the running program.
            EXPECT_EQ(GetMainFrame(), &frame);
            EXPECT_EQ(GetMapWnd(), frame.MapWindow());
            EXPECT_EQ(GetReaderKind(), CReaderThread::kModeSimulation);
            EXPECT_EQ(app.GetMapWindowHandle(), frame.MapWindow()->Handle());
            // Every interface the start-up used was the program's own.
            EXPECT_FALSE(HasNoteStartingWith("<not installed>"));
            for (const char* answered :
                 {"SettingsServices::SetHistoryCapacity", "SettingsServices::DoubleClickLimits",
                  "SettingsServices::RecalculateTask", "AppParts::ScanDrivers",
                  "MapWndHost::OfferLanguages", "MainFrameLinks::PendingRedrawMask",
                  "MainFrameLinks::IsTaskEditing", "FlightStateLinks::ClearFaiArea"}) {
                EXPECT_FALSE(HasNoteStartingWith(answered)) << answered;
            }
            checked = true;
            test::ExitThroughTheQuestion(frame);
        },
        // The icons' stand-in goes before the program's services, so that what it puts back is
        // still there.
        {.driverFolder = drivers.WidePath(),
         .beforeStart = [&] { useIcons.emplace(icons); },
         .afterExit = [&] { useIcons.reset(); }});
    ASSERT_TRUE(started);
    EXPECT_TRUE(checked);
    EXPECT_EQ(m_loopCode, 0);
    // Without settings the dialogs are back to no time-out.
    EXPECT_FALSE(CTimeoutDialog::GetDialogSettings().has_value());
}

TEST_F(ProgramWiring, TheSimulatedFlightIsKeptInTheHistory) {
    WriteProfile();
    bool checked = false;
    const bool started = RunProgram([&checked](CZelmarApp&, CMainFrame& frame) {
        const CHistBuf* history = FindGlobal<CHistBuf>(L"HistBuf");
        ASSERT_NE(history, nullptr);
        test::When([history] { return history->GetCount() >= 3; },
                   [history, &checked, &frame] {
                       // Each fix left its sample, the newest with the simulator's position.
                       const std::optional<HistSample> newest = history->GetLast();
                       ASSERT_TRUE(newest.has_value());
                       EXPECT_NEAR(newest->latitude, 47.0 * kDeg, 0.1 * kDeg);
                       EXPECT_NEAR(newest->longitude, 11.0 * kDeg, 0.1 * kDeg);
                       checked = true;
                       test::ExitThroughTheQuestion(frame);
                   },
                   frame.Widget(), 5);
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(checked);
}

TEST_F(ProgramWiring, AppliedSettingsReachTheDialogsAndTheCommandBar) {
    WriteProfile();
    bool checked = false;
    const bool started = RunProgram([&](CZelmarApp&, CMainFrame& frame) {
        CSettings& settings = Live();
        settings.system.dialogTimeout = 5000;
        settings.system.dialogFullScreen = false;
        ApplySettings(SettingsChange::kMisc);
        ASSERT_TRUE(CTimeoutDialog::GetDialogSettings().has_value());
        EXPECT_EQ(CTimeoutDialog::GetDialogSettings()->dialogTimeout, 5000);
        EXPECT_FALSE(CTimeoutDialog::GetDialogSettings()->dialogFullScreen);

        // The first tool button gets another command: the bar shows it once a change that
        // concerns the bar is applied, not before.
        CCommandRow* row = CommandTables().FindCommand(CMainFrame::kFirstToolRow);
        ASSERT_NE(row, nullptr);
        const int before = frame.ButtonCommand(0);
        row->action = 30301; // "Zoom in"
        ApplySettings(SettingsChange::kFlight);
        EXPECT_EQ(frame.ButtonCommand(0), before);
        ApplySettings(SettingsChange::kAirspace);
        EXPECT_EQ(frame.ButtonCommand(0), 30301);
        checked = true;
        test::ExitThroughTheQuestion(frame);
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(checked);
}

TEST_F(ProgramWiring, PanModePagesAndPendingRendersReachTheDrawThread) {
    WriteProfile();
    const bool started = RunProgram([&](CZelmarApp& app, CMainFrame& frame) {
        auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
        ASSERT_NE(map, nullptr);
        test::When([map] { return map->ViewData().fixStatus > 2; },
                   [this, &app, &frame] {
                       PanAndPage(app);
                       test::ExitThroughTheQuestion(frame);
                   },
                   frame.Widget(), 5);
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(m_checked);
}

// Once the map shows the aircraft: pan mode, the second map page and a pending render.
void ProgramWiring::PanAndPage(CZelmarApp& app) {
    CZelDrawThread* draw = app.GetDrawThread();
    ASSERT_NE(draw, nullptr);

    // Pan mode: the draw thread pans, and the FAI area is forgotten.
    FaiArea().SetFaiLeg(GeoPoint{47.0 * kDeg, 11.0 * kDeg}, GeoPoint{47.5 * kDeg, 11.0 * kDeg},
                        true);
    ASSERT_TRUE(FaiArea().HasArea());
    CommandTables().SetPanMode(true, 47.2 * kDeg, 11.1 * kDeg);
    EXPECT_TRUE(draw->IsPanMode());
    EXPECT_FALSE(FaiArea().HasArea());
    CommandTables().SetPanMode(false, UnknownValue, UnknownValue);
    EXPECT_FALSE(draw->IsPanMode());

    // The second map page, with the worker threads held so that no render answers the
    // requests meanwhile. Its aircraft symbol is laid over the draw thread's aircraft point,
    // which the symbol's centre is then given back as, with a render of everything asked for
    // beyond the page's own change mask; nothing of it fell back to doing nothing.
    CSettings& settings = Live();
    app.PauseThreads();
    draw->SetPlaneScreenPos(ScreenPoint{60, 200});
    ForgetReachedFallbacks();
    settings.SelectMapProfile(1);
    EXPECT_EQ(settings.GetMapProfileIndex(), 1);
    const CMapSym* plane = settings.GetProfile(1).FindSymbol(CMapSym::kIdAirplane);
    ASSERT_NE(plane, nullptr);
    ScreenPoint centre;
    plane->GetCenter(centre);
    EXPECT_EQ(centre, (ScreenPoint{60, 200}));
    EXPECT_EQ(draw->GetPlaneScreenPos(), centre);
    EXPECT_EQ(draw->IsRedrawPending(), -1);
    EXPECT_FALSE(HasNoteStartingWith("SettingsServices::"));

    // A render asked for and not yet done shows in the frame and the symbols.
    draw->RequestRedraw(static_cast<int>(SettingsChange::kZoom));
    EXPECT_EQ(Installed<MainFrameLinks>::Get().PendingRedrawMask(), SettingsChange::kZoom);
    EXPECT_EQ(Installed<MapSymLinks>::Get().PendingRedrawMask(), SettingsChange::kZoom);
    app.ResumeThreads();
    m_checked = true;
}

TEST_F(ProgramWiring, LegChangesAndNewFlightsReachTheUserInterfaceThread) {
    WriteProfile();
    const bool started = RunProgram([this](CZelmarApp&, CMainFrame& frame) {
        auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
        ASSERT_NE(map, nullptr);
        test::When([map] { return map->ViewData().fixStatus > 2; },
                   [this, map, &frame] { ChangeLegAndStartAFlight(*map, frame); }, frame.Widget(),
                   5);
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(m_checked);
}

// Once the map shows the aircraft: a leg change and a new flight reported by other threads.
void ProgramWiring::ChangeLegAndStartAFlight(CMapWnd& map, CMainFrame& frame) {
    CTask* task = FindGlobal<CTask>(L"Task");
    ASSERT_NE(task, nullptr);
    {
        // Far south of the aircraft, which flies north: no zone of it is reached meanwhile.
        CTaskLock lock;
        for (const auto& [name, lat] : {std::pair{L"Alpha", 40.1}, std::pair{L"Beta", 40.3}}) {
            CTaskPoint* point = task->AddPoint(/*recalculate=*/false);
            ASSERT_NE(point, nullptr);
            point->name = name;
            point->lat = lat * kDeg;
            point->lon = 11.0 * kDeg;
            point->elev = 600.0;
        }
        task->Recalculate();
    }
    // As the target thread reports it while navigating; the map makes that point the target.
    std::thread([] { Installed<TaskNavigationEvents>::Get().LegChanged(1); }).join();
    // A new flight noticed on the reader thread (ResetFlightState): the FAI area is gone when
    // this thread next looks at it.
    FaiArea().SetFaiLeg(GeoPoint{47.0 * kDeg, 11.0 * kDeg}, GeoPoint{47.5 * kDeg, 11.0 * kDeg},
                        true);
    std::thread([] { Installed<FlightStateLinks>::Get().ClearFaiArea(); }).join();
    test::When([&map] { return map.ViewTarget().name == L"Beta" && !FaiArea().HasArea(); },
               [this, &map, &frame] {
                   EXPECT_NEAR(map.ViewTarget().lat, 40.3 * kDeg, 1e-9);
                   m_checked = true;
                   test::ExitThroughTheQuestion(frame);
               },
               frame.Widget(), 5);
}

TEST_F(ProgramWiring, TheTargetIsKeptForTheNextRun) {
    WriteProfile();
    bool set = false;
    ASSERT_TRUE(RunProgram([&set](CZelmarApp&, CMainFrame& frame) {
        auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
        ASSERT_NE(map, nullptr);
        test::When([map] { return map->ViewData().fixStatus > 2; },
                   [map, &set, &frame] {
                       CTargetData target;
                       target.kind = kTargetWaypoint;
                       target.name = L"Hill";
                       target.code = L"HIL";
                       target.lat = 47.25 * kDeg;
                       target.lon = 11.5 * kDeg;
                       target.elev = 1234.0;
                       map->SetTarget(target);
                       set = true;
                       test::ExitThroughTheQuestion(frame);
                   },
                   frame.Widget(), 5);
    }));
    ASSERT_TRUE(set);

    bool checked = false;
    ASSERT_TRUE(RunProgram([&checked](CZelmarApp&, CMainFrame& frame) {
        auto* map = dynamic_cast<CMapWnd*>(frame.MapWindow());
        ASSERT_NE(map, nullptr);
        CTargetData shown;
        map->CopyViewTarget(shown);
        EXPECT_EQ(shown.name, L"Hill");
        EXPECT_EQ(shown.code, L"HIL");
        EXPECT_NEAR(shown.lat, 47.25 * kDeg, 1e-9);
        EXPECT_NEAR(shown.lon, 11.5 * kDeg, 1e-9);
        EXPECT_NEAR(shown.elev, 1234.0, 1e-6);
        checked = true;
        test::ExitThroughTheQuestion(frame);
    }));
    EXPECT_TRUE(checked);
}

} // namespace
