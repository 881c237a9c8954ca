/*
 * Lets the user rearrange and edit the user menu in a list control, which holds the working state
 * until OK. Button clicks and drag notifications are passed on to the list, while OnEdit runs the
 * action dialog for one row and writes the result into that row. OnOK has the list store itself,
 * and only if that succeeds marks the change and rebuilds the menu.
 */
#include "ui/settings/PageMenu.h"

#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/lists/MenuListCtrl.h"
#include "ui/menu/DlgAction.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageMenu;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, P::kListId, 0, nullptr, DlgRect(4, 4, 152, 114), 0},
    {ControlKind::Button, P::kEditId, 0, L"Edit...", DlgRect(4, 122, 48, 14), 0},
    {ControlKind::Button, P::kInsertId, 0, L"Insert", DlgRect(56, 122, 48, 14), 0},
    {ControlKind::Button, P::kDeleteId, 0, L"Delete", DlgRect(108, 122, 48, 14), 0},
    {ControlKind::Button, P::kUpId, 0, L"Up", DlgRect(4, 140, 74, 14), 0},
    {ControlKind::Button, P::kDownId, 0, L"Down", DlgRect(82, 140, 74, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Menu", 160, 158, kControls};

} // namespace

int CPageMenu::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageMenu::CPageMenu()
    : plat::PropertyPage(RegisterTemplate()), m_list(std::make_unique<CMenuListCtrl>()) {}

CPageMenu::~CPageMenu() {
    // The list's window goes with the page's; its object only after that.
    Destroy();
}

bool CPageMenu::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_list->Attach(kListId, *this);
    // An empty list has no row 0 to select.
    if (m_list->GetItemCount() > 0) {
        // The mark and the selected state are separate: OnEdit goes by the mark, while the state
        // highlights the row. Setting both lets Edit work on the first row before anything is
        // tapped.
        m_list->SetSelectionMark(0);
        m_list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Tells OnOK that the list is attached to its control; before that there is nothing to store.
    m_initialised = true;
    return true;
}

plat::LResult CPageMenu::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    // lParam is tested before it is read as a pointer. The message goes on to the base class in
    // either case, as the drag source is only noted here.
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
        if (notify->code == LVN_BEGINDRAG) {
            m_list->SetDragSource(notify->item);
        }
    }
    return plat::PropertyPage::OnMessage(msg, wParam, lParam);
}

bool CPageMenu::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kEditId:
            OnEdit();
            return true;
        case kInsertId:
            m_list->InsertNoAction();
            return true;
        case kDeleteId:
            m_list->DeleteSelected();
            return true;
        case kUpId:
            m_list->MoveUp();
            return true;
        case kDownId:
            m_list->MoveDown();
            return true;
        default:
            break;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CPageMenu::OnEdit() {
    const int row = m_list->GetSelectionMark();
    // Covers both no mark at all and a mark beyond the last row, such as row 4 in a list of 4.
    if (row < 0 || row >= m_list->GetItemCount()) {
        return;
    }
    CDlgAction dialog(this);
    dialog.SetData(CActionListCtrl::kKindMenuActions, static_cast<int>(m_list->GetItemData(row)),
                   0);
    if (dialog.DoModal() != plat::IDOK) {
        return;
    }
    std::wstring text;
    int action = 0;
    int key = 0;
    dialog.GetData(text, action, key);
    // No choice made (-1) is no action.
    const int textId = action > 0 ? action : 0;
    // Text, action and icon are three separate parts of a row and must change together. The item
    // data is what the next edit reads back as its starting action.
    m_list->SetItemText(row, 0, std::move(text));
    m_list->SetItemData(row, static_cast<std::uintptr_t>(textId));
    m_list->SetItemImage(row, CMenuListCtrl::IconOf(textId));
}

void CPageMenu::OnOK() {
    if (!m_initialised) {
        return;
    }
    if (!m_list->Store()) {
        plat::ShowMessageBox(
            LoadStr(kMissingEntriesStringId, L"Settings and Exit actions must be on the menu!"),
            std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }
    MarkSettingsChanged(SettingsChange::kMenu);
    // Comes after Store, so that the menu is rebuilt from the new entries.
    Installed<SettingsApplyLinks>::Get().RebuildUserMenu();
}
