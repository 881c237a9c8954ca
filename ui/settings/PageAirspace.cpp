/*
 * Shows the drawing values of one airspace type at a time and writes them straight into the edited
 * map profile. OnInitDialog fills the combos and loads type 0; picking another type runs StoreType
 * for the type shown so far, then LoadType for the new one. m_shownType says which profile entry
 * the controls belong to, so it may change only between those two calls. m_loaded stays false
 * while there is no profile, and then nothing is checked or stored. The width is the one field
 * that can refuse, and it can stop a type switch, leaving the page or OK.
 */
#include "ui/settings/PageAirspace.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/gui/ControlHelpers.h"
#include "core/gui/UnitsGui.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/colours/ColourPicker.h"
#include "ui/settings/FillStyles.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// The width edit runs from x 50 to 80 and the spin starts at 80, so the arrows sit directly
// against the field.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Type", DlgRect(2, 0, 156, 94), 0},
    {ControlKind::ComboDropList, CPageAirspace::kTypeId, 0, nullptr, DlgRect(8, 11, 144, 120), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Zoom", DlgRect(8, 30, 40, 9), 0},
    {ControlKind::ComboDropList, CPageAirspace::kZoomId, 0, nullptr, DlgRect(50, 28, 102, 80), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Fill", DlgRect(8, 46, 40, 9), 0},
    {ControlKind::ComboDropList, CPageAirspace::kFillId, 0, nullptr, DlgRect(50, 44, 102, 50), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Color", DlgRect(8, 62, 40, 9), 0},
    {ControlKind::Button, CPageAirspace::kColourId, 0, nullptr, DlgRect(50, 60, 44, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Width", DlgRect(8, 78, 40, 9), 0},
    {ControlKind::Edit, CPageAirspace::kWidthId, 0, nullptr, DlgRect(50, 76, 30, 13), 0},
    {ControlKind::Spin, CPageAirspace::kWidthSpinId, 0, nullptr, DlgRect(80, 76, 10, 13), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Labels zoom", DlgRect(4, 102, 50, 9), 0},
    {ControlKind::ComboDropList, CPageAirspace::kLabelsZoomId, 0, nullptr,
     DlgRect(56, 100, 100, 80), 0},
    {ControlKind::Check, CPageAirspace::kHideInactiveId, 0, L"Hide inactive zones",
     DlgRect(4, 118, 150, 12), 0},
    {ControlKind::Check, CPageAirspace::kShowAirspaceId, 0, L"Show airspace",
     DlgRect(4, 133, 150, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CPageAirspace::kTemplateId, 0, L"Airspace", 160, 153, kControls};

// Row id = the type's index into the profile's airspace settings.
constexpr ComboTableRow kTypeTable[] = {
    {0, 45050, L"Class A", 0.0},
    {1, 45051, L"Class B", 0.0},
    {2, 45052, L"Class C", 0.0},
    {3, 45053, L"Class D", 0.0},
    {4, 45054, L"Class E", 0.0},
    {5, 45055, L"Class F", 0.0},
    {6, 45080, L"Control zone", 0.0},
    {7, 45056, L"Restricted zone", 0.0},
    {8, 45057, L"Prohibited zone", 0.0},
    {9, 45058, L"Dangerous zone", 0.0},
    {10, 45059, L"Glider sector", 0.0},
    {11, 45060, L"Airway", 0.0},
    {12, 45061, L"Transponder mandatory zone", 0.0},
    {13, 45062, L"Military zone", 0.0},
    {14, 45063, L"Other", 0.0},
    kComboTableEnd,
};
// Types are checked against kTypeCount and then index airspaceSettings, so both counts must stay
// equal.
static_assert(CPageAirspace::kTypeCount == CMapProfile::kAirspaceStyleCount);

// Looked up anew at every use instead of being kept in a member; null when no profile is being
// edited, which callers must check.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

} // namespace

int CPageAirspace::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate runs while the base's argument is evaluated, so the template is known before
// the base gets its id.
CPageAirspace::CPageAirspace() : plat::PropertyPage(RegisterTemplate()) {}

// The window goes here, while m_colour, which is attached to one of its buttons, still exists;
// members are destroyed only after this body.
CPageAirspace::~CPageAirspace() {
    Destroy();
}

// Builds the controls' contents in dependency order: the colour button and the filled combos must
// exist before LoadType uses them. Without a profile it returns early with m_loaded false.
bool CPageAirspace::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_colour = std::make_unique<CColourPicker>();
    m_colour->SubclassDlgItem(kColourId, *this);
    if (auto* spin = GetItem<QSpinBox>(kWidthSpinId)) {
        spin->setRange(kWidthMin, kWidthMax);
        // Only the arrows: the width edit beside it is the field the pilot types into.
        if (QLineEdit* field = GetSpinBuddy(spin)) {
            field->hide();
        }
    }

    // The fills need a variable to report into, but its value is not used here: SetCurSel and
    // LoadType choose the rows.
    int index = -1;
    ComboFillTable(kTypeTable, GetCombo(kTypeId), nullptr, index, true);
    GetCombo(kTypeId).SetCurSel(0);
    ComboFillTable(kFillStyleTable, GetCombo(kFillId), nullptr, index, true);
    ComboFillZoomLimits(GetCombo(kZoomId), 0.0, index, true);
    m_shownType = 0;

    CMapProfile* profile = EditedProfile();
    if (profile == nullptr) {
        GetCombo(kZoomId).SetCurSel(-1);
        SetItemText(kWidthId, L""); // the spin's range wrote its position there
        return true;
    }
    ComboFillZoomLimits(GetCombo(kLabelsZoomId), profile->airspaceLabelZoom, index, false);
    SetCheck(kShowAirspaceId, profile->showAirspace ? 1 : 0);
    SetCheck(kHideInactiveId, profile->hideOffAirspace ? 1 : 0);
    // From here on the controls hold profile values, so StoreType may write them back and
    // OnKillActive checks the width.
    m_loaded = true;
    LoadType(m_shownType);
    return true;
}

// Copies one profile entry into the controls. A missing profile or a type outside 0 to 14 leaves
// them as they are.
void CPageAirspace::LoadType(int type) {
    CMapProfile* profile = EditedProfile();
    if (profile == nullptr || type < 0 || type >= kTypeCount) {
        return;
    }
    const ZoomFillStyleSetting& entry = profile->airspaceSettings[static_cast<std::size_t>(type)];
    // A stored zoom that matches no limit shows the nearest one. StoreType later writes the limit
    // read from the combo, not the old value.
    GetCombo(kZoomId).SetCurSel(FindNearestZoomLimit(entry.zoom));
    // A style the table does not know (a damaged profile) shows no selection and is kept.
    if (!GetCombo(kFillId).SetCurSel(entry.fillStyle)) {
        GetCombo(kFillId).SetCurSel(-1);
    }
    m_colour->SetColour(entry.fill.GetBrushColor());
    // A stored width may lie outside the spin's range. With 14, the spin stops at 10 while the
    // field is then set to 14; the next StoreType clamps that and writes 10.
    const int width = entry.fill.Pen().GetLogPen().widthX;
    // The spin first: its position is echoed into the field, which then shows the stored value.
    if (auto* spin = GetItem<QSpinBox>(kWidthSpinId)) {
        spin->setValue(width);
    }
    SetItemInt(kWidthId, width);
}

// Reads the typed width and limits it to 1 to 10: 0 gives 1 and 25 gives 10. The field's text is
// not changed here, and a text that does not read gets the focus.
bool CPageAirspace::ReadWidth(int& width) {
    if (!GetItemInt(kWidthId, width)) {
        GotoDlgCtrl(kWidthId);
        return false;
    }
    width = std::clamp(width, kWidthMin, kWidthMax);
    return true;
}

void CPageAirspace::ClampWidthEdit() {
    int typed = 0;
    // A text that is no number stays as typed: leaving the page then refuses it.
    if (!GetItemInt(kWidthId, typed)) {
        return;
    }
    SpinEditKillFocus(GetItem<QLineEdit>(kWidthId), GetItem<QSpinBox>(kWidthSpinId));
}

// Returns true also when there is nothing to store, so that callers carry on; false means only an
// unreadable width. The width is read before the first write, so a refusal leaves the entry
// untouched.
bool CPageAirspace::StoreType(int type) {
    CMapProfile* profile = EditedProfile();
    if (!m_loaded || profile == nullptr || type < 0 || type >= kTypeCount) {
        return true;
    }
    int width = 0;
    if (!ReadWidth(width)) {
        return false;
    }
    ZoomFillStyleSetting& entry = profile->airspaceSettings[static_cast<std::size_t>(type)];
    entry.zoom = GetComboZoomLimit(GetCombo(kZoomId));
    // The combo position is used as the style itself, which works because kFillStyleTable lists 0,
    // 1, 2 in that order. With no selection the stored style stays.
    if (const int style = GetCombo(kFillId).GetCurSel(); style >= 0) {
        entry.fillStyle = style;
    }
    entry.fill.SetColor(m_colour->GetColour());
    entry.fill.Pen().SetWidth(width);
    return true;
}

bool CPageAirspace::OnCommand(int id, unsigned code) {
    if (id == kTypeId && code == plat::CBN_SELCHANGE) {
        plat::ComboBox combo = GetCombo(kTypeId);
        const int selected = combo.GetCurSel();
        // The type comes from the row's item data; -1 stands for no selection and is ignored
        // below, as is picking the shown type again.
        const int type = selected >= 0 ? static_cast<int>(combo.GetItemData(selected)) : -1;
        if (type < 0 || type >= kTypeCount || type == m_shownType) {
            return true;
        }
        if (!StoreType(m_shownType)) {
            // The shown type keeps its controls until its width reads.
            combo.SetCurSel(m_shownType);
            return true;
        }
        // Changed only after the old type was stored, or its values would land in the new type's
        // entry.
        m_shownType = type;
        LoadType(type);
        return true;
    }
    // Copies the spin's value into the visible width edit, since the spin's own field is hidden.
    if (id == kWidthSpinId && code == plat::EN_CHANGE) {
        if (const auto* spin = GetItem<QSpinBox>(kWidthSpinId)) {
            SetItemInt(kWidthId, spin->value());
        }
        return true;
    }
    if (id == kWidthId && code == plat::EN_KILLFOCUS) {
        ClampWidthEdit();
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Returning false keeps the page active. The check is skipped without loaded values, because the
// width field is then empty and would refuse every time.
bool CPageAirspace::OnKillActive() {
    if (m_loaded) {
        int width = 0;
        if (!ReadWidth(width)) {
            return false;
        }
        ClampWidthEdit();
    }
    return plat::PropertyPage::OnKillActive();
}

// The shown type is stored first, so an unreadable width returns before the common values and the
// change bit are touched. The other types were already stored when the pilot switched away from
// them.
void CPageAirspace::OnOK() {
    CMapProfile* profile = EditedProfile();
    if (m_loaded && profile != nullptr) {
        if (!StoreType(m_shownType)) {
            return; // refused on leaving already; nothing of the page is stored
        }
        profile->useFileColor = false;
        profile->airspaceLabelZoom = GetComboZoomLimit(GetCombo(kLabelsZoomId));
        profile->showAirspace = GetCheck(kShowAirspaceId) == 1;
        profile->hideOffAirspace = GetCheck(kHideInactiveId) == 1;
    }
    MarkSettingsChanged(SettingsChange::kAirspace);
}
