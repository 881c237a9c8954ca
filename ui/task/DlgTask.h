#pragma once

#include "navdata/task/TaskPoint.h"
#include "ui/TimeoutDialog.h"
#include "ui/lists/TskListCtrl.h"

#include <cstdint>
#include <string>

class CTask;
class CWpContainer;

// The task editor: the points of the task being edited ("EditTask") in a list, with commands to
// edit, insert, delete, move, invert, load, save, clear and declare the task. Every change is
// made directly in "EditTask"; what becomes of the edit is the caller's business.
//
// Keys (while no dialog opened from here runs): Enter edits the selected point; Left and Right
// held on a point step it through the waypoints (one waypoint per repeat, after the first ten
// repeats of a point that was never stepped, and by the fast step once the key has repeated
// more than ten times); letters and digits pick the first waypoint whose name starts with the
// typed text, Backspace back to no text restores the point as it was before the first letter.
//
// DoModal: 1 OK, 2 Cancel, 30106 (go to the selected point), 32011 (edit the task on the map).
class CDlgTask : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 195;
    static constexpr int kMenuBarId = 196;
    static constexpr int kListId = 1061;
    static constexpr int kUploadId = 1254;
    static constexpr int kInsertId = 32031;
    static constexpr int kEditId = 32005;
    static constexpr int kGotoId = 30106;
    static constexpr int kDeleteId = 32009;
    static constexpr int kPointUpId = 32077;
    static constexpr int kPointDownId = 32078;
    static constexpr int kInvertId = 32032;
    static constexpr int kLoadId = 32028;
    static constexpr int kSaveId = 32034;
    static constexpr int kClearId = 32033;
    static constexpr int kOptionsId = 32030;
    static constexpr int kMapId = 32011;
    // Posted to itself after every change: recalculate, refill, retitle.
    static constexpr std::uint32_t kMsgRefresh = plat::WM_USER + 111;
    // Stepping through waypoints: the nearest waypoint this near (metres) is where a point
    // that was never stepped starts.
    static constexpr double kStepStartRadius = 1000.0;
    static constexpr int kSlowRepeats = 10;
    static constexpr int kMaxFastStep = 10;

    explicit CDlgTask(plat::Window* parent);
    ~CDlgTask() override;

    // After the dialog has closed: the index of the point selected when the list went, -1
    // when none was or it is not below the point count.
    int GetSelectedPointIndex() const;

    // The step of Left and Right once they have repeated more than ten times: the integer
    // part of the square root of the waypoint count at construction, at most 10; 1 without
    // waypoints.
    int GetFastStep() const { return m_fastStep; }
    static int FastStepFor(int waypointCount);

    CTskListCtrl& List() { return m_list; }
    // True while a dialog or question opened from here runs.
    bool IsChildOpen() const { return m_childOpen; }

    static int RegisterTemplate();

    bool PreTranslateMessage(const plat::Message& msg) override;
    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void OnSoftKeyPopup(int keyIndex) override;

private:
    // The points of "EditTask" and the waypoints of "WpContainer" (null when missing).
    static CTask* EditTask();
    static CWpContainer* Waypoints();

    void PostRefresh();
    void Refresh();
    void UpdateTitle();
    // The list's selection mark, -1 when there is none.
    int SelectedIndex() const;
    CTaskPoint* SelectedPoint() const;
    // Selection mark, selected and focused on the row; shown.
    void SelectRow(int row);
    // Runs a dialog or question opened from here with the key handling off.
    template <class F> auto RunChild(F&& run);

    void OnEditPoint();
    void OnInsertPoint();
    void OnDeletePoint();
    void OnMovePoint(int step);
    void OnLoadTask();
    void OnSaveTask();
    void OnClearTask();
    void OnOptions();
    void OnUpload();
    // A notification of the list; true when the dialog acted on it.
    bool OnListNotify(int code, int item);

    bool OnKeyDown(unsigned key, int repeats);
    // Left or Right: the point steps through the waypoints.
    void StepKey(int direction);
    void StepPoint(CTaskPoint* point, int step);
    // A letter, a digit or Backspace of the type-ahead; true when it was one.
    bool TypeAheadKey(unsigned key);
    // A new point at the end, its row selected; null when there is no room.
    CTaskPoint* AppendPoint();

    CTaskPoint m_working;
    CTskListCtrl m_list;
    int m_repeats = 0;
    int m_lastSelected = -1;
    int m_fastStep = 1;
    bool m_childOpen = false;
    ScreenRect m_listRect;
};
