/*
 * Lets the user edit the shared task, a global object that the handlers look up afresh instead of
 * keeping. Buttons, the Tools popup, taps and keys change the task and mostly post a refresh,
 * which recalculates it and then redraws the list. The list has one row more than the task has
 * points, and that empty last row stands for a point still to be added. Child dialogs and
 * questions run through RunChild, which stops this dialog's own key handling meanwhile. Left and
 * right step a point through the waypoints, and typed letters look one up by name.
 */
#include "ui/task/DlgTask.h"

#include "core/base/Globals.h"
#include "core/gui/AppLinks.h"
#include "core/gui/ShellHelpers.h"
#include "core/text/LoadStr.h"
#include "core/text/StrList.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderThread.h"
#include "navdata/routes/Rte.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/dialog/SoftKeyBar.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/services/ShellTitle.h"
#include "ui/DlgUpload.h"
#include "ui/SoftKeyBars.h"
#include "ui/task/DlgTaskCopy.h"
#include "ui/task/DlgTaskOptions.h"
#include "ui/task/DlgTaskPoint.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CDlgTask::kListId, 0, nullptr, DlgRect(2, 2, 156, 141), 0},
    {ControlKind::Button, CDlgTask::kUploadId, 0, L"Upload", DlgRect(2, 145, 37, 20), 0},
    {ControlKind::Button, CDlgTask::kInsertId, 0, L"Insert", DlgRect(41, 145, 37, 20), 0},
    {ControlKind::Button, CDlgTask::kEditId, 0, L"Edit", DlgRect(80, 145, 37, 20), 0},
    {ControlKind::Button, CDlgTask::kGotoId, 0, L"Goto", DlgRect(119, 145, 37, 20), 0},
};

constexpr plat::DialogTemplate kTemplate{CDlgTask::kTemplateId, 0, nullptr, 160, 167, kControls};

// The Tools popup of the soft-key bar; command 0 is a separator.
struct ToolsEntry {
    int command;
    const wchar_t* text;
};
constexpr ToolsEntry kTools[] = {
    {CDlgTask::kEditId, L"Edit point ..."},
    {CDlgTask::kDeleteId, L"Delete point"},
    {CDlgTask::kInsertId, L"Insert point"},
    {CDlgTask::kPointUpId, L"Point up"},
    {CDlgTask::kPointDownId, L"Point down"},
    {0, nullptr},
    {CDlgTask::kInvertId, L"Invert task"},
    {CDlgTask::kLoadId, L"Load task ..."},
    {CDlgTask::kSaveId, L"Save task"},
    {CDlgTask::kClearId, L"Clear task"},
    {0, nullptr},
    {CDlgTask::kOptionsId, L"Options ..."},
};

constexpr unsigned kDeletePointId = 45141;
constexpr unsigned kAreYouSureId = 45326;
constexpr unsigned kTaskSavedId = 45502;
constexpr unsigned kDuplicateDeletedId = 45501;

