/*
 * Runs the dialog page on which a task point is moved about on a mini map while the task's figures
 * follow. Edits go into the shared task itself: ShowCurrentPoint keeps a copy of each point it
 * shows, OnCancel writes the copies back, and OnOK only flags the settings as changed. Showing a
 * point or cancelling reaches Recalculate through kMsgPointMoved, and a reader notice reaches it
 * through OnNewData, which first refreshes the aircraft state m_pd.
 */
#include "ui/map/CIPageTask.h"

#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/readers/ReaderThread.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Messages.h"
#include "ui/map/CursorInfoContext.h"

#include <algorithm>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CCIPageTask::kMiniMapId, 0, nullptr, DlgRect(0, 0, 160, 152), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CCIPageTask::kTemplateId, 0, L"      Task     ", 160, 152, kControls};

CReaderThread* Reader() {
    return FindGlobal<CReaderThread>(L"ReaderThread");
}

} // namespace

int CCIPageTask::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CCIPageTask::CCIPageTask(const CursorInfoContext& context)
    : plat::PropertyPage(RegisterTemplate()), m_context(context) {}

// The window has to go while this class's OnMessage is still the one called, or the reader would
// keep the handle.
CCIPageTask::~CCIPageTask() {
    Destroy();
}

// Until OnInitDialog has run, m_index is not set yet and the context's point is the answer.
int CCIPageTask::GetPointIndex() const {
    return m_started ? m_index : m_context.taskPoint;
}

CTask* CCIPageTask::Task() {
    return FindGlobal<CTask>(L"Task");
}

// Takes the lock itself and releases it on return, so callers take their own before they read the
// point.
bool CCIPageTask::IsTaskPoint(int index) const {
    const CTask* task = Task();
    if (task == nullptr || index < 0) {
        return false;
    }
    CTaskLock lock;
    return index < task->GetCount();
}

bool CCIPageTask::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_index = m_context.taskPoint;
    m_started = true;
    m_map.SubclassDlgItem(kMiniMapId, *this);
    Layout();
    if (m_context.hasMap) {
        m_map.SetMapRotation(m_context.mapRotation);
        // The map window's aircraft until the reader's next fix.
        m_pd.CopyFrom(m_context.plane);
        m_hasPd = true;
        m_map.SetPlaneData(m_pd);
    }
    // Comes after the aircraft state is stored, because the recalculation it posts navigates with
    // m_pd.
    ShowCurrentPoint();
    RegisterNotify();
    for (const int id : kNavBoxIds) {
        m_map.AddNavBox(id);
    }
    // Needed although Layout has already run: at that time there were no boxes, and Layout skips
    // arranging them then.
    m_map.ArrangeNavBoxes();
    return false; // the mini map has the focus
}

void CCIPageTask::Layout() {
    const ScreenRect client = GetClientRect();
    if (client.Width() <= 0 || client.Height() <= 0 || !MoveItem(kMiniMapId, client)) {
        return;
    }
    // The boxes sit along the mini map's bottom edge, wherever that is now.
    if (m_map.GetNavBoxCount() > 0) {
        m_map.ArrangeNavBoxes();
    }
}

void CCIPageTask::RegisterNotify() {
    if (!IsCreated()) {
        return;
    }
    if (CReaderThread* reader = Reader()) {
        reader->AddNotifyWnd(Handle());
        m_registered = true;
    }
}

void CCIPageTask::ShowCurrentPoint() {
    std::wstring title;
    if (IsTaskPoint(m_index)) {
        CTask* task = Task();
        CTaskLock lock;
        const CTaskPoint* point = task->GetPoint(m_index);
        // The point as it was before this page moved it: Cancel puts it back.
        auto& snapshot = m_snapshots[m_index];
        // Only the first visit fills the entry. Coming back to a point that has been moved
        // meanwhile keeps the original position, not the moved one.
        if (snapshot == nullptr) {
            snapshot = std::make_unique<CTaskPoint>();
            snapshot->CopyFrom(*point, true);
        }
        title = point->name;
    }
    m_map.SetPointIndex(m_index);
    plat::SetShellTitle(this, title);
    // Posted rather than sent, so the recalculation waits until the caller, such as OnInitDialog,
    // has finished.
    Post(kMsgPointMoved, static_cast<plat::WParam>(m_index), 0);
    GotoDlgCtrl(kMiniMapId);
}

// Goes to the nearest point in the given direction (-1 or 1) whose zone has aat set, passing over
// the others and wrapping at the ends. If there is no other such point, the page stays as it is.
void CCIPageTask::StepAreaPoint(int direction) {
    const CTask* task = Task();
    if (task == nullptr || !IsTaskPoint(m_index)) {
        return;
    }
    int found = -1;
    {
        CTaskLock lock;
        const int count = task->GetCount();
        for (int step = 1; step < count; ++step) {
            // The remainder of a negative number is negative in C++, hence the added count: from
            // point 0 of 5, one step back gives -1, then 4. As step stays below count, the current
            // point itself is never tried.
            const int index = ((m_index + direction * step) % count + count) % count;
            const CTaskPoint* point = task->GetPoint(index);
            if (point != nullptr && point->zone.aat) {
                found = index;
                break;
            }
        }
    }
    if (found < 0) {
        return;
    }
    m_index = found;
    m_map.ResetBackground();
    ShowCurrentPoint();
}

