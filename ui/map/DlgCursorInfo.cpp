#include "ui/map/DlgCursorInfo.h"

#include "core/base/Globals.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/TargetHistPoint.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"
#include "navdata/waypoints/Wp.h"

#include <QTabWidget>

CursorInfoParts::CursorInfoParts(const CursorInfoContext& from) {
    // The pages only keep a reference to it so far.
    context.CopyFrom(from);
}

CDlgCursorInfo::CDlgCursorInfo(const std::wstring& caption, plat::Window* parent, int pageFlags,
                               const CursorInfoContext& from)
    : CursorInfoParts(from), CZelPropSheet(true, caption, parent, 0, L"cursorinfo") {
    const struct {
        int flag;
        plat::PropertyPage* page;
        int bar;
    } pages[] = {
        {kPageWaypoints, &waypoints, kWaypointsBar},
        {kPageAirspace, &airspace, kAirspaceBar},
        {kPageTask, &task, kTaskBar},
    };
    for (const auto& p : pages) {
        if ((pageFlags & p.flag) == 0) {
            continue;
        }
        if (GetPageCount() == 0) {
            m_activeKind = p.flag;
            SetMenuBarId(p.bar);
        }
        AddPage(p.page);
    }
}

CDlgCursorInfo::~CDlgCursorInfo() {
    Destroy();
}

bool CDlgCursorInfo::OnInitDialog() {
    CZelPropSheet::OnInitDialog();
    if (QTabWidget* tabs = Tabs()) {
        // The handheld padded the captions with blanks to widen its tabs; here the style pads
        // them, and three tabs must fit across the smallest screen.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setTabText(i, tabs->tabText(i).trimmed());
        }
        // After the sheet's own handling of the change, which has made the new page the shown
        // one by then.
        QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int) { OnPageChanged(); });
    }
    OnPageChanged();
    return true;
}

void CDlgCursorInfo::OnPageChanged() {
    m_activeKind = 0;
    const plat::PropertyPage* page = GetActivePage();
    CReaderThread* reader = FindGlobal<CReaderThread>(L"ReaderThread");
    int bar = 0;
    if (page == &waypoints) {
        // The list takes the fixes and hands them on to its page.
        if (reader != nullptr && waypoints.List().IsCreated()) {
            reader->AddNotifyWnd(waypoints.List().Handle());
        }
        bar = kWaypointsBar;
        m_activeKind = kPageWaypoints;
    } else if (page == &airspace) {
        airspace.RegisterNotify();
        bar = kAirspaceBar;
        m_activeKind = kPageAirspace;
    } else if (page == &task) {
        task.RegisterNotify();
        bar = kTaskBar;
        m_activeKind = kPageTask;
    } else {
        return;
    }
    SetMenuBarId(bar);
    RecreateMenuBar();
}

bool CDlgCursorInfo::PreTranslateMessage(const plat::Message& msg) {
    if (m_activeKind == kPageTask && task.IsCreated() && task.PreTranslateMessage(msg)) {
        return true;
    }
    return CZelPropSheet::PreTranslateMessage(msg);
}

bool CDlgCursorInfo::GetChosenPoint(CTargetData& chosen) const {
    if (m_activeKind == kPageWaypoints) {
        if (const CTargetHistPoint* history = waypoints.ChosenHistory()) {
            chosen.SetFrom(*history, false);
            return true;
        }
        if (CWp* waypoint = waypoints.List().GetSelected()) {
            chosen.SetFrom(*waypoint, false);
            return true;
        }
        return false;
    }
    if (m_activeKind == kPageTask) {
        // The moved point becomes the target again only when it is the target already.
        const CTask* flown = FindGlobal<CTask>(L"Task");
        if (flown == nullptr) {
            return false;
        }
        CTaskLock lock;
        const CTaskPoint* point = flown->GetPoint(task.GetPointIndex());
        if (point == nullptr || point != context.currentTarget.source) {
            return false;
        }
        chosen.SetFrom(*point, false);
        return true;
    }
    return false;
}
