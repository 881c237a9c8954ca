/*
 * Carries the LX 1600's settings between a byte record in the application settings and the
 * controls of a dialog page. Opening the page picks labels and ranges for the current units, fills
 * the controls from the record and sets m_loaded last; leaving the page and OK check the number
 * fields only once that flag is set. OK writes the controls back into the same bytes and marks the
 * change, while autozero goes straight to the instrument. The bounds-checked record functions at
 * the top also serve the audio page, which edits other offsets of the same record.
 */
#include "ui/settings/PageLX1600.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/codec/LittleEndian.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/devices/LX1600Device.h"
#include "live/devices/ZelHardware.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/settings/SpinField.h"

#include <algorithm>
#include <cmath>

// ---- the record ----

namespace lx1600record {

namespace {
// The offset is compared first because the sizes are unsigned: size - offset would wrap to a huge
// number for an offset past the end. With 96 bytes, offset 88 leaves 8 and a double fits; offset
// 92 leaves 4, enough for an int but not for a double.
template <class T> bool Fits(std::size_t size, std::size_t offset) {
    return offset <= size && size - offset >= sizeof(T);
}
} // namespace

// The 0 for a field outside the record looks the same as a stored 0, so callers cannot tell a
// short record from a real zero.
std::int32_t GetInt(std::span<const std::uint8_t> record, std::size_t offset) {
    return Fits<std::int32_t>(record.size(), offset)
               ? codec::GetLe<std::int32_t>(record.data() + offset)
               : 0;
}

double GetDouble(std::span<const std::uint8_t> record, std::size_t offset) {
    return Fits<double>(record.size(), offset) ? codec::GetLe<double>(record.data() + offset) : 0.0;
}

// The pages ignore the result, so a record too short for one field still gets the others.
bool SetInt(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value) {
    if (!Fits<std::int32_t>(record.size(), offset)) {
        return false;
    }
    codec::PutLe(record.data() + offset, value);
    return true;
}

bool SetDouble(std::span<std::uint8_t> record, std::size_t offset, double value) {
    if (!Fits<double>(record.size(), offset)) {
        return false;
    }
    codec::PutLe(record.data() + offset, value);
    return true;
}

// Needs just the one byte, so it can succeed on a record too short for the other fields; an empty
// record gives false.
bool SetValid(std::span<std::uint8_t> record) {
    if (record.size() <= kValid) {
        return false;
    }
    record[kValid] = 1;
    return true;
}

} // namespace lx1600record

// ---- the page ----

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageLX1600;

