/*
 * Ties a list of navigation boxes, its buttons and three check boxes to the edited map profile.
 * OnInitDialog attaches the list to its control and sets the checks. From then on OnCommand
 * handles the clicks and OnMessage follows selection changes, and both keep the Action button in
 * step with the number of selected rows. OnEdit and OnAction open dialogs and use their result
 * only on OK. OnOK stores the list, then two of the checks, and marks the settings as changed.
 */
#include "ui/settings/PageNavboxes.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/symbols/NavBoxSym.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/lists/NbListCtrl.h"
#include "ui/menu/DlgAction.h"
#include "ui/settings/DlgNbProperties.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CPageNavboxes::kListId, 0, nullptr, DlgRect(4, 4, 152, 100), 0},
    {ControlKind::Check, CPageNavboxes::kContinueSelectionId, 0, L"Continue selection",
     DlgRect(4, 108, 92, 12), 0},
    {ControlKind::Button, CPageNavboxes::kSelectAllId, 0, L"Select all", DlgRect(98, 107, 58, 14),
     0},
    {ControlKind::Button, CPageNavboxes::kEditId, 0, L"Edit...", DlgRect(4, 124, 74, 14), 0},
    {ControlKind::Button, CPageNavboxes::kActionId, 0, L"Action...", DlgRect(82, 124, 74, 14), 0},
    {ControlKind::Check, CPageNavboxes::kAutoArrangeId, 0, L"Auto arrange", DlgRect(4, 142, 74, 12),
     0},
    {ControlKind::Check, CPageNavboxes::kShowNavboxesId, 0, L"Show navboxes",
     DlgRect(82, 142, 74, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CPageNavboxes::kTemplateId, 0, L"Navboxes", 160, 158, kControls};

} // namespace

int CPageNavboxes::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageNavboxes::CPageNavboxes()
    : plat::PropertyPage(RegisterTemplate()), m_list(std::make_unique<CNbListCtrl>()) {}

CPageNavboxes::~CPageNavboxes() {
    // The list's window goes with the page's; its object only after that.
    Destroy();
}

// The profile is looked up on each call and not kept in the page. Null means there is none to
// edit, so callers test the result.
CMapProfile* CPageNavboxes::Profile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

bool CPageNavboxes::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_list->Attach(kListId, *this);
    if (const CMapProfile* profile = Profile()) {
        SetCheck(kShowNavboxesId, profile->showNavBoxes ? 1 : 0);
        // A number above 0 shows as checked. OnOK writes back plain 1 or 0, so a stored 3 becomes
        // 1 and a negative value 0.
        SetCheck(kAutoArrangeId, profile->autoPlaceNavBoxes > 0 ? 1 : 0);
    }
    SetCheck(kContinueSelectionId, m_list->GetTapToggle() ? 1 : 0);
    UpdateActionButton();
    m_initialised = true;
    return true;
}

void CPageNavboxes::UpdateActionButton() {
    // IsCreated is tested first, so a list that is not created yet is not asked for its selection.
    EnableItem(kActionId, m_list->IsCreated() && m_list->GetSelectedCount() == 1);
}

plat::LResult CPageNavboxes::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    // lParam is read as a pointer below, so zero is ruled out first. The message goes on to the
    // base class whether or not it was used here.
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
        if (notify->code == LVN_ITEMCHANGED && (notify->changed & kListItemState) != 0) {
            UpdateActionButton();
        }
    }
    return plat::PropertyPage::OnMessage(msg, wParam, lParam);
}

bool CPageNavboxes::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kContinueSelectionId:
            m_list->SetTapToggle(GetCheck(kContinueSelectionId) == 1);
            return true;
        case kSelectAllId:
            m_list->SelectAll(true);
            UpdateActionButton();
            return true;
        case kEditId:
            OnEdit();
            return true;
        case kActionId:
            OnAction();
            return true;
        default:
            break;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CPageNavboxes::OnEdit() {
    if (m_list->GetSelectedCount() < 1) {
        return;
    }
    CDlgNbProperties dialog(this, *m_list);
    if (dialog.DoModal() == plat::IDOK) {
        dialog.ApplyToList();
    }
}

void CPageNavboxes::OnAction() {
    if (m_list->GetSelectedCount() != 1) {
        return;
    }
    // The one selected row (the selection mark may have stayed elsewhere after a tap-toggle).
    const int row = m_list->GetNextSelected(-1);
    if (row < 0) {
        return;
    }
    // The row's own box: rows skip the ids whose box the profile lacks.
    CNavBoxSym* box = m_list->GetRowNavBox(row);
    if (box == nullptr) {
        return;
    }
    CDlgAction dialog(this);
    dialog.SetData(CActionListCtrl::kKindMenuActions, box->GetMenuId(), 0);
    if (dialog.DoModal() != plat::IDOK) {
        return;
    }
    std::wstring text;
    int action = 0;
    int key = 0;
    dialog.GetData(text, action, key);
    // No choice made (-1) is no action.
    const int menuId = action > 0 ? action : 0;
    // The box and the visible row are changed separately, so both must be written for the list to
    // show the stored action.
    box->SetMenuId(menuId);
    m_list->SetItemText(row, kActionColumn, CNbListCtrl::ActionText(menuId));
}

void CPageNavboxes::OnOK() {
    // A page that was never initialised has check boxes that were never filled; storing them would
    // switch both profile values off.
    if (!m_initialised) {
        return;
    }
    m_list->Store();
    if (CMapProfile* profile = Profile()) {
        profile->showNavBoxes = GetCheck(kShowNavboxesId) == 1;
        profile->autoPlaceNavBoxes = GetCheck(kAutoArrangeId) == 1 ? 1 : 0;
    }
    MarkSettingsChanged(kChangeBit);
}
