/*
 * Lists the stored routes and lets the pilot choose one or delete it. The list fills itself once
 * it is attached to its control, and OK keeps the selected route for the caller. A deletion goes
 * through the selection mark, which serves as the index into "RteContainer".
 */
#include "ui/task/DlgTaskCopy.h"

#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "navdata/routes/RteContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::ListView, CDlgTaskCopy::kListId, 0, nullptr, DlgRect(2, 2, 156, 163), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgTaskCopy::kTemplateId, 0, L"Stored tasks", 160, 167, kControls};

} // namespace

int CDlgTaskCopy::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgTaskCopy::CDlgTaskCopy(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"taskcopy") {
    SetMenuBarId(kMenuBar);
}

CDlgTaskCopy::~CDlgTaskCopy() {
    // The list goes first, while its dialog still stands; as a member it would otherwise outlast
    // the window destroyed below.
    m_list.Destroy();
    Destroy();
}

bool CDlgTaskCopy::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    m_list.SubclassDlgItem(kListId, *this, CZelListCtrl::kSingleSel); // fills itself
    return true;
}

bool CDlgTaskCopy::OnCommand(int id, unsigned code) {
    if (id == kDeleteCommand && code == plat::BN_CLICKED) {
        DeleteSelected();
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgTaskCopy::OnOK() {
    // Without a selected row the dialog still closes with OK, so the caller has to test for null.
    m_selected = m_list.GetSelectedRoute();
    EndDialog(plat::IDOK);
}

void CDlgTaskCopy::DeleteSelected() {
    if (m_list.GetSelectedRoute() != nullptr) {
        const int answer = plat::ShowMessageBox(LoadStr(45326, L"Are you sure?"), std::wstring(),
                                                plat::MB_YESNO | plat::MB_ICONQUESTION);
        // Looked up after the question is answered, so the mark is checked against the count of
        // that moment.
        CRteContainer* routes = FindGlobal<CRteContainer>(L"RteContainer");
        const int mark = m_list.GetSelectionMark();
        if (answer == plat::IDYES && routes != nullptr && mark >= 0 && mark < routes->GetCount()) {
            routes->RemoveAt(mark);
        }
    }
    // Also runs after No or without a selection.
    m_list.Fill(true);
}