bool AskYesNo(unsigned id, const wchar_t* text) {
    return plat::ShowMessageBox(LoadStr(id, text), std::wstring(),
                                plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

// The type-ahead takes letters and digits only: the function keys share their codes with the
// lower-case letters and must not type them.
bool IsTypedCharacter(unsigned key) {
    return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

// The serial reader shares its port with the recorder that a declaration goes to: while the
// upload runs, the reader is held and closed; it is opened again and let go on every way out.
class SerialReaderPause {
public:
    // m_thread stays null when there is nothing to pause, and the destructor then does nothing.
    // Once LockReader has been called, m_thread is set and the lock is given back even if no
    // reader came with it.
    SerialReaderPause() {
        if (GetReaderKind() != CReaderThread::kModeSerial) {
            return;
        }
        m_thread = FindGlobal<CReaderThread>(L"ReaderThread");
        if (m_thread == nullptr) {
            return;
        }
        m_reader = m_thread->LockReader();
        if (m_reader != nullptr) {
            m_reader->Close();
        }
    }
    ~SerialReaderPause() {
        if (m_thread == nullptr) {
            return;
        }
        // The reader is opened while the lock is still held; after UnlockReader its pointer must
        // not be used.
        if (m_reader != nullptr) {
            m_reader->Open();
        }
        m_thread->UnlockReader();
    }
    SerialReaderPause(const SerialReaderPause&) = delete;
    SerialReaderPause& operator=(const SerialReaderPause&) = delete;

private:
    CReaderThread* m_thread = nullptr;
    CBaseReader* m_reader = nullptr;
};

} // namespace

// Runs while the base class's constructor arguments are evaluated, so the template and the key
// bars are registered before CTimeoutDialog receives the template's id.
int CDlgTask::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    RegisterProgramSoftKeyBars();
    return kTemplateId;
}

int CDlgTask::FastStepFor(int waypointCount) {
    if (waypointCount <= 0) {
        return 1;
    }
    // The square root balances reach and precision: 400 waypoints give steps of 20, so 20 steps
    // cross the list, unless kMaxFastStep is lower. Fractions are cut off, so 10 waypoints give 3.
    const int root = static_cast<int>(std::sqrt(static_cast<double>(waypointCount)));
    return std::clamp(root, 1, kMaxFastStep);
}

CDlgTask::CDlgTask(plat::Window* parent) : CTimeoutDialog(RegisterTemplate(), parent, L"task") {
    SetTimeout(0);
    SetMenuBarId(kMenuBarId);
    // The step is worked out once per dialog; waypoints added while it is open do not change it.
    const CWpContainer* waypoints = Waypoints();
    m_fastStep = FastStepFor(waypoints != nullptr ? waypoints->GetCount() : 0);
}

CDlgTask::~CDlgTask() {
    Destroy();
}

CTask* CDlgTask::EditTask() {
    return FindGlobal<CTask>(L"EditTask");
}

CWpContainer* CDlgTask::Waypoints() {
    return FindGlobal<CWpContainer>(L"WpContainer");
}

// Unlike SelectedIndex, this asks for the last selection instead of the selection mark, and gives
// -1 for the empty last row, so a result of 0 or more is the index of an existing point.
int CDlgTask::GetSelectedPointIndex() const {
    const int index = m_list.GetLastSelection();
    const CTask* task = EditTask();
    if (task == nullptr || index < 0 || index >= task->GetCount()) {
        return -1;
    }
    return index;
}

bool CDlgTask::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_list.SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel);
    UpdateTitle();
    m_list.SetFocus();
    // The focus has just been set to the list, and false keeps the dialog from moving it to its
    // first control.
    return false;
}

void CDlgTask::UpdateTitle() {
    const CTask* task = EditTask();
    plat::SetShellTitle(this, task != nullptr ? task->classText : std::wstring());
}

void CDlgTask::PostRefresh() {
    // Posted, so the recalculation and redraw start only after the current handler has returned
    // and no longer uses its point pointers.
    Post(kMsgRefresh, 0, 0);
}

void CDlgTask::Refresh() {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    task->Recalculate();
    // Three points give four rows; the fourth is the empty one where a new point goes.
    m_list.SetRowCount(task->GetCount() + 1);
    m_list.Invalidate();
    m_list.SetFocus();
    UpdateTitle();
}

// The result can be negative, or equal to the point count on the empty last row. Callers check it
// or rely on GetPoint giving null for such an index.
int CDlgTask::SelectedIndex() const {
    return m_list.GetSelectionMark();
}

CTaskPoint* CDlgTask::SelectedPoint() const {
    CTask* task = EditTask();
    return task != nullptr ? task->GetPoint(SelectedIndex()) : nullptr;
}

void CDlgTask::SelectRow(int row) {
    if (row < 0 || row >= m_list.GetItemCount()) {
        return;
    }
    // Both calls are needed: the mark is what SelectedIndex reads, the item state is what makes
    // the row selected and focused in the list.
    m_list.SetSelectionMark(row);
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(row);
}

// Runs a modal child with m_childOpen set, and the destructor clears the flag even if the child
// throws. Calls must not be nested: the inner one would clear the flag while the outer child is
// still open. If m_repeats were left at 1, the next fresh key press would count as 2 and be taken
// for a held key.
template <class F> auto CDlgTask::RunChild(F&& run) {
    struct Flag {
        bool& flag;
        int& repeats;
        Flag(bool& f, int& r) : flag(f), repeats(r) { flag = true; }
        // The key that opened the child lets go inside it: its release never reaches here.
        ~Flag() {
            flag = false;
            repeats = 0;
        }
        Flag(const Flag&) = delete;
        Flag& operator=(const Flag&) = delete;
    } flag(m_childOpen, m_repeats);
    return std::forward<F>(run)();
}

