#pragma once

#include "app/ActionDialogs.h"
#include "core/base/ZelBase.h"

#include <string>

class CMapWnd;
class CSettings;
namespace plat {
class Window;
}

// The frame's handlers of the numbered actions: the internal actions that open dialogs and
// choices (30100 to 30119, run with the parameter they were posted with) and the user actions
// that keys, command-bar buttons, symbols and the user menu are given (30300 to 30333). An
// action that "runs" another posts it to the map window (CMapWnd::PostCommand), which sends it
// back here with the worker threads paused; keys and command-bar buttons reach the handlers
// directly, without a pause. The About box and the exit question are the frame's own.
//
// The program keeps one, registered as "ProgramActions" while the frame links live.
// User-interface thread only.
class CProgramActions : public CZelBase {
public:
    // Internal actions.
    static constexpr int kCmdSettings = 30100;
    static constexpr int kCmdFlightProperties = 30101;
    static constexpr int kCmdOrientation = 30102;
    static constexpr int kCmdZoomChoice = 30103;
    static constexpr int kCmdWind = 30104;
    static constexpr int kCmdFinalGlide = 30105;
    static constexpr int kCmdGoto = 30106;
    static constexpr int kCmdTask = 30111;
    static constexpr int kCmdCursorInfo = 30112;
    static constexpr int kCmdMenu = 30113;
    static constexpr int kCmdDisplayOptions = 30114;
    static constexpr int kCmdFileReplay = 30115;
    static constexpr int kCmdAddWaypoint = 30117;
    static constexpr int kCmdTeam = 30118;
    static constexpr int kCmdMapMode = 30119;
    // User actions (their names are the string-table texts of the same ids).
    static constexpr int kFirstUserAction = 30300;
    static constexpr int kLastUserAction = 30333;
    static constexpr int kActExit = 30318; // a name only: the menu's exit is the frame's
    static constexpr int kCmdAbout = 57664;
    static constexpr int kCmdExit = 57665;
    // The flight properties' field that has the focus first: the altitude, the final glide.
    static constexpr int kFieldAltitude = 60001;
    static constexpr int kFieldFinalGlide = 60003;
    // The settings sheet's pages of the map profiles, left out where no map is shown.
    static constexpr int kMapSheetPages = 7;
    // A menu parameter below this runs the command straight in the frame, outside the paused
    // path (the exit); one below kMenuNoParameter stands for 0.
    static constexpr int kMenuDirect = -999;
    static constexpr int kMenuNoParameter = -100;
    // The info strip's messages of the MacCready and the volume, their type size (per cent).
    static constexpr int kInfoMc = 2;
    static constexpr int kInfoVolume = 3;
    static constexpr int kInfoPercent = 250;
    static constexpr int kVolumeMax = 100;
    // The vertical speed step below which "McStep" counts as not set.
    static constexpr double kNoMcStep = 1e-8;
    // What the instrument registry is told when the MacCready or volume changed.
    static constexpr int kEventMcChanged = 168;
    static constexpr int kEventSettingsOk = 209;

    // What the handlers last ran: the command, its parameter, and whether the worker threads
    // were paused while it ran.
    struct Ran {
        int command = 0;
        int parameter = 0;
        bool threadsPaused = false;
        int serial = 0; // counts the runs
    };

    CProgramActions();

    // The frame's handler: true when id is an action (it ran, or did nothing where it does not
    // apply). The frame passes the parameter of the command it is running.
    bool OnCommand(plat::Window& frame, int id, int parameter);
    // The dialogs the actions open (not owned; null: the fall-backs).
    void SetDialogs(ActionDialogs* dialogs) { m_dialogs = dialogs != nullptr ? dialogs : &m_none; }
    ActionDialogs& Dialogs() { return *m_dialogs; }
    const Ran& LastRun() const { return m_last; }

    // ---- the rules of the actions ----
    // "Next map": current + 1; from a page without a map to map 1 or map 2 in turn.
    static int NextMapPage(int page);
    // The settings sheet's page for the parameter: negative gives 0; without a map shown the
    // map-profile pages are left out. -1 when the page is one of those.
    static int SettingsSheetPage(int parameter, bool mapShown);
    // One MacCready step from the shown value (vertical-speed unit; "%.1f" as shown): the
    // step is "McStep" or the unit's small step; not below 0. The value in m/s.
    static double SteppedMc(double mc, double mcStep, bool up);
    // One volume step, 0 to 100; the unknown volume stays unknown.
    static int SteppedVolume(int volume, int step, bool up);
    // The info strip's texts.
    static std::wstring McText(double mc);
    static std::wstring VolumeText(int volume);

private:
    // Posts the action to the map window (threads paused), or runs it here without one.
    void Run(plat::Window& frame, int command, int parameter);
    bool OnUserAction(plat::Window& frame, int id);
    bool OnInternalAction(plat::Window& frame, int id, int parameter);
    void OnSettings(plat::Window& frame, int parameter);
    void OnWind(plat::Window& frame);
    void OnGoto(plat::Window& frame, int parameter);
    void OnTask(plat::Window& frame, int parameter);
    void OnCursorInfo(plat::Window& frame, int pageFlags);
    void OnMenu(plat::Window& frame);
    void OnAddWaypoint(plat::Window& frame);
    void OnTeam(plat::Window& frame);
    void OnToggle(int id);
    void OnPreviousTarget(plat::Window& frame);
    void OnMcStep(plat::Window& frame, bool up);
    void OnVolumeStep(plat::Window& frame, bool up);
    // The chosen point becomes the target and joins the target history.
    static void MakeTarget(plat::Window& frame, const CTargetData& target);
    static CMapWnd* MapWnd(plat::Window& frame);
    // The window the dialogs open over: the map window, else the frame.
    static plat::Window* DialogParent(plat::Window& frame);
    static bool IsMapPage(CSettings& settings);

    ActionDialogs m_none;
    ActionDialogs* m_dialogs = &m_none;
    Ran m_last;
};
