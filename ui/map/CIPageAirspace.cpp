/*
 * Builds the dialog page that lists the airspaces at the tapped point and marks the selected one
 * as switched off for today or always. OnInitDialog attaches the list before anything fills it,
 * lays out the controls and loads the rows from the context. The buttons only mark; OnOK has the
 * list apply the marks and flags the airspace settings as changed. A reader registration lasts
 * until the window is destroyed.
 */
#include "ui/map/CIPageAirspace.h"

#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "live/readers/ReaderThread.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/map/CursorInfoContext.h"

#include <algorithm>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr int kGroupId = 1178;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CCIPageAirspace::kListId, 0, nullptr, DlgRect(2, 2, 156, 114), 0},
    {ControlKind::Group, kGroupId, 0, L"Deactivate zone for", DlgRect(2, 118, 156, 32), 0},
    {ControlKind::Button, CCIPageAirspace::kTodayId, 0, L"Today", DlgRect(8, 130, 70, 16), 0},
    {ControlKind::Button, CCIPageAirspace::kAlwaysId, 0, L"Always", DlgRect(82, 130, 70, 16), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CCIPageAirspace::kTemplateId, 0, L"  Airspace  ", 160, 152, kControls};

CReaderThread* Reader() {
    return FindGlobal<CReaderThread>(L"ReaderThread");
}

} // namespace

int CCIPageAirspace::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate runs as the base's argument, before any member exists; it can because it is
// static and touches none.
CCIPageAirspace::CCIPageAirspace(const CursorInfoContext& context)
    : plat::PropertyPage(RegisterTemplate()), m_context(context) {}

// Destroying the window here lets WM_DESTROY still reach this class's OnMessage, which takes the
// handle off the reader; from the base destructor the override would no longer be called.
CCIPageAirspace::~CCIPageAirspace() {
    Destroy();
}

bool CCIPageAirspace::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel);
    Layout();
    // Without a map window there is no tapped point: the list stays empty.
    if (m_context.hasMap) {
        m_list.Fill(m_context.cursor, &m_context.plane);
    }
    return true;
}

void CCIPageAirspace::Layout() {
    // The page fills the sheet's tab area: the group with its buttons keeps its height along
    // the bottom, the list takes the rest.
    const ScreenRect client = GetClientRect();
    const ScreenRect group = GetItemRect(kGroupId);
    const ScreenRect today = GetItemRect(kTodayId);
    const ScreenRect always = GetItemRect(kAlwaysId);
    if (client.Width() <= 0 || client.Height() <= 0 || group.Height() <= 0) {
        return;
    }
    const int margin = plat::DialogUnitsToPixelsX(2);
    const int width = client.Width() - 2 * margin;
    const int top = std::max(margin, client.Height() - margin - group.Height());
    // The buttons shift by as much as the group, so they keep their place in it: a group going
    // from 236 to 232 gives -4, a repeated call at the same size 0.
    const int dy = top - group.top;
    MoveItem(kGroupId, ScreenRect{margin, top, margin + width, top + group.Height()});
    const int inner = plat::DialogUnitsToPixelsX(6);
    // Two equal buttons and three gaps share the width: 312 with gaps of 12 gives 138 each.
    const int half = (width - 3 * inner) / 2;
    MoveItem(kTodayId,
             ScreenRect{margin + inner, today.top + dy, margin + inner + half, today.bottom + dy});
    MoveItem(kAlwaysId, ScreenRect{margin + 2 * inner + half, always.top + dy,
                                   margin + 2 * inner + 2 * half, always.bottom + dy});
    MoveItem(kListId, ScreenRect{margin, margin, margin + width, std::max(margin, top - margin)});
}

// OnInitDialog does not call this, and before the window exists it does nothing, so the caller
// must wait until the page is created.
void CCIPageAirspace::RegisterNotify() {
    if (!IsCreated()) {
        return;
    }
    if (CReaderThread* reader = Reader()) {
        reader->AddNotifyWnd(Handle());
        m_registered = true;
    }
}

bool CCIPageAirspace::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED && (id == kTodayId || id == kAlwaysId)) {
        m_list.SetSelectedDeactivation(id == kTodayId ? CAsListCtrl::kDeactivateToday
                                                      : CAsListCtrl::kDeactivateAlways);
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CCIPageAirspace::OnOK() {
    m_list.ApplyDeactivations();
    MarkSettingsChanged(SettingsChange::kAirspace);
}

plat::LResult CCIPageAirspace::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                         plat::LParam lParam) {
    // Done before the base handles the message, while the handle is still valid.
    if (msg == plat::WM_DESTROY && m_registered) {
        if (CReaderThread* reader = Reader()) {
            reader->RemoveNotifyWnd(Handle());
        }
        m_registered = false;
    }
    const plat::LResult result = plat::PropertyPage::OnMessage(msg, wParam, lParam);
    if (msg == plat::WM_SIZE) {
        Layout();
    }
    return result;
}