bool CDlgTask::OnCommand(int id, unsigned code) {
    if (code != plat::BN_CLICKED) {
        return CTimeoutDialog::OnCommand(id, code);
    }
    switch (id) {
    case kEditId:
        OnEditPoint();
        return true;
    case kInsertId:
        OnInsertPoint();
        return true;
    case kDeleteId:
        OnDeletePoint();
        return true;
    case kPointUpId:
        OnMovePoint(-1);
        return true;
    case kPointDownId:
        OnMovePoint(1);
        return true;
    case kInvertId:
        if (CTask* task = EditTask()) {
            task->Reverse();
            PostRefresh();
        }
        return true;
    case kLoadId:
        OnLoadTask();
        return true;
    case kSaveId:
        OnSaveTask();
        return true;
    case kClearId:
        OnClearTask();
        return true;
    case kOptionsId:
        OnOptions();
        return true;
    case kMapId:
        EndDialog(kMapId);
        return true;
    case kGotoId:
        // Unlike kMapId, this way out also tells the map of the changed task, after EndDialog as
        // in OnOK.
        EndDialog(kGotoId);
        NotifyMapOfTaskChange();
        return true;
    case kUploadId:
        OnUpload();
        return true;
    default:
        return CTimeoutDialog::OnCommand(id, code);
    }
}

void CDlgTask::OnOK() {
    CTimeoutDialog::OnOK();
    NotifyMapOfTaskChange();
}

void CDlgTask::OnSoftKeyPopup(int keyIndex) {
    plat::SoftKeyBar* bar = MenuBar();
    QPushButton* key = bar != nullptr ? bar->KeyAt(keyIndex) : nullptr;
    if (key == nullptr) {
        return;
    }
    QMenu menu(key);
    for (const ToolsEntry& entry : kTools) {
        if (entry.command == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(plat::ToQString(entry.text))->setData(entry.command);
        }
    }
    // The menu opens upwards from the key, as the handheld's soft-key menus do.
    const QPoint at = key->mapToGlobal(QPoint(0, 0));
    QPointer<QPushButton> alive(key);
    // The menu's height is taken off the key's top edge: a key at 300 and a menu 120 high put the
    // menu at 180, so that it ends where the key begins.
    QAction* chosen = menu.exec(QPoint(at.x(), at.y() - menu.sizeHint().height()));
    if (chosen != nullptr && !alive.isNull()) {
        // Notification code 0 equals BN_CLICKED, so a menu entry reaches the same case in
        // OnCommand as a button. Being posted, it runs after the popup has closed.
        Post(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(chosen->data().toInt()), 0),
             0);
    }
}

void CDlgTask::OnEditPoint() {
    CTaskPoint* point = SelectedPoint();
    if (point == nullptr) {
        OnInsertPoint(); // the empty last row (or nothing): a new point there
        return;
    }
    RunChild([&] {
        CDlgTaskPoint dialog(this, point);
        return dialog.DoModal();
    });
    SetAppKeys(this, true);
    PostRefresh();
}

void CDlgTask::OnInsertPoint() {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    int index = SelectedIndex();
    // With three points the indexes 0 to 3 are accepted, and 3 appends. Without a selected row the
    // point is appended too.
    if (index < 0 || index > task->GetCount()) {
        index = task->GetCount();
    }
    CTaskPoint* point = task->InsertPoint(index);
    if (point == nullptr) {
        return;
    }
    // The new point's kind decides its default zone in the point dialog.
    task->Recalculate();
    // The pointer is fetched again, so it does not matter whether Recalculate kept the earlier one
    // valid.
    point = task->GetPoint(index);
    // The posted refresh comes only after the dialog, so the row count is brought up to date here
    // for the time it is open.
    m_list.SetRowCount(task->GetCount() + 1);
    const int result = RunChild([&] {
        CDlgTaskPoint dialog(this, point);
        return dialog.DoModal();
    });
    if (result != plat::IDOK) {
        // The point was put into the task before the dialog so that its kind could be worked out;
        // any result but OK takes it out again.
        task->RemovePoint(index);
    }
    SetAppKeys(this, true);
    PostRefresh();
}

