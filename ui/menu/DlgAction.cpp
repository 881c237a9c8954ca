#include "ui/menu/DlgAction.h"

#include "config/commands/CommandTables.h"
#include "platform/gui/dialog/DialogTemplate.h"

namespace {

using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;
using D = CDlgAction;

// The list first, so that it has the focus when the dialog opens.
constexpr DlgControl kControls[] = {
    {ControlKind::ListView, D::kListId, 0, nullptr, DlgCell(0, 0, 4, 10), 0},
    {ControlKind::Static, D::kKeyLabelId, 0, L"Key", DlgCell(10, 0), 0},
    {ControlKind::Edit, D::kKeyEditId, 0, nullptr, DlgCell(10, 1), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Select action", 160, 167, kControls};

// Key codes up to this are no characters (the commands page's placeholder of a new key is 1).
constexpr int kLastNonCharacterKey = 10;
// Key codes are stored in 16 bits.
constexpr int kLargestKey = 0xFFFF;

} // namespace

int CDlgAction::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgAction::CDlgAction(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"action") {}

CDlgAction::~CDlgAction() {
    Destroy();
}

void CDlgAction::SetData(int listMode, int actionId, int keyCode) {
    m_listMode = listMode;
    m_actionId = actionId;
    m_keyCode = keyCode;
}

void CDlgAction::GetData(std::wstring& text, int& actionId, int& keyCode) const {
    text = m_text;
    actionId = m_actionId;
    keyCode = m_keyCode;
}

bool CDlgAction::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_list.SetKind(m_listMode);
    m_list.Attach(kListId, *this);
    if (const int row = m_list.FindAction(m_actionId); row >= 0) {
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetSelectionMark(row);
        m_list.EnsureVisible(row);
    }
    const bool withKey = m_keyCode != 0;
    ShowItem(kKeyLabelId, withKey);
    ShowItem(kKeyEditId, withKey);
    if (withKey && m_keyCode > kLastNonCharacterKey && m_keyCode <= kLargestKey) {
        SetItemText(kKeyEditId, std::wstring(1, static_cast<wchar_t>(m_keyCode)));
    }
    GotoDlgCtrl(kListId);
    return false;
}

void CDlgAction::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    const int row = m_list.GetNextSelected(-1);
    if (row < 0) {
        return;
    }
    if (m_keyCode != 0) {
        const std::wstring key = GetItemText(kKeyEditId);
        // A character that does not fit a stored key code is refused like an empty field.
        if (key.empty() || static_cast<std::uint32_t>(key.front()) > kLargestKey) {
            GotoDlgCtrl(kKeyEditId);
            return;
        }
        int code = static_cast<int>(key.front());
        CCommandTables::NormalizeKey(code);
        m_keyCode = code;
    }
    m_text = m_list.GetItemText(row, 0);
    m_actionId = m_list.GetRowAction(row);
    EndDialog(plat::IDOK);
}
