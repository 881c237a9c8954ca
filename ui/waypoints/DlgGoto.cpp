/*
 * Lets the pilot choose a point from a waypoint list or from three buttons with recent targets.
 * Both ways end in OnOK, and m_chosenHistory tells GetSelectedPoint afterwards which of them
 * counts. The menu bar id given to the constructor also sets the mode: with kPick the dialog is a
 * plain point picker with its own title, otherwise the list is coloured by reachability. New data
 * messages recolour the history buttons, and a long press or the details command opens the
 * waypoint editor, after which list and buttons are rebuilt.
 */
#include "ui/waypoints/DlgGoto.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "navdata/target/TargetContainer.h"
#include "navdata/target/TargetData.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/services/ShellTitle.h"
#include "ui/base/HoverButton.h"
#include "ui/base/ZelListCtrl.h"
#include "ui/waypoints/DlgWpEdit.h"

#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CDlgGoto::kListId, 0, nullptr, DlgRect(2, 2, 156, 144), 0},
    {ControlKind::Button, CDlgGoto::kHistoryIds[0], 0, nullptr, DlgRect(2, 146, 52, 18), 0},
    {ControlKind::Button, CDlgGoto::kHistoryIds[1], 0, nullptr, DlgRect(54, 146, 52, 18), 0},
    {ControlKind::Button, CDlgGoto::kHistoryIds[2], 0, nullptr, DlgRect(106, 146, 52, 18), 0},
};

constexpr plat::DialogTemplate kTemplate{CDlgGoto::kTemplateId, 0, L"Go to", 160, 167, kControls};

} // namespace

int CDlgGoto::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate runs while the base class's arguments are evaluated, so the template is known
// before the base class receives its id.
CDlgGoto::CDlgGoto(plat::Window* parent, int menuBarId)
    : CTimeoutDialog(RegisterTemplate(), parent, L"goto") {
    SetTimeout(0);
    SetMenuBarId(menuBarId);
}

CDlgGoto::~CDlgGoto() {
    Destroy();
}

// Takes effect when the details are opened next. Unless both coordinates are known, OpenDetails
// uses the plane's position instead, and the name given here is dropped too.
void CDlgGoto::SetDetailsReference(double lat, double lon, std::wstring name) {
    m_refLat = lat;
    m_refLon = lon;
    m_refName = std::move(name);
}

// The result can point into this dialog, so it must not be used after the dialog is gone. A chosen
// history entry wins over whatever the list has selected.
CTargetPoint* CDlgGoto::GetSelectedPoint() const {
    if (m_chosenHistory) {
        return &m_chosen;
    }
    return m_list.GetSelected();
}

CHoverButton* CDlgGoto::HistoryButton(int slot) const {
    return m_historyButtons.Button(*this, slot);
}

const CTargetHistPoint* CDlgGoto::HistoryEntry(int slot) const {
    return m_historyButtons.Entry(slot);
}

QWidget* CDlgGoto::CreateControl(const plat::DlgControl& row, QWidget* parent) {
    return CTargetHistoryButtons::MakeControl(row, parent);
}

bool CDlgGoto::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // The list widget exists only once the template's controls have been built, so this cannot
    // move to the constructor.
    m_list.SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel);

    if (GetMenuBarId() == kPick) {
        const std::wstring title = LoadStr(kSelectPointTitleId, L"Select Point");
        SetWindowText(title);
        plat::SetShellTitle(this, title);
    } else {
        m_list.SetColourByReachability(true);
    }

    // Sorting by name is the fallback, for a list that does not use the saved order or when there
    // are no settings.
    int key = CWpListCtrl::kSortNameNoCase;
    if (m_list.GetUseSavedSort()) {
        if (const CSettings* settings = GetAppSettings()) {
            key = settings->dlgGoto.sort;
        }
    }
    m_list.Sort(key, true);
    m_list.Invalidate();

    // Read before any button is painted: ColourHistoryButtons later needs the original colour as
    // its default, and a painted button would give a reachability colour instead.
    if (const CHoverButton* first = HistoryButton(0)) {
        first->GetColor(CHoverButton::kBackgroundHovered, m_defaultColor);
    }
    const QFont font = CZelListCtrl::ListItemFont().QtFont();
    for (std::size_t slot = 0; slot < kHistoryIds.size(); ++slot) {
        if (CHoverButton* button = HistoryButton(static_cast<int>(slot))) {
            button->setFont(font);
        }
    }
    SetupHistoryButtons();

    GotoDlgCtrl(kListId);
    // False keeps the focus on the list, where the line above has put it.
    return false;
}