// Labels above their fields, three to a row: the unit names make some of them long.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Vario", DlgRect(2, 0, 156, 78), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Filter", DlgRect(6, 10, 48, 9), 0},
    {ControlKind::ComboDropList, P::kFilterId, 0, nullptr, DlgRect(6, 19, 46, 80), 0},
    {ControlKind::Static, P::kRangeLabelId, 0, L"Range", DlgRect(56, 10, 48, 9), 0},
    {ControlKind::ComboDropList, P::kRangeId, 0, nullptr, DlgRect(56, 19, 46, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Avg.[s]", DlgRect(106, 10, 48, 9), 0},
    {ControlKind::Edit, P::kAveragingId, 0, nullptr, DlgRect(106, 19, 36, 13), 0},
    {ControlKind::Spin, P::kAveragingSpinId, 0, nullptr, DlgRect(142, 19, 10, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"TE Filter", DlgRect(6, 35, 48, 9), 0},
    {ControlKind::ComboDropList, P::kTeFilterId, 0, nullptr, DlgRect(6, 44, 46, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"TE level [%]", DlgRect(56, 35, 48, 9), 0},
    {ControlKind::Edit, P::kTeLevelId, 0, nullptr, DlgRect(56, 44, 36, 13), 0},
    {ControlKind::Spin, P::kTeLevelSpinId, 0, nullptr, DlgRect(92, 44, 10, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Smart filter", DlgRect(106, 35, 48, 9), 0},
    {ControlKind::ComboDropList, P::kSmartFilterId, 0, nullptr, DlgRect(106, 44, 46, 90), 0},
    {ControlKind::Button, P::kAutozeroId, 0, L"Autozero", DlgRect(6, 60, 60, 14), 0},

    {ControlKind::Group, plat::IDC_STATIC, 0, L"Speed to fly", DlgRect(2, 80, 156, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Mode", DlgRect(6, 92, 48, 9), 0},
    {ControlKind::ComboDropList, P::kModeId, 0, nullptr, DlgRect(56, 90, 96, 50), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Switch style", DlgRect(6, 108, 48, 9), 0},
    {ControlKind::ComboDropList, P::kSwitchStyleId, 0, nullptr, DlgRect(56, 106, 96, 50), 0},
    {ControlKind::Static, P::kTabLabelId, 0, L"TAB", DlgRect(6, 124, 40, 9), 0},
    {ControlKind::ComboDropList, P::kTabId, 0, nullptr, DlgRect(46, 122, 30, 70), 0},
    {ControlKind::Static, P::kSpeedLabelId, 0, L"Spd.", DlgRect(80, 124, 44, 9), 0},
    {ControlKind::Edit, P::kSpeedId, 0, nullptr, DlgRect(124, 122, 20, 13), 0},
    {ControlKind::Spin, P::kSpeedSpinId, 0, nullptr, DlgRect(144, 122, 10, 13), 0},

    {ControlKind::Check, P::kWriteEepromId, 0, L"Write settings to eeprom",
     DlgRect(4, 143, 150, 12), 0},
};

// Lives as long as the program, so the registration never refers to a template that is gone.
constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"LX1600", 160, 158, kControls};

// The record takes the figure in the last column, not the row id: choosing the first row stores
// 0.5, not 0.
constexpr ComboTableRow kFilterTable[] = {
    {0, 0, L"0.5", 0.5}, {1, 0, L"1", 1.0}, {2, 0, L"2", 2.0},   {3, 0, L"3", 3.0},
    {4, 0, L"4", 4.0},   {5, 0, L"5", 5.0}, {6, 0, L"10", 10.0}, kComboTableEnd,
};
// Shares its row ids with the knots table but not its figures: 5 is row 1 here and row 0 there. A
// box must therefore be read with the table it was filled from.
constexpr ComboTableRow kRangeMsTable[] = {
    {0, 0, L"2.5", 2.5}, {1, 0, L"5", 5.0}, {2, 0, L"10", 10.0}, kComboTableEnd};
constexpr ComboTableRow kRangeKnotsTable[] = {
    {0, 0, L"5", 5.0}, {1, 0, L"10", 10.0}, {2, 0, L"20", 20.0}, kComboTableEnd};
constexpr ComboTableRow kTeFilterTable[] = {
    {0, 0, L"2", 2.0}, {1, 0, L"3", 3.0}, {2, 0, L"4", 4.0}, {3, 0, L"5", 5.0}, kComboTableEnd};
constexpr ComboTableRow kSmartFilterTable[] = {
    {0, 0, L"0", 0.0}, {1, 0, L"0.1", 0.1}, {2, 0, L"0.2", 0.2}, {3, 0, L"0.5", 0.5},
    {4, 0, L"1", 1.0}, {5, 0, L"2", 2.0},   {6, 0, L"3", 3.0},   {7, 0, L"4", 4.0},
    {8, 0, L"5", 5.0}, kComboTableEnd,
};
// The figures have to be whole numbers, since they are stored as ints and a fraction would be cut
// off.
constexpr ComboTableRow kModeTable[] = {
    {0, 45160, L"External", 0.0},
    {1, 45161, L"On circling", 1.0},
    {2, 45162, L"Auto speed", 2.0},
    kComboTableEnd,
};
constexpr ComboTableRow kSwitchStyleTable[] = {
    {0, 45163, L"Closed", 0.0},
    {1, 45164, L"Open", 1.0},
    {2, 45165, L"Taster", 2.0},
    kComboTableEnd,
};
// One table serves each vertical-speed unit. The figure is stored unconverted and the label names
// the unit, so 0.5 is stored as 0.5 whichever unit is in use.
constexpr ComboTableRow kTabTable[] = {
    {0, 0, L"0", 0.0}, {1, 0, L"0.5", 0.5}, {2, 0, L"1", 1.0},
    {3, 0, L"2", 2.0}, {4, 0, L"5", 5.0},   kComboTableEnd,
};

constexpr unsigned kRangeLabelStringId = 45166;
constexpr unsigned kTabLabelStringId = 45167;
constexpr unsigned kSpeedLabelStringId = 45168;

// The knots ranges serve the units whose factor, brought below 10 by tens, lies in here.
constexpr double kKnotsFactorLow = 1.7;
constexpr double kKnotsFactorHigh = 2.2;
// A speed factor smaller than this stores no speed.
constexpr double kSmallestSpeedFactor = 0.000001;

// Filling, spinning and reading all go through this one object, so they share the same limits. The
// speed field cannot be a constant like this because its limits follow the chosen unit.
constexpr CSpinField kAveragingField{P::kAveragingId, P::kAveragingSpinId, P::kMinAveraging,
                                     P::kMaxAveraging};
constexpr CSpinField kTeLevelField{P::kTeLevelId, P::kTeLevelSpinId, P::kMinTeLevel,
                                   P::kMaxTeLevel};

// A number of the record in the user's unit, rounded and held inside the int range; NaN
// gives `fallback`.
int RoundedInUnit(double value, double factor, int fallback) {
    const double shown = RoundHalfUp(value * factor);
    // Reached by a record whose bytes form a NaN, or by zero multiplied by an infinite factor. It
    // has to be caught before the conversion, as NaN has no int value.
    if (std::isnan(shown)) {
        return fallback;
    }
    return ClampToInt32(shown);
}

// The speed field's range in the speed unit: 5 to 60 m/s.
void SpeedRange(int& low, int& high) {
    // The ends are rounded like the value itself: a factor of 3.6 gives 18 to 216, and 1.94384
    // gives 10 to 117. Taking the smaller and larger afterwards keeps low <= high even for a
    // negative factor.
    const double factor = Units()->speed.factor;
    const int a = RoundedInUnit(P::kMinSpeed, factor, 0);
    const int b = RoundedInUnit(P::kMaxSpeed, factor, 0);
    low = std::min(a, b);
    high = std::max(a, b);
}

// Built anew at each call from the current units, so commands and reading use the same limits that
// the page set up when it opened, as long as the unit stays the same.
CSpinField SpeedField() {
    int low = 0;
    int high = 0;
    SpeedRange(low, high);
    return CSpinField(P::kSpeedId, P::kSpeedSpinId, low, high);
}

// The selected row's value; `kept` when the box has no selection (a stored value no row is
// near, which the page then leaves as it was).
double SelectedValue(const ComboTableRow* table, plat::ComboBox combo, double kept) {
    const int selected = combo.GetCurSel();
    if (selected < 0) {
        return kept;
    }
    // The list position is turned into the item's data first, so the table is not indexed by
    // position directly.
    return TableValueAt(table, ComboItemData(table, combo, selected));
}

// The index starts at -1, and selecting -1 leaves the box without a selection. SelectedValue
// relies on that to recognise a stored value that matched no row.
void FillNearest(const ComboTableRow* table, plat::ComboBox combo, double value) {
    int index = -1;
    ComboFillNearest(table, combo, value, index, true);
    combo.SetCurSel(index);
}

// Asked for again at each use instead of being kept in the page, so no pointer into the settings
// is held between opening and OK. Null when there are no application settings.
CSettings::HardwareGroup* Hardware() {
    CSettings* settings = GetAppSettings();
    return settings != nullptr ? &settings->hardware : nullptr;
}

} // namespace

// Static because the constructor calls it to produce the base class's argument, before the page
// object exists. That order also makes the template known before the base class receives its id.
int CPageLX1600::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageLX1600::CPageLX1600() : plat::PropertyPage(RegisterTemplate()) {}

// Done here and not left to the base class: once this body has ended, virtual calls no longer
// reach this class's overrides.
CPageLX1600::~CPageLX1600() {
    Destroy();
}

// The sign is ignored, and NaN is turned away together with infinity. Zero passes the loop
// untouched and fails the final test.
bool CPageLX1600::UsesKnotsRanges(double varioFactor) {
    double factor = std::fabs(varioFactor);
    // An infinite factor would never come below 10.
    if (!std::isfinite(factor)) {
        return false;
    }
    // Brings units that differ by powers of ten together: 196.85 for feet per minute becomes
    // 19.685 and then 1.9685, beside 1.94 for knots. Factors of 1 for m/s and 3.6 for km/h skip
    // the loop and lie outside the limits.
    while (factor > 10.0) {
        factor /= 10.0;
    }
    return factor > kKnotsFactorLow && factor < kKnotsFactorHigh;
}

bool CPageLX1600::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    const auto units = Units();
    // Decided once per opening and reused by OnOK, so the range box is read with the table that
    // filled it.
    m_knotsRanges = UsesKnotsRanges(units->vario.factor);
    // The loaded text serves as the format, so a translation must keep exactly one %s for the
    // unit's name.
    SetItemText(kRangeLabelId,
                StrPrintf(LoadStr(kRangeLabelStringId, L"Range [%s]"), units->vario.name));
    SetItemText(kTabLabelId, StrPrintf(LoadStr(kTabLabelStringId, L"TAB [%s]"), units->vario.name));
    SetItemText(kSpeedLabelId,
                StrPrintf(LoadStr(kSpeedLabelStringId, L"Spd.[%s]"), units->speed.name));
    // Unticked at every opening: the instrument keeps its settings only when asked each time.
    SetCheck(kWriteEepromId, 0);

    int speedLow = 0;
    int speedHigh = 0;
    SpeedRange(speedLow, speedHigh);
    const CSpinField speed(kSpeedId, kSpeedSpinId, speedLow, speedHigh);
    const CSettings::HardwareGroup* hardware = Hardware();
    // The boxes stay empty and m_loaded stays false here, so no number can hold the sheet on the
    // page and OK stores nothing.
    if (hardware == nullptr) {
        // The ranges all the same, for whatever is typed.
        kAveragingField.Init(*this, kMinAveraging);
        kTeLevelField.Init(*this, kMinTeLevel);
        speed.Init(*this, speedLow);
        return true;
    }
    namespace r = lx1600record;
    const std::span<const std::uint8_t> record(hardware->lx1600Setting);
    FillNearest(kFilterTable, GetCombo(kFilterId), r::GetDouble(record, r::kVarioFilter));
    FillNearest(m_knotsRanges ? kRangeKnotsTable : kRangeMsTable, GetCombo(kRangeId),
                r::GetDouble(record, r::kRange));
    FillNearest(kTeFilterTable, GetCombo(kTeFilterId), r::GetDouble(record, r::kTeFilter));
    FillNearest(kSmartFilterTable, GetCombo(kSmartFilterId), r::GetDouble(record, r::kSmartFilter));
    // Ints go through the same double-based lookup as the other boxes; a double holds each 32-bit
    // int exactly.
    FillNearest(kModeTable, GetCombo(kModeId), r::GetInt(record, r::kStfMode));
    FillNearest(kSwitchStyleTable, GetCombo(kSwitchStyleId), r::GetInt(record, r::kSwitchStyle));
    FillNearest(kTabTable, GetCombo(kTabId), r::GetDouble(record, r::kTab));
    kAveragingField.Init(*this, r::GetInt(record, r::kAveraging));
    kTeLevelField.Init(*this, r::GetInt(record, r::kTeLevel));
    // The record keeps m/s: 25 is shown as 90 with a factor of 3.6. A stored NaN shows the low end
    // of the range.
    speed.Init(*this,
               RoundedInUnit(r::GetDouble(record, r::kStfSpeed), units->speed.factor, speedLow));
    // Set last, when each control holds its stored value; from here on the page checks its numbers
    // and may write the record.
    m_loaded = true;
    return true;
}

bool CPageLX1600::OnCommand(int id, unsigned code) {
    // The number fields see each command first, and the first one that handles it ends the search.
    for (const CSpinField& field : {kAveragingField, kTeLevelField, SpeedField()}) {
        if (field.OnCommand(*this, id, code)) {
            return true;
        }
    }
    if (id == kAutozeroId && code == plat::BN_CLICKED) {
        // At once, to the instrument in use: no setting the sheet could take back.
        if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
            // The cast gives null for another kind of device, so the command then does nothing.
            // The click counts as handled either way, even when no hardware object is found.
            hardware->CallDevice(0, [](CGpsDevice& device) {
                if (auto* lx = dynamic_cast<CLX1600Device*>(&device)) {
                    lx->AutoZero();
                }
            });
        }
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Stops at the first failure, leaving the later values at 0, so callers must drop the whole set
// when this is false.
bool CPageLX1600::ReadFields(Values& values) {
    // In the order of the page, so that the first field that does not read gets the focus.
    return kAveragingField.Read(*this, values.averaging) &&
           kTeLevelField.Read(*this, values.teLevel) && SpeedField().Read(*this, values.speed);
}

bool CPageLX1600::OnKillActive() {
    // The values are read only to test them and are then dropped; OnOK reads the fields again.
    if (m_loaded) {
        Values values;
        if (!ReadFields(values)) {
            return false;
        }
    }
    return plat::PropertyPage::OnKillActive();
}

void CPageLX1600::OnOK() {
    CSettings::HardwareGroup* hardware = Hardware();
    Values values;
    // The sheet had the page let go before OK: a field that does not read now stores nothing.
    if (!m_loaded || hardware == nullptr || !ReadFields(values)) {
        return;
    }
    namespace r = lx1600record;
    const std::span<std::uint8_t> record(hardware->lx1600Setting);
    // The value already at the offset is passed as the one to keep, so a box without a selection
    // writes back what was there.
    const auto doubleOf = [&](const ComboTableRow* table, int id, std::size_t offset) {
        r::SetDouble(record, offset,
                     SelectedValue(table, GetCombo(id), r::GetDouble(record, offset)));
    };
    // Kept ints survive the trip through double unchanged, so the cast back loses nothing.
    const auto intOf = [&](const ComboTableRow* table, int id, std::size_t offset) {
        const double value =
            SelectedValue(table, GetCombo(id), static_cast<double>(r::GetInt(record, offset)));
        r::SetInt(record, offset, static_cast<std::int32_t>(value));
    };
    // Comes after the guard above, so a page that could not be read leaves the mark as it was.
    r::SetValid(record);
    doubleOf(kFilterTable, kFilterId, r::kVarioFilter);
    doubleOf(m_knotsRanges ? kRangeKnotsTable : kRangeMsTable, kRangeId, r::kRange);
    doubleOf(kTeFilterTable, kTeFilterId, r::kTeFilter);
    doubleOf(kSmartFilterTable, kSmartFilterId, r::kSmartFilter);
    doubleOf(kTabTable, kTabId, r::kTab);
    intOf(kModeTable, kModeId, r::kStfMode);
    intOf(kSwitchStyleTable, kSwitchStyleId, r::kSwitchStyle);
    r::SetInt(record, r::kAveraging, values.averaging);
    r::SetInt(record, r::kTeLevel, values.teLevel);
    // Undoes the conversion made at opening, 90 / 3.6 = 25 m/s. The field holds whole numbers, so
    // an untouched speed can shift slightly: 25.3 m/s shows as 91 and is stored as about 25.28.
    const double factor = Units()->speed.factor;
    // Avoids dividing by zero or almost zero, in which case the earlier speed stays in the record.
    // The absolute value lets negative factors through.
    if (std::fabs(factor) >= kSmallestSpeedFactor) {
        r::SetDouble(record, r::kStfSpeed, values.speed / factor);
    }
    // Set without comparing old and new values, so OK marks the record even when nothing was
    // altered.
    std::uint32_t bits = SettingsChange::kLx1600;
    if (GetCheck(kWriteEepromId) == 1) {
        bits |= SettingsChange::kLx1600Store;
    }
    // Called after the last write, so whoever reacts to the mark finds the finished record.
    MarkSettingsChanged(bits);
}
