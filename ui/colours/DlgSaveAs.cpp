/*
 * Asks for a name to save under and checks it before the dialog may close. OnInitDialog clears the
 * index and item data of the last run and lets the virtual FillNameList offer names; OnOK reads
 * the text, looks it up among those names and asks before one is reused. The results count only
 * after the dialog ended with OK, since a refused attempt changes them too. The scheme variant
 * offers the names of a scheme list.
 */
#include "ui/colours/DlgSaveAs.h"

#include "config/style/ColorSchemeList.h"
#include "core/text/LoadStr.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Name:", DlgRect(6, 6, 140, 10), 0},
    {ControlKind::ComboDropDown, CDlgSaveAs::kNameComboId, 0, nullptr, DlgRect(6, 18, 140, 60),
     plat::kCtlSorted},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgSaveAs::kTemplateId, 0, L"Save as", 152, 40, kControls};

} // namespace

int CDlgSaveAs::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgSaveAs::CDlgSaveAs(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"saveas") {
    SetTimeout(0);
}

CDlgSaveAs::~CDlgSaveAs() {
    Destroy();
}

void CDlgSaveAs::GetResult(std::wstring& name, int& comboIndex, std::intptr_t& itemData) const {
    name = m_name;
    comboIndex = m_comboIndex;
    itemData = m_itemData;
}

bool CDlgSaveAs::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_comboIndex = -1;
    m_itemData = -1;
    plat::ComboBox combo = GetCombo(kNameComboId);
    combo.ResetContent();
    FillNameList(combo);
    // Empty on the first run; a later run of the same object offers the last entered name again.
    if (!m_name.empty()) {
        combo.SetWindowText(m_name);
    }
    GotoDlgCtrl(kNameComboId);
    return false;
}

void CDlgSaveAs::FillNameList(plat::ComboBox& /*combo*/) {}

void CDlgSaveAs::OnOK() {
    const plat::ComboBox combo = GetCombo(kNameComboId);
    m_name = combo.GetWindowText();
    if (m_name.find_first_not_of(L" \t") == std::wstring::npos) {
        GotoDlgCtrl(kNameComboId); // nothing to save under
        return;
    }
    m_comboIndex = combo.FindStringExact(-1, m_name);
    m_itemData = m_comboIndex >= 0 ? combo.GetItemData(m_comboIndex) : -1;
    if (m_comboIndex >= 0) {
        const int answer =
            plat::ShowMessageBox(LoadStr(kOverwriteQuestionId, L"Name already exists. Overwrite?"),
                                 std::wstring(), plat::MB_YESNO | plat::MB_ICONQUESTION);
        if (answer != plat::IDYES) {
            GotoDlgCtrl(kNameComboId);
            return; // the name stays entered
        }
    }
    EndDialog(plat::IDOK);
}

// Only a reference is kept, so the schemes must outlive the dialog.
CDlgSchemeSaveAs::CDlgSchemeSaveAs(plat::Window* parent, const CColorSchemeList& schemes)
    : CDlgSaveAs(parent), m_schemes(schemes) {}

void CDlgSchemeSaveAs::FillNameList(plat::ComboBox& combo) {
    // The combo is sorted, so its index is not the scheme's: "Sea", "Alps" put "Alps" in row 0
    // with item data 1.
    for (int i = 0; i < m_schemes.GetSize(); ++i) {
        if (const CColorScheme* scheme = m_schemes.GetAt(i)) {
            combo.AddString(scheme->GetName(), i);
        }
    }
}