void CDlgGoto::SetupHistoryButtons() {
    m_historyButtons.Fill(*this, /*fit=*/false);
}

void CDlgGoto::ColourHistoryButtons() {
    // Until plane data has arrived there is nothing to judge reach by, and the buttons keep their
    // colours.
    if (!m_list.HasPlaneData()) {
        return;
    }
    const TargetFix fix = TargetFixOf(m_list.PlaneData());
    for (int slot = 0; slot < static_cast<int>(kHistoryIds.size()); ++slot) {
        Color color = m_defaultColor;
        // A slot for which no colour is found is left as it is, not reset to the default.
        if (m_historyButtons.ReachColour(slot, fix, /*orLevel=*/true, m_defaultColor, color)) {
            m_historyButtons.Paint(*this, slot, color);
        }
    }
}

// An empty slot does nothing. Otherwise the entry is copied and the flag set before OK is posted,
// because OnOK would demand a list selection without the flag. Posting lets the button finish its
// click before the dialog ends.
void CDlgGoto::ChooseHistory(int slot) {
    const CTargetHistPoint* entry = m_historyButtons.Entry(slot);
    if (entry == nullptr) {
        return;
    }
    m_chosen.CopyFrom(*entry);
    m_chosenHistory = true;
    Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
}

void CDlgGoto::OpenDetails() {
    // Brings the taken selection up to date with the row now marked, so that the details show that
    // waypoint and not an earlier one.
    m_list.UpdateSelected();
    CWp* waypoint = m_list.GetSelected();
    if (waypoint == nullptr) {
        return;
    }
    double lat = m_refLat;
    double lon = m_refLon;
    std::wstring name = m_refName;
    // One unknown coordinate is enough to replace the whole reference, name included, so that the
    // name always fits the position it stands for.
    if (!IsKnown(lat) || !IsKnown(lon)) {
        const CPlaneData& plane = m_list.PlaneData();
        lat = plane.latitude;
        lon = plane.longitude;
        name = LoadStr(kCurrentPositionId, L"cur. pos.");
    }
    {
        CDlgWpEdit edit(this, 0, waypoint, lat, lon, std::move(name));
        edit.DoModal();
    }
    // The waypoint may have been changed or deleted: nothing of the list's rows, its taken
    // selection or the history's places may be trusted any more.
    m_list.Fill(true);
    m_list.UpdateSelected();
    // Filled first and coloured second, since the colours must belong to the entries now in the
    // slots.
    SetupHistoryButtons();
    ColourHistoryButtons();
    m_list.Invalidate();
    GotoDlgCtrl(kListId);
}

void CDlgGoto::OnOK() {
    // A history choice needs no waypoint, so it can end the dialog even when the list is empty.
    if (!m_chosenHistory) {
        m_list.UpdateSelected();
        if (m_list.GetSelected() == nullptr) {
            return; // no waypoint to choose (an empty list): the pilot may still cancel
        }
    }
    CTimeoutDialog::OnOK();
}

bool CDlgGoto::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        // SlotOf gives a negative number for an id that is no history button. The details command
        // sent by a long press also arrives here, as its posted code of 0 equals BN_CLICKED.
        const int slot = CTargetHistoryButtons::SlotOf(id);
        if (slot >= 0) {
            ChooseHistory(slot);
            return true;
        }
        if (id == kDetailsCommand) {
            OpenDetails();
            return true;
        }
    }
    return CTimeoutDialog::OnCommand(id, code);
}

plat::LResult CDlgGoto::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == kMsgNewData) {
        ColourHistoryButtons();
        return 0;
    }
    // The pointer is read as a ListNotify only for the list's own notifications, and only when
    // there is one; other controls may send a different structure.
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
        if (notify->code == kListTapAndHold) {
            // Posted, so that the details do not open inside the list's own press handling;
            // the hold is taken, so its release is no click.
            Post(plat::WM_COMMAND, plat::MakeWParam(kDetailsCommand, 0), 0);
            return 1;
        }
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}
