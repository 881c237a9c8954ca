/*
 * Lets the pilot edit key and action pairs in a list that acts as the working copy: edits,
 * additions and deletions change only its rows until OnOK stores them. A row's parameter is its
 * key code, and 0 marks a device button, which decides whether it can be deleted and whether its
 * key is checked. EditRow serves both the edit button and OnAdd, which inserts a row first and
 * removes it again when EditRow returns false.
 */
#include "ui/settings/PageCommands.h"

#include "config/commands/CommandTables.h"
#include "config/settings/SettingsApplyLinks.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/lists/CmdListCtrl.h"
#include "ui/menu/DlgAction.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageCommands;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, P::kListId, 0, nullptr, DlgRect(4, 4, 152, 132), 0},
    {ControlKind::Button, P::kEditId, 0, L"Edit...", DlgRect(4, 140, 48, 14), 0},
    {ControlKind::Button, P::kAddId, 0, L"Add...", DlgRect(56, 140, 48, 14), 0},
    {ControlKind::Button, P::kDeleteId, 0, L"Delete", DlgRect(108, 140, 48, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Commands", 160, 158, kControls};

constexpr unsigned kKeyTextId = 45494;
constexpr unsigned kDuplicateKeyId = 45496;
constexpr unsigned kAreYouSureId = 45326;
constexpr int kKeyColumn = 0;
constexpr int kActionColumn = 1;

} // namespace

int CPageCommands::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// The list object is made here and not on first show, so List() can return a reference at any
// time.
CPageCommands::CPageCommands()
    : plat::PropertyPage(RegisterTemplate()), m_list(std::make_unique<CCmdListCtrl>()) {}

CPageCommands::~CPageCommands() {
    // The list's window goes with the page's; its object only after that.
    Destroy();
}

// The list must be attached before a row can be selected in it. m_initialised comes last and tells
// OnOK that there are rows to store.
bool CPageCommands::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_list->Attach(kListId, *this);
    SelectRow(0);
    UpdateDeleteButton();
    m_initialised = true;
    return true;
}

// Sets both the selection mark, which the buttons read, and the selected state, which the pilot
// sees. A row out of range is ignored, so an empty list needs no check by the caller.
void CPageCommands::SelectRow(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) {
        return;
    }
    m_list->SetSelectionMark(row);
    m_list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list->EnsureVisible(row);
}

// The tests run left to right, so GetRowParam is reached only for a row that exists. Before the
// list's window exists the mark counts as -1.
void CPageCommands::UpdateDeleteButton() {
    const int mark = m_list->IsCreated() ? m_list->GetSelectionMark() : -1;
    EnableItem(kDeleteId,
               mark >= 0 && mark < m_list->GetItemCount() && m_list->GetRowParam(mark) != 0);
}

// Only watches the list's notifications; the message goes on to the base in every case.
plat::LResult CPageCommands::OnMessage(std::uint32_t msg, plat::WParam wParam,
                                       plat::LParam lParam) {
    if (msg == plat::WM_NOTIFY && static_cast<int>(wParam) == kListId && lParam != 0) {
        const auto* notify = reinterpret_cast<const ListNotify*>(lParam);
        // A key moved the selection as well as a tap: both decide what "Delete" may do.
        if (notify->code == NM_CLICK ||
            (notify->code == LVN_ITEMCHANGED && (notify->changed & kListItemState) != 0)) {
            UpdateDeleteButton();
        }
    }
    return plat::PropertyPage::OnMessage(msg, wParam, lParam);
}

bool CPageCommands::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kEditId:
            EditRow(m_list->GetSelectionMark());
            // The edit may have changed the row's key code, on which the delete button depends.
            UpdateDeleteButton();
            return true;
        case kAddId:
            OnAdd();
            return true;
        case kDeleteId:
            OnDelete();
            return true;
        default:
            break;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// False means cancelled or a duplicate key. After a duplicate the row already holds the new
// values, and only OnAdd takes it away.
bool CPageCommands::EditRow(int row) {
    if (row < 0 || row >= m_list->GetItemCount()) {
        return false;
    }
    CDlgAction dialog(this);
    dialog.SetData(CActionListCtrl::kKindUserActions, m_list->GetRowAction(row),
                   m_list->GetRowParam(row));
    if (dialog.DoModal() != plat::IDOK) {
        return false;
    }
    std::wstring text;
    int action = 0;
    int key = 0;
    dialog.GetData(text, action, key);
    m_list->SetItemText(row, kActionColumn, std::move(text));
    // An action of 0 or less is stored as 0, so -1 becomes 0.
    m_list->SetRowAction(row, action > 0 ? action : 0);
    m_list->SetRowParam(row, key);
    // A device button ends here: its key text stays and it takes no part in the duplicate check.
    if (key == 0) {
        return true;
    }
    // Only the displayed name uses the normalised key. The row keeps the code as the dialog gave
    // it, and the comparison below uses that code.
    int shown = key;
    CCommandTables::NormalizeKey(shown);
    m_list->SetItemText(row, kKeyColumn,
                        StrPrintf(LoadStr(kKeyTextId, L"Key: %s"), CCommandTables::KeyName(shown)));
    // The row already has its new key, so it counts itself: 1 is normal, and 2 means another row
    // has the same key.
    int sameKey = 0;
    for (int other = 0; other < m_list->GetItemCount(); ++other) {
        if (m_list->GetRowParam(other) == key) {
            ++sameKey;
        }
    }
    if (sameKey >= 2) {
        plat::ShowMessageBox(LoadStr(kDuplicateKeyId, L"Duplicate key assignment!"), std::wstring(),
                             plat::MB_OK | plat::MB_ICONSTOP);
        return false;
    }
    return true;
}

// The row goes in before the dialog opens because EditRow works on an existing row. Its
// placeholder key is not 0, so it counts as an added key and not as a device button. EditRow
// neither inserts nor removes rows, so the index is still right for the deletion.
void CPageCommands::OnAdd() {
    const int row = m_list->InsertItem(m_list->GetItemCount(), std::wstring(),
                                       CommandTables().GenericKeyIcon(), 0);
    m_list->SetRowParam(row, kPlaceholderKey);
    if (EditRow(row)) {
        // Only the new row stays selected.
        m_list->SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        SelectRow(row);
    } else {
        m_list->DeleteItem(row);
    }
    UpdateDeleteButton();
}

// Tests the same condition as UpdateDeleteButton, so a device button stays even if this is called
// while the button is enabled.
void CPageCommands::OnDelete() {
    const int mark = m_list->GetSelectionMark();
    // The device's own buttons have no key code: they always stay listed.
    if (mark < 0 || mark >= m_list->GetItemCount() || m_list->GetRowParam(mark) == 0) {
        return;
    }
    if (plat::ShowMessageBox(LoadStr(kAreYouSureId, L"Are you sure?"), std::wstring(),
                             plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) {
        return;
    }
    m_list->DeleteItem(mark);
    // The mark may now stand on another row or on none.
    UpdateDeleteButton();
}

// The order matters: the rows are stored, the key table is built from them, and the command bar is
// updated from that table. A page that was never shown has no rows to store and adds no change
// bit.
void CPageCommands::OnOK() {
    if (!m_initialised) {
        return;
    }
    m_list->Store();
    CommandTables().BuildCommandTable();
    MarkSettingsChanged(SettingsChange::kCommands);
    // The bar's buttons show the tool-button rows of the key table just rebuilt.
    Installed<SettingsApplyLinks>::Get().UpdateCommandBar();
}
