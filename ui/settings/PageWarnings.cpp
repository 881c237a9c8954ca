/*
 * Moves the warning limits between the application settings and the page's controls. Opening the
 * page fills the controls from settings->warnings; after that the edits live in the controls alone
 * until OK. OnKillActive and OnOK both go through ReadFields, the first only to test the fields,
 * the second to get the values it stores. Each time is held twice, in an edit and in a spin, and
 * kTimeFields pairs the two for the setup, the commands and the clamping.
 */
#include "ui/settings/PageWarnings.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ControlHelpers.h"
#include "core/text/Format.h"
#include "live/airspace/AirspaceContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageWarnings;

// Each spin starts where its edit ends (52 + 24 = 76), so the two look like one control once
// OnInitDialog has hidden the spin's own text field.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Airspace", DlgRect(2, 0, 156, 112), 0},
    {ControlKind::ListView, P::kTypeListId, 0, nullptr, DlgRect(6, 9, 148, 40), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Time [s]", DlgRect(6, 53, 44, 9), 0},
    {ControlKind::Edit, P::kAsTimeId, 0, nullptr, DlgRect(52, 51, 24, 12), 0},
    {ControlKind::Spin, P::kAsTimeSpinId, 0, nullptr, DlgRect(76, 51, 10, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Distance", DlgRect(6, 67, 44, 9), 0},
    {ControlKind::Edit, P::kAsDistanceId, 0, nullptr, DlgRect(52, 65, 50, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Alt. res.", DlgRect(6, 81, 44, 9), 0},
    {ControlKind::Edit, P::kAsAltitudeId, 0, nullptr, DlgRect(52, 79, 50, 12), 0},
    {ControlKind::Check, P::kShowAirspaceWarningsId, 0, L"Show warnings", DlgRect(6, 95, 84, 12),
     0},
    {ControlKind::Button, P::kActivateAllId, 0, L"Activate all", DlgRect(96, 94, 58, 14), 0},

    {ControlKind::Group, plat::IDC_STATIC, 0, L"Altitude", DlgRect(2, 113, 156, 44), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Altitude", DlgRect(6, 124, 44, 9), 0},
    {ControlKind::Edit, P::kAltAltitudeId, 0, nullptr, DlgRect(52, 122, 50, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Time [s]", DlgRect(6, 138, 44, 9), 0},
    {ControlKind::Edit, P::kAltTimeId, 0, nullptr, DlgRect(52, 136, 24, 12), 0},
    {ControlKind::Spin, P::kAltTimeSpinId, 0, nullptr, DlgRect(76, 136, 10, 12), 0},
    {ControlKind::Check, P::kShowAltitudeWarningId, 0, L"Show warning", DlgRect(90, 136, 66, 12),
     0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Warnings", 160, 158, kControls};

// The time fields and their spins.
struct TimeField {
    int edit;
    int spin;
};
// The airspace time comes first, then the altitude time. OnInitDialog pairs these entries by index
// with its times array, so both must keep the same order.
constexpr TimeField kTimeFields[] = {{P::kAsTimeId, P::kAsTimeSpinId},
                                     {P::kAltTimeId, P::kAltTimeSpinId}};

// Finds the pair by the id of its spin or of its edit. Any other id gives null, so OnCommand can
// ask about every command it receives.
const TimeField* TimeFieldOf(int id, bool spin) {
    const auto* found =
        std::find_if(std::begin(kTimeFields), std::end(kTimeFields),
                     [&](const TimeField& f) { return (spin ? f.spin : f.edit) == id; });
    return found != std::end(kTimeFields) ? found : nullptr;
}

} // namespace

int CPageWarnings::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// RegisterTemplate is static, so it can run while the base's argument is worked out: the template
// is registered before the base class gets its id.
CPageWarnings::CPageWarnings() : plat::PropertyPage(RegisterTemplate()) {}

CPageWarnings::~CPageWarnings() {
    // Done here rather than left to the base destructor, because m_types, which is attached to a
    // control of this page, still exists at this point.
    Destroy();
}

bool CPageWarnings::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    for (const TimeField& field : kTimeFields) {
        if (auto* spin = GetItem<QSpinBox>(field.spin)) {
            // The range comes before any setValue: a QSpinBox clamps to the range it has at that
            // moment, and its default upper limit of 99 would cut a setting of 300.
            spin->setRange(kMinTime, kMaxTime);
            // Only the arrows: the time shows in the field beside them.
            if (QLineEdit* own = GetSpinBuddy(spin)) {
                own->hide();
            }
        }
    }
    m_types.Attach(kTypeListId, *this);
    m_types.Fill(false);

    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return true;
    }
    const CSettings::WarningsGroup& w = settings->warnings;
    SetItemText(kAsAltitudeId, FormatAltitude(L"%.0f", w.asWarnMeAlt, true));
    SetItemText(kAsDistanceId, FormatDistance(w.asWarnMeDis, true));
    SetItemText(kAltAltitudeId, FormatAltitude(L"%.0f", w.altWarnMeAlt, true));
    // In the order of kTimeFields: index 0 is the airspace time, index 1 the altitude time.
    const int times[] = {w.asWarnMeTime, w.altWarnMeTime};
    for (std::size_t i = 0; i < std::size(kTimeFields); ++i) {
        // The spin first: its position is echoed into the field, which then shows the setting.
        if (auto* spin = GetItem<QSpinBox>(kTimeFields[i].spin)) {
            spin->setValue(times[i]);
        }
        SetItemInt(kTimeFields[i].edit, times[i]);
    }
    SetCheck(kShowAirspaceWarningsId, w.airspaceShowWarnings ? 1 : 0);
    SetCheck(kShowAltitudeWarningId, w.altitudeShowWarnings ? 1 : 0);
    return true;
}

// The && chain stops at the first failure, so the later fields are not read and keep their
// defaults in values. Callers must therefore drop values when this returns false.
bool CPageWarnings::ReadFields(Values& values) {
    const auto units = Units();
    // In the order of the page, so that the first field that does not read gets the focus.
    const bool read = ReadTime(kAsTimeId, values.asTime) &&
                      ReadLength(kAsDistanceId, units->distance.factor, values.asDistance) &&
                      ReadLength(kAsAltitudeId, units->altitude.factor, values.asAltitude) &&
                      ReadLength(kAltAltitudeId, units->altitude.factor, values.altAltitude) &&
                      ReadTime(kAltTimeId, values.altTime);
    return read;
}

bool CPageWarnings::ReadTime(int editId, int& seconds) {
    int typed = 0;
    if (!GetItemInt(editId, typed)) {
        GotoDlgCtrl(editId);
        return false;
    }
    // A number out of range is no error: 5 reads as 10 and 700 as 600. Only a text that is no
    // whole number is refused.
    seconds = std::clamp(typed, kMinTime, kMaxTime);
    return true;
}

bool CPageWarnings::ReadLength(int editId, double unitFactor, double& meters) {
    const std::wstring text = GetItemText(editId);
    // A text without a digit, such as an empty field, is marked as an error before it is parsed.
    // The finite test below keeps an infinity or a NaN out of the settings.
    bool err = !codec::HasDigit(text);
    const double value = ParseLength(text, err, unitFactor);
    if (err || !std::isfinite(value)) {
        GotoDlgCtrl(editId);
        return false;
    }
    meters = value;
    return true;
}

void CPageWarnings::ClampTimeEdit(int editId, int spinId) {
    int typed = 0;
    // A text that is no number stays as typed: leaving the page then refuses it.
    if (!GetItemInt(editId, typed)) {
        return;
    }
    SpinEditKillFocus(GetItem<QLineEdit>(editId), GetItem<QSpinBox>(spinId));
}

bool CPageWarnings::OnCommand(int id, unsigned code) {
    // The spin's own text is hidden, so each change of its value is copied into the visible edit.
    if (const TimeField* field = TimeFieldOf(id, true);
        field != nullptr && code == plat::EN_CHANGE) {
        if (const auto* spin = GetItem<QSpinBox>(field->spin)) {
            SetItemInt(field->edit, spin->value());
        }
        return true;
    }
    // Typed text reaches the spin only when the edit loses the focus, so a half-typed number such
    // as the 1 of 120 is not clamped to 10 on the way.
    if (const TimeField* field = TimeFieldOf(id, false);
        field != nullptr && code == plat::EN_KILLFOCUS) {
        ClampTimeEdit(field->edit, field->spin);
        return true;
    }
    if (id == kActivateAllId && code == plat::BN_CLICKED) {
        // On the airspace store itself, at once: not a setting the sheet could take back.
        if (auto* airspaces = FindGlobal<CAirspaceContainer>(L"AirspaceContainer")) {
            airspaces->ClearDeactivations(true);
        }
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

bool CPageWarnings::OnKillActive() {
    // These values are thrown away: the reading only decides whether the page may be left. OnOK
    // reads the fields again.
    Values values;
    if (!ReadFields(values)) {
        return false;
    }
    // ReadTime clamps only the number it returns, not the text. This brings the edits and spins in
    // line, also when the focus never left the edit.
    for (const TimeField& field : kTimeFields) {
        ClampTimeEdit(field.edit, field.spin);
    }
    return plat::PropertyPage::OnKillActive();
}

void CPageWarnings::OnOK() {
    CSettings* settings = GetAppSettings();
    Values values;
    // The sheet had the page let go before OK: a field that does not read now stores nothing.
    if (settings == nullptr || !ReadFields(values)) {
        return;
    }
    // The list is stored only after every field has read, so a refused number leaves the airspace
    // kinds unchanged too.
    m_types.Store();
    CSettings::WarningsGroup& w = settings->warnings;
    w.asWarnMeTime = values.asTime;
    w.asWarnMeDis = values.asDistance;
    w.asWarnMeAlt = values.asAltitude;
    w.altWarnMeTime = values.altTime;
    w.altWarnMeAlt = values.altAltitude;
    w.airspaceShowWarnings = GetCheck(kShowAirspaceWarningsId) == 1;
    w.altitudeShowWarnings = GetCheck(kShowAltitudeWarningId) == 1;
    MarkSettingsChanged(SettingsChange::kWarnings);
}