void CDlgTask::OnDeletePoint() {
    CTask* task = EditTask();
    if (task == nullptr || SelectedPoint() == nullptr) {
        return;
    }
    // Read before the question, so that the point removed is the one that was selected when it was
    // asked.
    const int index = SelectedIndex();
    if (RunChild([] { return AskYesNo(kDeletePointId, L"Delete point?"); })) {
        task->RemovePoint(index);
        PostRefresh();
    }
}

void CDlgTask::OnMovePoint(int step) {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    const int index = SelectedIndex();
    const int other = index + step;
    CTaskPoint* a = task->GetPoint(index);
    CTaskPoint* b = task->GetPoint(other);
    if (a == nullptr || b == nullptr) {
        return; // the first point up, the last down, or no point at all
    }
    // The contents are swapped through a temporary and the two point objects stay where they are.
    // Moving point 2 up exchanges it with point 1 and selects row 1, so the selection follows the
    // point and the command can be repeated on it.
    CTaskPoint held;
    held.CopyWhole(*a);
    a->CopyWhole(*b);
    b->CopyWhole(held);
    SelectRow(other);
    PostRefresh();
}

void CDlgTask::OnLoadTask() {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    // The route is used after the dialog is gone, so it must not belong to the dialog. Cancelling
    // gives null and leaves the task as it was.
    const CRte* chosen = RunChild([&]() -> const CRte* {
        CDlgTaskCopy dialog(this);
        return dialog.DoModal() == plat::IDOK ? dialog.GetSelectedTask() : nullptr;
    });
    if (chosen != nullptr) {
        task->FromRoute(*chosen);
        PostRefresh();
    }
}

void CDlgTask::OnSaveTask() {
    const CTask* task = EditTask();
    CRteContainer* routes = FindGlobal<CRteContainer>(L"RteContainer");
    // A task needs at least two points to be saved as a route.
    if (task == nullptr || routes == nullptr || task->GetCount() <= 1) {
        return;
    }
    CRte* route = RunChild([&] { return routes->AddNew(); }); // reports a full pool itself
    if (route == nullptr) {
        return;
    }
    route->FromTask(*task, Waypoints());
    int removed = 0;
    // Each pass removes one other route; the saved one is never found, so this ends.
    for (int index = routes->FindEqual(*route); index >= 0; index = routes->FindEqual(*route)) {
        routes->RemoveAt(index);
        ++removed;
    }
    routes->SetModified(true);
    const std::wstring text =
        removed > 0
            ? LoadStr(kDuplicateDeletedId, L"Task saved, but duplicate was found and deleted.")
            : LoadStr(kTaskSavedId, L"Task saved.");
    RunChild([&] {
        return plat::ShowMessageBox(text, std::wstring(), plat::MB_OK | plat::MB_ICONINFORMATION);
    });
}

void CDlgTask::OnClearTask() {
    CTask* task = EditTask();
    if (task == nullptr) {
        return;
    }
    if (RunChild([] { return AskYesNo(kAreYouSureId, L"Are you sure?"); })) {
        task->ClearPoints();
        PostRefresh();
    }
}

void CDlgTask::OnOptions() {
    RunChild([&] {
        CDlgTaskOptions dialog(this);
        return dialog.DoModal();
    });
    PostRefresh();
}

void CDlgTask::OnUpload() {
    const CTask* task = EditTask();
    RunChild([&] {
        // Declared before the dialog and therefore destroyed after it: the serial port is opened
        // again only when the upload dialog is gone.
        SerialReaderPause pause;
        CDlgUpload dialog(task, this);
        return dialog.DoModal();
    });
    SetAppKeys(this, true);
}

