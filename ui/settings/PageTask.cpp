/*
 * Edits the three observation zones of the application settings through one set of controls, and
 * the task's colors, fill and visibility in the edited map profile. LoadZone fills the controls
 * from the zone of m_type, and StoreZone reads them back before another type is loaded or OK is
 * completed. A field that fails to read stops the switch or the OK, and the page stays on the zone
 * it shows. The zones and the profile come from different places, so either can be absent while
 * the other is still handled.
 */
#include "ui/settings/PageTask.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/gui/ControlHelpers.h"
#include "core/gui/UnitsGui.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "navdata/task/ObsZone.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/colours/ColourPicker.h"
#include "ui/settings/FillStyles.h"

#include <QWidget>
#include <cmath>
#include <cstdint>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageTask;

// Two columns of a label and its field.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Type", DlgRect(4, 4, 34, 9), 0},
    {ControlKind::ComboDropList, P::kTypeId, 0, nullptr, DlgRect(39, 2, 41, 50), 0},
    {ControlKind::Check, P::kLineOnlyId, 0, L"Line only", DlgRect(84, 2, 72, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Direction", DlgRect(4, 19, 34, 9), 0},
    {ControlKind::ComboDropList, P::kDirectionId, 0, nullptr, DlgRect(39, 17, 41, 70), 0},
    {ControlKind::Static, P::kAngle12LabelId, 0, L"Angle12", DlgRect(84, 19, 30, 9), 0},
    {ControlKind::Edit, P::kAngle12Id, 0, nullptr, DlgRect(114, 17, 42, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Radius1", DlgRect(4, 35, 34, 9), 0},
    {ControlKind::Edit, P::kRadius1Id, 0, nullptr, DlgRect(39, 33, 41, 13), 0},
    {ControlKind::Static, P::kAngle1LabelId, 0, L"Angle1", DlgRect(84, 35, 30, 9), 0},
    {ControlKind::ComboDropDown, P::kAngle1Id, 0, nullptr, DlgRect(114, 33, 42, 70), 0},
    {ControlKind::Static, P::kRadius2LabelId, 0, L"Radius2", DlgRect(4, 51, 34, 9), 0},
    {ControlKind::Edit, P::kRadius2Id, 0, nullptr, DlgRect(39, 49, 41, 13), 0},
    {ControlKind::Static, P::kAngle2LabelId, 0, L"Angle2", DlgRect(84, 51, 30, 9), 0},
    {ControlKind::ComboDropDown, P::kAngle2Id, 0, nullptr, DlgRect(114, 49, 42, 70), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Obs.zone color", DlgRect(4, 70, 74, 9), 0},
    {ControlKind::Button, P::kZoneColourId, 0, nullptr, DlgRect(4, 80, 74, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Obs.zone fill", DlgRect(84, 70, 72, 9), 0},
    {ControlKind::ComboDropList, P::kZoneFillId, 0, nullptr, DlgRect(84, 80, 72, 50), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Task color", DlgRect(4, 99, 74, 9), 0},
    {ControlKind::Button, P::kTaskColourId, 0, nullptr, DlgRect(4, 109, 74, 13), 0},
    {ControlKind::Check, P::kShowTaskId, 0, L"Show task", DlgRect(84, 109, 72, 12), 0},
};

// The template covers 160 by 153 units; the lowest controls start at 109.
constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Task", 160, 153, kControls};

// The ids double as the item data of the type combo and as the argument of Zone. They must stay
// consecutive, since OnTypeChanged accepts the whole range from kStart to kFinish.
constexpr ComboTableRow kTypeTable[] = {
    {P::kStart, 45197, L"Start", 0.0},
    {P::kPoint, 45198, L"Point", 0.0},
    {P::kFinish, 45199, L"Finish", 0.0},
    kComboTableEnd,
};

// The largest angles a zone takes: the orientation goes once round, a sector's half-angle
// up to the full circle.
constexpr double kMaxOrientationDegrees = 360.0;
constexpr double kMaxHalfAngleDegrees = 180.0;

// Null when no map profile is being edited; the page then still works for the zones.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

} // namespace

int CPageTask::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageTask::CPageTask() : plat::PropertyPage(RegisterTemplate()) {}

// Defined here, where CColourPicker is a complete type, because the header only declares it and
// the unique_ptr members need the full class to delete it. The window is destroyed while both
// pickers still exist.
CPageTask::~CPageTask() {
    Destroy();
}

// Null until OnInitDialog has created the picker.
CColourPicker* CPageTask::ZoneColour() const {
    return m_zoneColour.get();
}

CColourPicker* CPageTask::TaskColour() const {
    return m_taskColour.get();
}

// Points straight into the application's task options and not at a copy, so whatever StoreZone
// writes is in the settings at once. Null without settings or for an unknown type.
CObsZone* CPageTask::Zone(int type) {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return nullptr;
    }
    switch (type) {
    case kStart:
        return &settings->taskOptions.ozStart;
    case kPoint:
        return &settings->taskOptions.ozPoint;
    case kFinish:
        return &settings->taskOptions.ozFinish;
    default:
        return nullptr;
    }
}

// The pickers and combo lists have to be ready before values are set: LoadZone looks up the zone's
// direction in a combo that is filled here.
bool CPageTask::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_zoneColour = std::make_unique<CColourPicker>();
    m_zoneColour->SubclassDlgItem(kZoneColourId, *this);
    m_taskColour = std::make_unique<CColourPicker>();
    m_taskColour->SubclassDlgItem(kTaskColourId, *this);

    int index = -1;
    ComboFillTable(kTypeTable, GetCombo(kTypeId), nullptr, index, true);
    m_type = kStart;
    GetCombo(kTypeId).SetCurSel(TableIndexOfId(kTypeTable, m_type));
    ComboFillZoneDirections(GetCombo(kDirectionId));
    ComboFillAngles(GetCombo(kAngle1Id));
    ComboFillAngles(GetCombo(kAngle2Id));
    ComboFillTable(kFillStyleTable, GetCombo(kZoneFillId), nullptr, index, true);

    if (const CMapProfile* profile = EditedProfile()) {
        m_taskColour->SetColour(profile->taskColor.GetBrushColor());
        m_zoneColour->SetColour(profile->ozFill.GetBrushColor());
        // The stored fill style is used directly as the combo index, and OnOK stores the index
        // back. The order of kFillStyleTable therefore decides what a saved number means.
        GetCombo(kZoneFillId).SetCurSel(profile->ozFillStyle);
        SetCheck(kShowTaskId, profile->showTask ? 1 : 0);
    } else {
        GetCombo(kZoneFillId).SetCurSel(1); // "Transparent"
        SetCheck(kShowTaskId, 0);
    }
    LoadZone(m_type);
    return true;
}

// Overwrites the controls with a zone's values; text not yet stored is lost, so OnTypeChanged
// calls StoreZone first. Without a zone the controls keep their contents.
void CPageTask::LoadZone(int type) {
    const CObsZone* zone = Zone(type);
    if (zone == nullptr) {
        UpdateEnabling();
        return;
    }
    std::wstring text;
    int index = -1;
    ComboTextOfData(text, GetCombo(kDirectionId), zone->style, index);
    GetCombo(kDirectionId).SetCurSel(index);
    SetItemText(kAngle12Id, FormatDegrees(zone->a12, 1));
    SetItemText(kAngle1Id, FormatDegrees(zone->a1, 0));
    SetItemText(kAngle2Id, FormatDegrees(zone->a2, 0));
    SetItemText(kRadius1Id, FormatDistance(zone->r1, true));
    SetItemText(kRadius2Id, FormatDistance(zone->r2, true));
    SetCheck(kLineOnlyId, zone->line ? 1 : 0);
    // Comes last because it reads the direction and the check that were set just above.
    UpdateEnabling();
}

// Applies two independent rules: the fixed direction alone enables Angle12, and "Line only"
// disables the second radius and both sector angles while Radius1 stays usable. This affects only
// the controls; StoreZone reads all five fields in either state.
void CPageTask::UpdateEnabling() {
    const plat::ComboBox directions = GetCombo(kDirectionId);
    const int selected = directions.GetCurSel();
    const bool fixed = selected >= 0 && directions.GetItemData(selected) == CObsZone::kStyleFixed;
    EnableItem(kAngle12Id, fixed);
    EnableItem(kAngle12LabelId, fixed);
    const bool lineOnly = GetCheck(kLineOnlyId) == 1;
    for (const int id :
         {kAngle1Id, kAngle1LabelId, kRadius2Id, kRadius2LabelId, kAngle2Id, kAngle2LabelId}) {
        EnableItem(id, !lineOnly);
    }
}

// Moves the controls into a zone. A missing zone counts as success, so that a switch of type or OK
// is not held up by it.
bool CPageTask::StoreZone(int type) {
    CObsZone* zone = Zone(type);
    if (zone == nullptr) {
        return true;
    }
    const plat::ComboBox directions = GetCombo(kDirectionId);
    // With nothing selected the zone keeps its old direction style.
    if (const int selected = directions.GetCurSel(); selected >= 0) {
        zone->style = static_cast<std::int32_t>(directions.GetItemData(selected));
    }
    // Each value goes into the zone as soon as it reads: a bad field leaves the ones before
    // it stored.
    const bool read = ReadZoneAngle(*this, kAngle12Id, kMaxOrientationDegrees, zone->a12) &&
                      ReadZoneRadius(*this, kRadius1Id, zone->r1) &&
                      ReadZoneAngle(*this, kAngle1Id, kMaxHalfAngleDegrees, zone->a1) &&
                      ReadZoneRadius(*this, kRadius2Id, zone->r2) &&
                      ReadZoneAngle(*this, kAngle2Id, kMaxHalfAngleDegrees, zone->a2);
    // Done even after a failed read, because fields before the bad one may have changed the zone
    // already. With a bad Radius2, for instance, Angle12, Radius1 and Angle1 are in, and Angle2
    // was not tried.
    zone->ClearOutline();
    if (!read) {
        return false;
    }
    // Reached only when all five fields read, so a failure leaves both flags as they were.
    zone->line = GetCheck(kLineOnlyId) == 1;
    zone->useDefaults = true;
    return true;
}

void CPageTask::ShowInvalidEntry() {
    plat::ShowMessageBox(LoadStr(kInvalidEntryId, L"Invalid entry on page [Task]!"), std::wstring(),
                         plat::MB_OK | plat::MB_ICONSTOP);
}

// Stores the shown zone and then loads the chosen one, in that order because both use the same
// controls. Choosing the type already shown does nothing.
void CPageTask::OnTypeChanged() {
    // Guards against re-entry: the message box and the reset of the combo below could bring
    // another change notification while this one is still being handled.
    if (m_changingType) {
        return;
    }
    m_changingType = true;
    plat::ComboBox types = GetCombo(kTypeId);
    const int selected = types.GetCurSel();
    const int type = selected >= 0 ? ComboItemData(kTypeTable, types, selected) : -1;
    if (type >= kStart && type <= kFinish && type != m_type) {
        if (StoreZone(m_type)) {
            // Changed only after the store succeeds, so m_type keeps naming the zone that the
            // controls show.
            m_type = type;
            LoadZone(type);
        } else {
            // The controls still show the zone of the old type, bad text included.
            const int focused = FocusedItem();
            // The focused field was noted before this call, as the message box takes the focus
            // away. It is given back below so that the user lands on the entry to correct.
            ShowInvalidEntry();
            types.SetCurSel(TableIndexOfId(kTypeTable, m_type));
            // Labels share IDC_STATIC, so that id does not name one control to return to.
            if (focused != plat::IDC_STATIC) {
                GotoDlgCtrl(focused);
            }
        }
    }
    m_changingType = false;
}

bool CPageTask::OnCommand(int id, unsigned code) {
    if (id == kTypeId && code == plat::CBN_SELCHANGE) {
        OnTypeChanged();
        return true;
    }
    // The two controls that UpdateEnabling depends on; the remaining commands go to the base
    // class.
    if ((id == kDirectionId && code == plat::CBN_SELCHANGE) ||
        (id == kLineOnlyId && code == plat::BN_CLICKED)) {
        UpdateEnabling();
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Stores only the zone shown, as the others were stored when the type was switched. If it does not
// read, the method ends before the change is marked.
void CPageTask::OnOK() {
    if (!StoreZone(m_type)) {
        ShowInvalidEntry();
        return;
    }
    if (CMapProfile* profile = EditedProfile()) {
        // A combo without a selection leaves the profile's fill style untouched instead of storing
        // -1.
        if (const int style = GetCombo(kZoneFillId).GetCurSel(); style >= 0) {
            profile->ozFillStyle = style;
        }
        profile->ozFill.SetColor(m_zoneColour->GetColour());
        profile->taskColor.SetColor(m_taskColour->GetColour());
        profile->showTask = GetCheck(kShowTaskId) == 1;
    }
    MarkSettingsChanged(SettingsChange::kTaskOptions);
}
