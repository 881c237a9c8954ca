/*
 * Edits the audio and display part of the LX 1600 record through a second dialog page. Tables pair
 * each combo and frequency field with its place in the record, and both opening and OK walk those
 * tables, so loading and storing stay in step. The display's six choices share one int as packed
 * bit fields, which are taken apart on opening and rebuilt on OK. As on the first page, m_loaded
 * is set after filling and guards both the check on leaving and the storing; the test button
 * bypasses the record and acts on the instrument directly.
 */
#include "ui/settings/PageLX1600Audio.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/gui/ComboTableGui.h"
#include "live/devices/LX1600Device.h"
#include "live/devices/ZelHardware.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/settings/PageLX1600.h"
#include "ui/settings/SpinField.h"

#include <cmath>
#include <cstdint>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageLX1600Audio;

// Labels above their fields, three to a row. The display's choices stand in a row per
// number with a column per mode: their texts are longer than a third of the page.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Audio", DlgRect(2, 0, 156, 76), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Style", DlgRect(6, 10, 48, 9), 0},
    {ControlKind::ComboDropList, P::kStyleId, 0, nullptr, DlgRect(6, 19, 46, 90), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"SC Style", DlgRect(56, 10, 48, 9), 0},
    {ControlKind::ComboDropList, P::kScStyleId, 0, nullptr, DlgRect(56, 19, 46, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"SC volume", DlgRect(106, 10, 48, 9), 0},
    {ControlKind::ComboDropList, P::kScVolumeId, 0, nullptr, DlgRect(106, 19, 46, 50), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Min.freq.", DlgRect(6, 35, 48, 9), 0},
    {ControlKind::Edit, P::kMinFrequencyId, 0, nullptr, DlgRect(6, 44, 36, 13), 0},
    {ControlKind::Spin, P::kMinFrequencySpinId, 0, nullptr, DlgRect(42, 44, 10, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Zero.freq.", DlgRect(56, 35, 48, 9), 0},
    {ControlKind::Edit, P::kZeroFrequencyId, 0, nullptr, DlgRect(56, 44, 36, 13), 0},
    {ControlKind::Spin, P::kZeroFrequencySpinId, 0, nullptr, DlgRect(92, 44, 10, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Max.freq.", DlgRect(106, 35, 48, 9), 0},
    {ControlKind::Edit, P::kMaxFrequencyId, 0, nullptr, DlgRect(106, 44, 36, 13), 0},
    {ControlKind::Spin, P::kMaxFrequencySpinId, 0, nullptr, DlgRect(142, 44, 10, 13), 0},
    {ControlKind::Button, P::kTestId, 0, L"Test", DlgRect(6, 59, 60, 14), 0},

    {ControlKind::Group, plat::IDC_STATIC, 0, L"LCD indicator", DlgRect(2, 78, 156, 72), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Var", DlgRect(40, 88, 56, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"SC", DlgRect(98, 88, 56, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Needle", DlgRect(6, 100, 34, 9), 0},
    {ControlKind::ComboDropList, P::kVarioNeedleId, 0, nullptr, DlgRect(40, 98, 56, 70), 0},
    {ControlKind::ComboDropList, P::kScNeedleId, 0, nullptr, DlgRect(98, 98, 56, 70), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Num#1", DlgRect(6, 116, 34, 9), 0},
    {ControlKind::ComboDropList, P::kVarioNumber1Id, 0, nullptr, DlgRect(40, 114, 56, 80), 0},
    {ControlKind::ComboDropList, P::kScNumber1Id, 0, nullptr, DlgRect(98, 114, 56, 80), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Num#2", DlgRect(6, 132, 34, 9), 0},
    {ControlKind::ComboDropList, P::kVarioNumber2Id, 0, nullptr, DlgRect(40, 130, 56, 70), 0},
    {ControlKind::ComboDropList, P::kScNumber2Id, 0, nullptr, DlgRect(98, 130, 56, 70), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"LX1600(2)", 160, 158, kControls};

// The figures equal the row ids and are what the record holds as ints, so reordering the rows or
// renumbering them would change the meaning of stored settings.
constexpr ComboTableRow kStyleTable[] = {
    {0, 45169, L"Lin/pos", 0.0},
    {1, 45170, L"Lin/neg", 1.0},
    {2, 45171, L"Linear", 2.0},
    {3, 45172, L"Dig/pos", 3.0},
    {4, 45173, L"Dig/neg", 4.0},
    {5, 45174, L"Digital", 5.0},
    kComboTableEnd,
};
constexpr ComboTableRow kScStyleTable[] = {
    {0, 45175, L"Sc pos", 0.0},
    {1, 45176, L"Sc neg", 1.0},
    {2, 45177, L"Sc", 2.0},
    kComboTableEnd,
};
constexpr ComboTableRow kScVolumeTable[] = {
    {0, 45178, L"Vol L", 0.0},
    {1, 45179, L"Vol H", 1.0},
    kComboTableEnd,
};
// Serves both needle boxes. Its ids 0 to 3 use up a two-bit field, so a fifth row would need a
// wider field in kIndicatorFields.
constexpr ComboTableRow kNeedleTable[] = {
    {0, 45180, L"Vario", 0.0},   {1, 45181, L"Sc", 1.0}, {2, 45182, L"Netto", 2.0},
    {3, 45183, L"Relativ", 3.0}, kComboTableEnd,
};
// Five rows need three bits. The bits can also hold 5 to 7, for which there is no row here.
constexpr ComboTableRow kFirstNumberTable[] = {
    {0, 45184, L"Altitude", 0.0}, {1, 45185, L"Distance", 1.0},  {2, 45186, L"Glide Diff.", 2.0},
    {3, 45187, L"Speed", 3.0},    {4, 45188, L"Leg speed", 4.0}, kComboTableEnd,
};
// Four rows again fill their two bits completely, leaving no room for another choice.
constexpr ComboTableRow kSecondNumberTable[] = {
    {0, 45190, L"Avg.vario", 0.0}, {1, 45191, L"Time", 1.0}, {2, 45192, L"Flight time", 2.0},
    {3, 45193, L"Leg time", 3.0},  kComboTableEnd,
};

// The combos of the record's whole numbers.
struct IntCombo {
    int id;
    const ComboTableRow* table;
    // Where the int starts in the record, in bytes.
    std::size_t offset;
};
// Both OnInitDialog and OnOK loop over this, so a combo added here is loaded and stored without
// further code.
constexpr IntCombo kIntCombos[] = {
    {P::kStyleId, kStyleTable, lx1600record::kAudioStyle},
    {P::kScStyleId, kScStyleTable, lx1600record::kScAudioStyle},
    {P::kScVolumeId, kScVolumeTable, lx1600record::kScVolume},
};

// The display's bit fields of the indicator word, each the row id of its combo's table.
struct IndicatorField {
    int id;
    const ComboTableRow* table;
    // Position of the field's lowest bit in the word.
    int shift;
    // Number of bits. It has to cover the largest row id of the table and stay below 32, or the
    // shift in FieldMask would be undefined.
    int width;
};
// The fields lie end to end in bits 0 to 13 and must not overlap, because OnOK joins them with OR.
// Netto on the speed-command needle gives 2 << 2 = 8 and Speed as the first vario number gives 3
// << 4 = 48, together 56.
constexpr IndicatorField kIndicatorFields[] = {
    {P::kVarioNeedleId, kNeedleTable, 0, 2},         {P::kScNeedleId, kNeedleTable, 2, 2},
    {P::kVarioNumber1Id, kFirstNumberTable, 4, 3},   {P::kScNumber1Id, kFirstNumberTable, 7, 3},
    {P::kVarioNumber2Id, kSecondNumberTable, 10, 2}, {P::kScNumber2Id, kSecondNumberTable, 12, 2},
};

// The mask sits at bit 0: width 2 gives 3 and width 3 gives 7. It is therefore applied after
// shifting a field down, or before shifting it up.
constexpr std::uint32_t FieldMask(const IndicatorField& field) {
    return (1U << field.width) - 1U;
}

// Min, zero and max frequency, in the page's order.
constexpr CSpinField kFrequencyFields[] = {
    {P::kMinFrequencyId, P::kMinFrequencySpinId, P::kMinFrequency, P::kMaxFrequency},
    {P::kZeroFrequencyId, P::kZeroFrequencySpinId, P::kMinFrequency, P::kMaxFrequency},
    {P::kMaxFrequencyId, P::kMaxFrequencySpinId, P::kMinFrequency, P::kMaxFrequency},
};
// Matched to kFrequencyFields by index, so the two arrays must keep the same order and length.
constexpr std::size_t kFrequencyOffsets[] = {
    lx1600record::kMinFrequency, lx1600record::kZeroFrequency, lx1600record::kMaxFrequency};

// An index still at -1 after the lookup clears the selection, which OnOK takes as a sign to keep
// the stored value.
void FillNearest(const ComboTableRow* table, plat::ComboBox combo, double value) {
    int index = -1;
    ComboFillNearest(table, combo, value, index, true);
    combo.SetCurSel(index);
}

// The selected row's value; none without a selection.
bool SelectedValue(const ComboTableRow* table, plat::ComboBox combo, double& value) {
    // On false the caller's value is untouched. The caller chooses what to keep, since an
    // indicator field falls back to raw bits and not to a table figure.
    const int selected = combo.GetCurSel();
    if (selected < 0) {
        return false;
    }
    value = TableValueAt(table, ComboItemData(table, combo, selected));
    return true;
}

// Null without application settings; both users test for that before touching the record.
CSettings::HardwareGroup* Hardware() {
    CSettings* settings = GetAppSettings();
    return settings != nullptr ? &settings->hardware : nullptr;
}

} // namespace

// Runs while the base class's argument is being worked out, so it must not depend on any member of
// the page.
int CPageLX1600Audio::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageLX1600Audio::CPageLX1600Audio() : plat::PropertyPage(RegisterTemplate()) {}

// The window goes while this class's overrides can still be called, which would no longer hold in
// the base class's destructor.
CPageLX1600Audio::~CPageLX1600Audio() {
    Destroy();
}

bool CPageLX1600Audio::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    const CSettings::HardwareGroup* hardware = Hardware();
    // Returning here leaves m_loaded false: the combos stay empty, leaving is not checked and OK
    // writes nothing.
    if (hardware == nullptr) {
        // The ranges all the same, for whatever is typed.
        for (const CSpinField& field : kFrequencyFields) {
            field.Init(*this, kMinFrequency);
        }
        return true;
    }
    namespace r = lx1600record;
    const std::span<const std::uint8_t> record(hardware->lx1600Setting);
    for (const IntCombo& combo : kIntCombos) {
        FillNearest(combo.table, GetCombo(combo.id), r::GetInt(record, combo.offset));
    }
    for (std::size_t i = 0; i < std::size(kFrequencyFields); ++i) {
        // The shared index picks the field and its offset together: 0 is the minimum, 1 the zero
        // and 2 the maximum frequency.
        kFrequencyFields[i].Init(*this, r::GetInt(record, kFrequencyOffsets[i]));
    }
    // Unsigned, so that shifting right brings in zeros even when the top bit of the stored int is
    // set.
    const auto word = static_cast<std::uint32_t>(r::GetInt(record, r::kIndicators));
    for (const IndicatorField& field : kIndicatorFields) {
        // A word of 56 shifted by 2 is 14, and 14 & 3 = 2 selects Netto; shifted by 4 it is 3, and
        // 3 & 7 = 3 selects Speed.
        FillNearest(field.table, GetCombo(field.id), (word >> field.shift) & FieldMask(field));
    }
    // Comes after the last box is filled, as OnOK would otherwise be free to store controls that
    // do not yet show the record.
    m_loaded = true;
    return true;
}

bool CPageLX1600Audio::OnCommand(int id, unsigned code) {
    // Spin and edit commands are offered to each frequency field before the button and the base
    // class get them.
    for (const CSpinField& field : kFrequencyFields) {
        if (field.OnCommand(*this, id, code)) {
            return true;
        }
    }
    if (id == kTestId && code == plat::BN_CLICKED) {
        // At once, to the instrument in use: no setting the sheet could take back.
        if (auto* hardware = FindGlobal<CZelHardware>(L"Hardware")) {
            // Only a device of the LX 1600 class plays the demo; for others the cast is null and
            // nothing happens. Unsaved changes on the page are not passed along.
            hardware->CallDevice(0, [](CGpsDevice& device) {
                if (auto* lx = dynamic_cast<CLX1600Device*>(&device)) {
                    lx->AudioDemo();
                }
            });
        }
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// The reference to an array of three lets the compiler refuse any other size. After a failure the
// remaining entries keep their old contents, so the array is of use only when this returns true.
bool CPageLX1600Audio::ReadFrequencies(int (&hz)[3]) {
    // In the order of the page, so that the first field that does not read gets the focus.
    for (std::size_t i = 0; i < std::size(kFrequencyFields); ++i) {
        if (!kFrequencyFields[i].Read(*this, hz[i])) {
            return false;
        }
    }
    return true;
}

bool CPageLX1600Audio::OnKillActive() {
    // The frequencies are read for the check alone; nothing is stored until OK.
    if (m_loaded) {
        int hz[3] = {};
        if (!ReadFrequencies(hz)) {
            return false;
        }
    }
    return plat::PropertyPage::OnKillActive();
}

void CPageLX1600Audio::OnOK() {
    CSettings::HardwareGroup* hardware = Hardware();
    int hz[3] = {};
    // The sheet had the page let go before OK: a field that does not read now stores nothing.
    if (!m_loaded || hardware == nullptr || !ReadFrequencies(hz)) {
        return;
    }
    namespace r = lx1600record;
    const std::span<std::uint8_t> record(hardware->lx1600Setting);
    // The guard has passed, so all three frequencies are known before the first byte of the record
    // changes.
    r::SetValid(record);
    for (const IntCombo& combo : kIntCombos) {
        double value = 0.0;
        // Without a selection the write is skipped, which leaves the stored int alone even if no
        // row stands for it.
        if (SelectedValue(combo.table, GetCombo(combo.id), value)) {
            r::SetInt(record, combo.offset, static_cast<std::int32_t>(value));
        }
    }
    for (std::size_t i = 0; i < std::size(kFrequencyFields); ++i) {
        r::SetInt(record, kFrequencyOffsets[i], hz[i]);
    }
    // A field without a selection keeps its bits.
    std::uint32_t word = 0;
    // Read before the word is written back, as fields without a selection take their bits from
    // here. The new word starts at 0, so bits above the six fields, from 14 up, are stored as 0.
    const auto old = static_cast<std::uint32_t>(r::GetInt(record, r::kIndicators));
    for (const IndicatorField& field : kIndicatorFields) {
        double value = 0.0;
        // The old word is only shifted here and still carries the higher fields; the mask below
        // removes them.
        const std::uint32_t bits = SelectedValue(field.table, GetCombo(field.id), value)
                                       ? static_cast<std::uint32_t>(RoundHalfUp(value))
                                       : (old >> field.shift);
        // Masking before the shift keeps a value too large for its field from spilling into the
        // next one.
        word |= (bits & FieldMask(field)) << field.shift;
    }
    // The record's int is signed, so the word is cast back; the bit pattern stays the same.
    r::SetInt(record, r::kIndicators, static_cast<std::int32_t>(word));
    // Marks the record as changed but never asks for eeprom storage; that bit comes from the other
    // page's tick box.
    MarkSettingsChanged(SettingsChange::kLx1600);
}