bool CDlgTask::OnListNotify(int code, int item) {
    switch (code) {
    case kListTapAndHold:
        // The held row is the one to edit, also when the hold did not select it.
        if (item >= 0 && item < m_list.GetItemCount() && item != SelectedIndex()) {
            SelectRow(item);
        }
        // OnEditPoint reads the selection when the posted command arrives, so the row has to be
        // selected before this.
        Post(plat::WM_COMMAND, plat::MakeWParam(kEditId, 0), 0);
        return true; // the hold is taken: its release is no click
    case LVN_BEGINDRAG:
        m_list.SetDragSource(item);
        return true;
    default:
        return false;
    }
}

plat::LResult CDlgTask::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case kMsgRefresh:
        Refresh();
        return 0;
    case plat::WM_NOTIFY:
        if (static_cast<int>(wParam) == kListId && lParam != 0) {
            const auto* record = reinterpret_cast<const ListNotify*>(lParam);
            // A notification that is not handled goes on to the base class, as do those of other
            // controls.
            if (OnListNotify(record->code, record->item)) {
                return 1;
            }
        }
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}

bool CDlgTask::PreTranslateMessage(const plat::Message& msg) {
    // Keys are seen here before the control with the focus gets them. While a child is open they
    // are left alone, so that typing there cannot change the task.
    if (!m_childOpen) {
        if (msg.msg == plat::WM_KEYDOWN) {
            TouchActivity();
            if (OnKeyDown(static_cast<unsigned>(msg.wParam),
                          static_cast<int>(msg.lParam & 0xFFFF))) {
                return true;
            }
        } else if (msg.msg == plat::WM_KEYUP) {
            // Releasing any key ends the held count, so the next press starts at 1. The release
            // itself still goes to the base class.
            m_repeats = 0;
            m_list.SetNoErase(false);
        }
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

bool CDlgTask::OnKeyDown(unsigned key, int repeats) {
    // Sums the repeats since the last release: three messages of one repeat give 1, 2, 3, and one
    // message that gathers three gives 3 at once. A count of zero still counts as one press.
    m_repeats += std::max(repeats, 1);
    const int selected = SelectedIndex();
    if (selected != m_lastSelected) {
        // A point left behind starts again from its own place when it is stepped next time.
        if (CTask* task = EditTask()) {
            if (CTaskPoint* last = task->GetPoint(m_lastSelected)) {
                last->wpIndex = -1;
            }
        }
    }
    m_lastSelected = selected;

    switch (key) {
    case plat::VK_RETURN:
        // Posted: the point dialog does not open inside the key's own delivery.
        Post(plat::WM_COMMAND, plat::MakeWParam(kEditId, 0), 0);
        return true;
    case plat::VK_LEFT:
        StepKey(-1);
        return true;
    case plat::VK_RIGHT:
        StepKey(1);
        return true;
    default:
        break;
    }
    if (m_repeats != 1) {
        // A held letter types once; other held keys go their way.
        return IsTypedCharacter(key) || key == plat::VK_BACK;
    }
    if (TypeAheadKey(key)) {
        return true;
    }
    // Any other fresh key ends the typing: the prefix and the saved point are dropped, so a later
    // Backspace has nothing to restore. False lets the key go on, for instance to move in the
    // list.
    m_list.SetTypedPrefix(std::wstring());
    m_working.Reset();
    return false;
}

void CDlgTask::StepKey(int direction) {
    const CTaskPoint* point = SelectedPoint();
    const bool stepped = point != nullptr && point->wpIndex >= 0;
    if (m_repeats <= kSlowRepeats && !stepped) {
        return; // a point is only taken away from its place by a key held on purpose
    }
    // Counting restarts so that the first moves are single steps. If kSlowRepeats were 5, an
    // untouched point would ignore five repeats, move by one waypoint on the sixth, by one on each
    // of the next four, and by m_fastStep after that. A point already stepped moves at the first
    // press.
    if (!stepped) {
        m_repeats = 1;
    }
    // Stays on until the key is released, when PreTranslateMessage turns it off.
    m_list.SetNoErase(true);
    m_list.SetTypedPrefix(std::wstring());
    const int step = m_repeats <= kSlowRepeats ? direction : direction * m_fastStep;
    StepPoint(SelectedPoint(), step);
}

CTaskPoint* CDlgTask::AppendPoint() {
    CTask* task = EditTask();
    if (task == nullptr || task->AddPoint(false) == nullptr) {
        return nullptr;
    }
    // With three points before, the new one has index 3, which was the empty row, and the list
    // grows to five rows so that an empty one follows again.
    const int index = task->GetCount() - 1;
    m_list.SetRowCount(task->GetCount() + 1);
    SelectRow(index);
    // Kept level with the selection, so that the next key does not take the new row for a change
    // of row.
    m_lastSelected = index;
    return task->GetPoint(index);
}

void CDlgTask::StepPoint(CTaskPoint* point, int step) {
    if (point == nullptr) {
        point = AppendPoint();
        if (point == nullptr) {
            return;
        }
    }
    if (CWpContainer* waypoints = Waypoints()) {
        // A point stepped before goes on from its remembered waypoint; another starts from the
        // waypoint nearest to its place within kStepStartRadius. If none is found, the negative
        // start goes to WrapIndex as it is, and the result is checked before use.
        int start = point->wpIndex;
        if (start < 0) {
            start = waypoints->FindNearest(point->lon, point->lat, kStepStartRadius, false);
        }
        const int index = waypoints->WrapIndex(start, step);
        if (index >= 0 && index < waypoints->GetCount()) {
            if (CWp* wp = waypoints->At(index)) {
                point->SetFromWaypoint(*wp, false);
                // Remembering the index lets the next step go on from here and makes StepKey skip
                // the waiting time.
                point->wpIndex = index;
            }
        }
    }
    PostRefresh();
}

bool CDlgTask::TypeAheadKey(unsigned key) {
    const bool typed = IsTypedCharacter(key);
    if (!typed && key != plat::VK_BACK) {
        return false;
    }
    // Work is done on a copy, so a letter without a match needs no undoing: after "LE", an X that
    // fits no name leaves "LE" in the list.
    std::wstring text = m_list.GetTypedPrefix();
    const bool wasEmpty = text.empty();
    if (typed) {
        // The key codes of A to Z and 0 to 9 equal their character codes, so the cast gives the
        // upper-case letter or the digit.
        text.push_back(static_cast<wchar_t>(key));
    } else if (!text.empty()) {
        text.pop_back();
    } else {
        return true; // nothing typed to take back
    }

    if (text.empty()) {
        // Backspace took the last letter: the point is as it was before the first one.
        if (CTaskPoint* point = SelectedPoint()) {
            point->CopyFrom(m_working, false);
            // The zone keeps its shape, but its centre is the point's place: the legs are
            // measured from it, so it goes back with the point.
            point->zone.lat = m_working.zone.lat;
            point->zone.lon = m_working.zone.lon;
            point->zone.ClearOutline();
        }
        m_working.Reset();
        m_list.SetTypedPrefix(std::wstring());
        PostRefresh();
        return true;
    }

    CWpContainer* waypoints = Waypoints();
    const std::wstring wanted = CStrList::ToUpper(text);
    int match = -1;
    // The search starts at the first waypoint for every key, also after Backspace, and the first
    // name in list order wins. With "Berg" before "Bern", B finds "Berg" and only the N of "BERN"
    // moves on to "Bern". Case is ignored, as both sides are made upper case.
    for (int i = 0; waypoints != nullptr && i < waypoints->GetCount(); ++i) {
        const CWp* wp = waypoints->At(i);
        if (wp == nullptr || wp->name.IsEmpty()) {
            continue;
        }
        if (CStrList::ToUpper(wp->name.View()).starts_with(wanted)) {
            match = i;
            break;
        }
    }
    if (match < 0) {
        return true; // the letter that matches nothing is dropped
    }
    CTaskPoint* point = SelectedPoint();
    if (point == nullptr) {
        point = AppendPoint();
        if (point == nullptr) {
            return true;
        }
    }
    // Only the first matching letter saves the point. Saving at later ones would replace the
    // original with a waypoint found by the letters before.
    if (wasEmpty) {
        m_working.CopyFrom(*point, true);
    }
    // A match is found only when the loop has seen a waypoint there, so neither the container nor
    // the entry is null.
    point->SetFromWaypoint(*waypoints->At(match), false);
    point->wpIndex = match;
    // After the row changes above: a newly selected row clears the list's typed text.
    m_list.SetTypedPrefix(text);
    PostRefresh();
    return true;
}
