#pragma once

#include "app/ActionDialogs.h"

#include <memory>

class CDlgSettings;
class CPlaneData;
class CTask;

// The program's dialogs behind the frame's actions and the map's task editing: the go-to list,
// the task editor, the point edit of a new waypoint, the stored task list, the task options,
// the flight properties, the wind, the cursor information, the display options, the file
// replay, the team code and the settings sheet. Each takes what it needs of the map window from the
// program's map window. The dialogs not built yet keep the fall-backs of the base.
//
// The program keeps one beside its actions (app/ProgramParts.cpp). User-interface thread only;
// the worker threads are paused while a dialog is open.
class CProgramDialogs : public ActionDialogs {
public:
    CProgramDialogs();
    ~CProgramDialogs() override;
    CProgramDialogs(const CProgramDialogs&) = delete;
    CProgramDialogs& operator=(const CProgramDialogs&) = delete;

    // The point edit page with the position, elevation and runway, where a new point opens.
    static constexpr int kPointEditPage = 1;
    // The information page, where an existing waypoint opens.
    static constexpr int kPointInfoPage = 0;

    int RunGoto(plat::Window* parent, double sortCourse, CTargetData& chosen) override;
    int RunTask(plat::Window* parent, int& selectedPoint) override;
    int RunPointEdit(plat::Window* parent, CWp& point, const CTargetData& reference) override;
    int RunStoredTasks(plat::Window* parent, int& chosenTask) override;
    int RunTaskOptions(plat::Window* parent) override;
    int RunFlightProperties(plat::Window* parent, int field) override;
    int RunWind(plat::Window* parent) override;
    int RunCursorInfo(plat::Window* parent, int pageFlags, CTargetData& chosen) override;
    int RunDisplayOptions(plat::Window* parent) override;
    // The replay controls; they act on the file reader only while it is the position source.
    int RunFileReplay(plat::Window* parent) override;
    // The team code; after OK the team point is the code's place (unknown for a code that
    // does not decode with the team settings).
    int RunTeam(plat::Window* parent, CTargetData& teamPoint) override;
    // The settings sheet, at the page the frame's command gives (counted from the Warnings
    // page where no map is shown). After OK the sheet is kept for the units and the map-page
    // copy that follow; after any other end it is gone when this returns.
    int RunSettingsSheet(plat::Window* parent, int page) override;
    void ApplySheetUnits() override;
    // Also the end of the sheet that closed with OK.
    void ApplySheetMapPageCopy() override;
    // The sheet between its OK and the map-page copy; null otherwise.
    CDlgSettings* OpenSettingsSheet() const { return m_settingsSheet.get(); }

    // The airspace warning for an airspace (its store index) over the map window, with the
    // aircraft state of the warning; the dialog follows the map window's aircraft state while
    // it is open. Returns when it has closed, however it closed.
    static void RunAirspaceWarning(plat::Window* parent, int airspace, const CPlaneData& plane);

    // The task point dialog on a point of the task being edited on the map; true after OK.
    static bool RunTaskPoint(plat::Window* parent, CTask& task, int index);

private:
    std::unique_ptr<CDlgSettings> m_settingsSheet;
};
