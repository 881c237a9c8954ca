/*
 * Lets the user pick installed language files from a list and deletes the checked ones after a
 * confirming question. The scan settings decide both where the list looks and which registry
 * profile is written; they come from the caller before the dialog opens, or are filled in while it
 * initialises. A confirmed deletion also ends the dialog.
 */
#include "ui/languages/DlgLanguages.h"

#include "config/store/ZelRegConfig.h"
#include "core/text/LoadStr.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/os/Registry.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CDlgLanguages::kListId, 0, nullptr, DlgRect(2, 2, 156, 142), 0},
    {ControlKind::Button, CDlgLanguages::kDeleteId, 0, L"Delete", DlgRect(103, 146, 55, 18), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgLanguages::kTemplateId, 0, L"Languages", 160, 167, kControls};

} // namespace

int CDlgLanguages::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgLanguages::CDlgLanguages(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"languages") {
    SetTimeout(0);
}

CDlgLanguages::~CDlgLanguages() {
    // Done here, while the list member still exists and calls still reach this class's overrides.
    Destroy();
}

plat::Registry& CDlgLanguages::Profile() {
    // Without a scan, or with one that names no registry, the current user's root is used.
    if (m_scan.has_value() && m_scan->registry != nullptr) {
        return *m_scan->registry;
    }
    return plat::Registry::Root(plat::RegRoot::CurrentUser);
}

bool CDlgLanguages::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // Seen once is enough: the start-up does not offer the dialog again.
    (void)Profile().SetDword(CZelRegConfig::SectionKey(lang::kLanguagesSection), lang::kPopupValue,
                             0);
    // A scan set by the caller before opening is kept.
    if (!m_scan.has_value()) {
        m_scan = lang::ProgramLanguageScan();
    }
    m_list.Attach(kListId, *this, *m_scan);
    return true;
}

bool CDlgLanguages::OnCommand(int id, unsigned code) {
    if (id == kDeleteId) {
        OnDelete();
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgLanguages::OnDelete() {
    // No is the default: a habitual Enter must not delete files.
    const int answer =
        plat::ShowMessageBox(LoadStr(kSureId, L"Are you sure?"), std::wstring(),
                             plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    // The message box handles messages while it waits, so this dialog's window may be gone when it
    // returns; the list is then left alone.
    if (answer != plat::IDYES || !IsCreated()) {
        return;
    }
    m_list.DeleteCheckedLanguages(Profile());
    EndDialog(plat::IDOK);
}
