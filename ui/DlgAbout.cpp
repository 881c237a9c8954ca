/*
 * Builds the About box from a constant control table and adds the parts known only at run time.
 * ShowAbout makes the dialog on the stack and runs it modally; OnInitDialog then puts in the
 * version line and the picture once the controls exist.
 */
#include "ui/DlgAbout.h"

#include "core/text/ProgramVersion.h"
#include "ui/ProgramPicture.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, nullptr, DlgRect(2, 2, 146, 36), 0},
    {ControlKind::Icon, CDlgAbout::kPictureId, 0, nullptr, DlgRect(8, 11, 21, 20),
     plat::kCtlIconInfo},
    {ControlKind::Static, CDlgAbout::kVersionId, 0, L"", DlgRect(34, 17, 110, 10), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, nullptr, DlgRect(2, 40, 146, 26), 0},
    {ControlKind::Static, CDlgAbout::kRightsId, 0, L"Copyright (C) Tarvesk. All rights reserved.",
     DlgRect(8, 48, 136, 14), plat::kCtlCenter},
    {ControlKind::Group, plat::IDC_STATIC, 0, nullptr, DlgRect(2, 68, 146, 84), 0},
    {ControlKind::Static, CDlgAbout::kWarrantyId, 0, L"", DlgRect(8, 76, 136, 72),
     plat::kCtlCenter},
};

constexpr plat::DialogTemplate kTemplate{CDlgAbout::kTemplateId, 0, L"About", 150, 154, kControls};

} // namespace

int CDlgAbout::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate is called in the base-class argument, so the template is known before
// CTimeoutDialog receives its id.
CDlgAbout::CDlgAbout(plat::Window* parent) : CTimeoutDialog(RegisterTemplate(), parent, L"about") {
    SetTimeout(0);
}

CDlgAbout::~CDlgAbout() {
    Destroy();
}

bool CDlgAbout::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    SetItemText(kVersionId, ProgramVersionLine());
    ShowProgramPicture(*this, kPictureId);
    // A full-screen box keeps its place; a smaller one is centred on its parent.
    if (!IsFullScreen()) {
        CenterWindow(ParentWindow());
    }
    return true;
}

int ShowAbout(plat::Window* parent) {
    CDlgAbout dialog(parent);
    return dialog.DoModal();
}
