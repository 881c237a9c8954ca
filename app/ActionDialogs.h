#pragma once

class CTargetData;
class CWp;
namespace plat {
class Window;
}

// The dialogs the frame's actions open. Each opens modally over the parent and returns when
// it has closed, with its result: 1 OK, 2 Cancel, a command id where the dialog ends with one,
// and kNotShown when there is no dialog to show. The bodies here are the fall-backs while a
// dialog is not built: nothing is shown and the action ends as after a dialog that was not
// there (app/WiringLedger.md says what the pilot meets). Whoever builds a dialog overrides its
// function in the program's dialogs (CProgramActions::SetDialogs).
//
// User-interface thread only; the worker threads are paused while an action's dialog is open.
class ActionDialogs {
public:
    // The result of a dialog that was not shown: the action changes nothing.
    static constexpr int kNotShown = 0;
    // The task dialog's results beyond OK and Cancel: "Go to" with a point selected, and
    // "Map" (edit the task on the map).
    static constexpr int kTaskGoto = 30106;
    static constexpr int kTaskOnMap = 32011;

    virtual ~ActionDialogs() = default;

    // The settings sheet at a page; it edits "Settings" directly and gathers the change mask
    // (SettingsChanges.h).
    virtual int RunSettingsSheet(plat::Window* parent, int page);
    // After the sheet's OK, before the change mask is applied: the units it changed.
    virtual void ApplySheetUnits() {}
    // After the change mask was applied: the copy of one map page onto the other that the
    // sheet was asked for.
    virtual void ApplySheetMapPageCopy() {}
    // The flight properties with the field that has the focus first (60001 the altitude).
    virtual int RunFlightProperties(plat::Window* parent, int field);
    // The wind layers of "EditWindContainer" (the caller copies them in and, on OK, back).
    virtual int RunWind(plat::Window* parent);
    // The go-to list; a sort course (radians, unknown: the list's own sort) sorts it by course
    // around that direction for this opening. OK fills the chosen point.
    virtual int RunGoto(plat::Window* parent, double sortCourse, CTargetData& chosen);
    // The task dialog on "EditTask"; with kTaskGoto the point selected in it (-1 none).
    virtual int RunTask(plat::Window* parent, int& selectedPoint);
    // The cursor information at the tap (page flags: 1 waypoints, 2 airspace, 4 task); OK
    // with a chosen point fills it (its kind stays 0 otherwise).
    virtual int RunCursorInfo(plat::Window* parent, int pageFlags, CTargetData& chosen);
    // What the map shows (map, airspace, waypoints, task) of the current map profile.
    virtual int RunDisplayOptions(plat::Window* parent);
    // The replay of a flight file: the file, its speed, pause and position.
    virtual int RunFileReplay(plat::Window* parent);
    // A waypoint edited before it is added; the reference point (name and position) gives
    // the distance and bearing shown.
    virtual int RunPointEdit(plat::Window* parent, CWp& point, const CTargetData& reference);
    // The team code; OK fills the team point.
    virtual int RunTeam(plat::Window* parent, CTargetData& teamPoint);
    // The stored tasks (routes), for task editing on the map; OK gives the chosen one's index.
    virtual int RunStoredTasks(plat::Window* parent, int& chosenTask);
    // The task options of "EditTask", for task editing on the map.
    virtual int RunTaskOptions(plat::Window* parent);
};
