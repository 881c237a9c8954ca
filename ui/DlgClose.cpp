/*
 * Asks whether to close the program and collects what should be saved first. OnInitDialog enables
 * and ticks the two boxes from the caller's permission, the state of the containers and the stored
 * presets. The ticks are read back when WM_DESTROY arrives, whichever command ended the dialog,
 * and are kept in members that outlive the window. AskExit copies these members and the modal
 * result into one plain structure.
 */
#include "ui/DlgClose.h"

#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Do you really want to close Zelmar Roroze?",
     DlgRect(6, 6, 123, 20), 0},
    {ControlKind::Check, CDlgClose::kProfileId, 0, L"Save profile", DlgRect(6, 30, 123, 12), 0},
    {ControlKind::Check, CDlgClose::kWaypointsId, 0, L"Save waypoints and tasks",
     DlgRect(6, 44, 123, 12), 0},
    {ControlKind::Button, plat::IDYES, 0, L"Yes", DlgRect(6, 66, 58, 16), 0},
    {ControlKind::Button, plat::IDNO, 0, L"No", DlgRect(71, 66, 58, 16), 0},
};

constexpr plat::DialogTemplate kTemplate{CDlgClose::kTemplateId, 0, L"Exit", 135, 90, kControls};

constexpr std::wstring_view kSection = L"SaveOptions";
constexpr std::wstring_view kProfileKey = L"Profile";
constexpr std::wstring_view kWaypointsKey = L"WpRte";

CZelConfig* Registry() {
    return FindGlobal<CZelConfig>(L"RegConfig");
}

// Without a registry store, or without a stored value, the answer is true. A stored 0 gives false
// and any other number gives true.
bool StoredChoice(std::wstring_view key) {
    CZelConfig* registry = Registry();
    return registry == nullptr || registry->GetInt(kSection, key, 1) != 0;
}

void StoreChoice(std::wstring_view key, bool value) {
    if (CZelConfig* registry = Registry()) {
        // Only a preset for the next time: a registry that cannot be written costs nothing more.
        (void)registry->WriteInt(kSection, key, value ? 1 : 0);
    }
}

// A container that is not registered counts as unchanged.
bool WaypointsChanged() {
    const auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    const auto* routes = FindGlobal<CRteContainer>(L"RteContainer");
    return (waypoints != nullptr && waypoints->IsModified()) ||
           (routes != nullptr && routes->IsModified());
}

} // namespace

int CDlgClose::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgClose::CDlgClose(plat::Window* parent, bool mayProfile)
    : CTimeoutDialog(RegisterTemplate(), parent, L"close"), m_mayProfile(mayProfile) {
    SetMenuBarId(-1);
    SetTimeout(0);
    SetFullScreen(false);
}

// Destroy runs while the object is still a CDlgClose, so a WM_DESTROY sent from here reaches this
// class's OnMessage. In the base destructor the override would no longer be called.
CDlgClose::~CDlgClose() {
    Destroy();
}

bool CDlgClose::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    EnableItem(kProfileId, m_mayProfile);
    // A disabled box is shown unticked whatever the preset says: with mayProfile false and a
    // stored 1, the result is 0.
    SetCheck(kProfileId, m_mayProfile && StoredChoice(kProfileKey) ? 1 : 0);
    // Sampled once and kept, so that ReadChoices judges the box by the same state that enabled or
    // disabled it.
    m_waypointsChanged = WaypointsChanged();
    EnableItem(kWaypointsId, m_waypointsChanged);
    SetCheck(kWaypointsId, m_waypointsChanged && StoredChoice(kWaypointsKey) ? 1 : 0);
    return true;
}

void CDlgClose::ReadChoices() {
    const bool profile = GetCheck(kProfileId) == 1;
    // The disabled profile box is unticked, yet the result must be true in that case, so the tick
    // is used only when the caller allowed the choice. The waypoint box needs no such case: when
    // nothing has changed it is unticked and the answer is false.
    m_saveProfile = m_mayProfile ? profile : true;
    m_saveWaypoints = GetCheck(kWaypointsId) == 1;
    // A box the user could not change says nothing about the next time.
    if (m_mayProfile) {
        StoreChoice(kProfileKey, profile);
    }
    if (m_waypointsChanged) {
        StoreChoice(kWaypointsKey, m_saveWaypoints);
    }
}

// Yes and No end the dialog with their own ids. Other commands, Escape's IDCANCEL among them, go
// on to the base class.
bool CDlgClose::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED && (id == plat::IDYES || id == plat::IDNO)) {
        EndDialog(id);
        return true;
    }
    if (id == plat::IDOK) {
        return true; // Enter with no button focused: only Yes and No answer the question
    }
    return CTimeoutDialog::OnCommand(id, code);
}

plat::LResult CDlgClose::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // Reading must come before the base class handles the message. Since this doesn't depend on
    // the result, the ticks are also stored as presets after No or Escape.
    if (msg == plat::WM_DESTROY) {
        ReadChoices(); // the controls are still there
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}

ExitChoice AskExit(plat::Window* parent, bool mayProfile) {
    CDlgClose dialog(parent, mayProfile);
    ExitChoice choice;
    choice.result = dialog.DoModal();
    // The getters have meaning only after DoModal; until the controls have been read, both members
    // hold their initial true.
    choice.saveProfile = dialog.GetSaveProfile();
    choice.saveWaypoints = dialog.GetSaveWaypoints();
    return choice;
}
