/*
 * Offers four ways to estimate the time en route, plus a check box for the altitude difference.
 * The choice lives in m_method, and the buttons merely display it: Choose sets the member and all
 * four checks together, both at the start and after a click. A method's number is its index in
 * kMethodIds and also the value kept in the settings as eteKind. The settings are read in
 * OnInitDialog and written only in OnOK.
 */
#include "ui/flight/DlgEte.h"

#include "config/settings/Settings.h"
#include "core/gui/ControlHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/base/HoverButton.h"

#include <QFont>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgEte;

// The index is what gets stored, so reordering these ids would change the meaning of settings
// already saved. The labels in kControls have to agree with it.
constexpr int kMethodIds[D::kMethodCount] = {D::kMcId, D::kVarioId, D::kAvgSpeedVarioId,
                                             D::kAvgSpeedMcId};

// Four wide buttons one above the other in the group, the check box under it: the longer
// names fit on one line in the large type.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"ETE calculation method", DlgRect(2, 2, 131, 118),
     0},
    {ControlKind::Check, D::kMcId, 0, L"Mc", DlgRect(7, 13, 121, 24), 0},
    {ControlKind::Check, D::kVarioId, 0, L"Vario", DlgRect(7, 39, 121, 24), 0},
    {ControlKind::Check, D::kAvgSpeedVarioId, 0, L"Avg.Sp. && Vario", DlgRect(7, 65, 121, 24), 0},
    {ControlKind::Check, D::kAvgSpeedMcId, 0, L"Avg.Speed && Mc", DlgRect(7, 91, 121, 24), 0},
    {ControlKind::Check, D::kAltitudeDifferenceId, 0, L"Use altitude difference",
     DlgRect(4, 126, 127, 14), 0},
};

// The buttons step by 24 + 2 = 26 (13, 39, 65, 91) and end at 115, inside the group that ends at
// 120. The check box ends at 126 + 14 = 140, which leaves 5 below it.
constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"ETE", 135, 145, kControls};

// The method of a button; -1 for another control.
int MethodOf(int id) {
    // The reverse of kMethodIds: 1220 gives 2, while the check box (1071) gives -1. CreateControl
    // and OnCommand use the -1 to tell the method buttons from the rest.
    for (int method = 0; method < D::kMethodCount; ++method) {
        if (kMethodIds[method] == id) {
            return method;
        }
    }
    return -1;
}

// The font twice as high (the width follows the face).
QFont DoubleFont(QFont font) {
    // A font sized in points reports -1 pixels, so the points are doubled only when there is no
    // pixel size.
    if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() * 2);
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * 2.0);
    }
    return font;
}

} // namespace

int CDlgEte::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgEte::CDlgEte(plat::Window* parent) : CTimeoutDialog(RegisterTemplate(), parent, L"ete") {
    SetFullScreen(false);
}

CDlgEte::~CDlgEte() {
    // Closes the window before the members and overrides of this class go away.
    Destroy();
}

CHoverButton* CDlgEte::MethodButton(int method) const {
    // Guards the array access below; the dialog's own loops stay in range, but this method is
    // public.
    if (method < 0 || method >= kMethodCount) {
        return nullptr;
    }
    return dynamic_cast<CHoverButton*>(GetDlgItem(kMethodIds[method]));
}

QWidget* CDlgEte::CreateControl(const plat::DlgControl& row, QWidget* parent) {
    // Only the four method rows become hover buttons. The altitude check box gets null here and is
    // reached by its id through SetCheck and GetCheck.
    return MethodOf(row.id) >= 0 ? CHoverButton::MakeControl(row, parent) : nullptr;
}

bool CDlgEte::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    QFont font;
    // Read before the loop enlarges the buttons, so the size is doubled once and is the same for
    // all four.
    if (const CHoverButton* model = MethodButton(0)) {
        font = DoubleFont(model->font());
    }
    for (int method = 0; method < kMethodCount; ++method) {
        if (CHoverButton* button = MethodButton(method)) {
            button->setFont(font);
            SetDefaultButtonColours(*button);
        }
    }
    const CSettings* settings = GetAppSettings();
    // A stored method outside the four (a damaged profile) shows as the first.
    const int stored = settings != nullptr ? settings->flightProps.eteKind : 0;
    // A stored 2 is kept, while 7 or -1 becomes 0. Choose expects a valid method, as any other
    // number would leave every button unchecked.
    Choose(stored >= 0 && stored < kMethodCount ? stored : 0);
    SetCheck(kAltitudeDifferenceId, settings != nullptr && settings->flightProps.eteUseAlt ? 1 : 0);
    return true;
}

void CDlgEte::Choose(int method) {
    // Set even if no button exists, so GetChosenMethod and OnOK do not depend on the controls.
    m_method = method;
    for (int i = 0; i < kMethodCount; ++i) {
        if (CHoverButton* button = MethodButton(i)) {
            button->SetCheck(i == method);
        }
    }
}

bool CDlgEte::OnCommand(int id, unsigned code) {
    const int method = MethodOf(id);
    // Clicking the button that is already checked would switch it off and leave none checked;
    // choosing the same method again checks it once more.
    if (method >= 0 && code == plat::BN_CLICKED) {
        // The click has toggled the button itself; the choice puts every check right.
        Choose(method);
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgEte::OnOK() {
    // Without settings there is nowhere to store the choice, and the dialog just closes.
    if (CSettings* settings = GetAppSettings()) {
        settings->flightProps.eteKind = m_method;
        settings->flightProps.eteUseAlt = GetCheck(kAltitudeDifferenceId) == 1;
    }
    EndDialog(plat::IDOK);
}