void CCIPageTask::Recalculate() {
    CTask* task = Task();
    if (task == nullptr) {
        return;
    }
    // One lock spans both calls, so no other holder of it sees the task between them.
    CTaskLock lock;
    task->Recalculate();
    // The figures for the page's own aircraft state; navigation that saves nothing.
    if (m_hasPd) {
        task->Navigate(TaskFixOf(m_pd), false);
    }
}

void CCIPageTask::OnNewData(plat::WParam wParam, plat::LParam lParam) {
    // A burst of fixes is handled once, with the newest.
    plat::Message newest;
    if (plat::TakeNewestMessage(newest, Handle(), kMsgNewData)) {
        wParam = newest.wParam;
        lParam = newest.lParam;
    }
    (void)wParam;
    if (lParam != 0) {
        auto* reader = reinterpret_cast<CReaderThread*>(lParam);
        // Only the program's reader is asked: a notice from one that has gone since is dropped.
        CReaderThread* live = Reader();
        // The pointer from the message is only compared, never followed, since its reader may no
        // longer exist.
        if (live == nullptr || live != reader) {
            return;
        }
        live->GetPlaneData(m_pd);
        m_hasPd = true;
        m_map.SetPlaneData(m_pd);
        // The order matters: the figures are worked out from the new state before the map is told
        // to repaint.
        Recalculate();
        m_map.Invalidate();
    }
    if (IsTaskPoint(m_index)) {
        CTaskLock lock;
        plat::SetShellTitle(this, Task()->GetPoint(m_index)->name);
    }
}

// Moves the point by shifting its screen position and converting that back to latitude and
// longitude. Repeats add up until a key is released, and beyond kSlowRepeats the step grows to
// kFastStep. The result is true even when nothing could be moved, so arrow keys do not go on to
// the sheet.
bool CCIPageTask::MoveByKey(unsigned key, int repeats) {
    m_keyRepeats += repeats;
    const int step = m_keyRepeats > kSlowRepeats ? kFastStep : 1;
    int x = 0;
    int y = 0;
    if (!IsTaskPoint(m_index) || !m_map.PointToScreen(m_index, x, y)) {
        return true;
    }
    switch (key) {
    case plat::VK_LEFT:
        x -= step;
        break;
    case plat::VK_RIGHT:
        x += step;
        break;
    case plat::VK_UP:
        y -= step;
        break;
    // This is VK_DOWN, as PreTranslateMessage passes on only the four arrows; screen y grows
    // downwards.
    default:
        y += step;
        break;
    }
    double lat = 0.0;
    double lon = 0.0;
    if (m_map.ScreenToPoint(m_index, x, y, lat, lon)) {
        m_map.MovePoint(m_index, lat, lon);
    }
    return true;
}

bool CCIPageTask::PreTranslateMessage(const plat::Message& msg) {
    if (msg.msg == plat::WM_KEYDOWN) {
        const auto key = static_cast<unsigned>(msg.wParam);
        if (key == plat::VK_LEFT || key == plat::VK_RIGHT || key == plat::VK_UP ||
            key == plat::VK_DOWN) {
            // The low 16 bits of lParam hold the repeat count. A message with a count of 3 adds 3
            // towards the faster step but moves the point just once.
            const int repeats = std::max(1, static_cast<int>(msg.lParam & 0xFFFF));
            return MoveByKey(key, repeats);
        }
    } else if (msg.msg == plat::WM_KEYUP) {
        m_keyRepeats = 0;
    }
    return false; // the sheet handles the rest
}

bool CCIPageTask::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED && (id == kPreviousCommand || id == kNextCommand)) {
        StepAreaPoint(id == kPreviousCommand ? -1 : 1);
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CCIPageTask::OnOK() {
    MarkSettingsChanged(SettingsChange::kTaskOptions | SettingsChange::kFlownTask);
}

void CCIPageTask::OnCancel() {
    CTask* task = Task();
    if (task == nullptr || m_snapshots.empty()) {
        return;
    }
    {
        CTaskLock lock;
        for (const auto& [index, snapshot] : m_snapshots) {
            // Only while the task still has that point: nothing else changes it meanwhile.
            if (CTaskPoint* point = task->GetPoint(index)) {
                point->CopyFrom(*snapshot, true);
            }
        }
    }
    // With the copies gone, a second cancel returns early.
    m_snapshots.clear();
    // The task's figures for the positions put back.
    Send(kMsgPointMoved, static_cast<plat::WParam>(m_index), 0);
}

plat::LResult CCIPageTask::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    switch (msg) {
    case kMsgPointMoved:
        Recalculate();
        return 0;
    case kMsgNewData:
        OnNewData(wParam, lParam);
        return 0;
    case plat::WM_DESTROY:
        // The reader is looked up again because it may have gone since the registration; the flag
        // keeps the removal from running twice.
        if (m_registered) {
            if (CReaderThread* reader = Reader()) {
                reader->RemoveNotifyWnd(Handle());
            }
            m_registered = false;
        }
        break;
    default:
        break;
    }
    const plat::LResult result = plat::PropertyPage::OnMessage(msg, wParam, lParam);
    // Laid out only after the base has dealt with the new size.
    if (msg == plat::WM_SIZE) {
        Layout();
    }
    return result;
}
