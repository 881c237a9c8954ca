/*
 * Lets the user pick the program's language and display units, by single combos or by a metric or
 * imperial preset. Unit names travel as texts: OnInitDialog copies them from the application
 * settings into the sheet, FillUnitCombos selects the matching rows, and OnOK puts the selected
 * texts back into the sheet. The presets rewrite the sheet's texts and refill the combos from
 * them. The language takes another path: OnOK activates it directly and records it in the
 * registry. m_languagePaths ties the sorted language combo to the files behind it and must be
 * rebuilt together with it.
 */
#include "ui/settings/PageUnits.h"

#include "config/settings/LanguageFiles.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelRegConfig.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/os/Registry.h"
#include "ui/languages/DlgLanguages.h"
#include "ui/languages/LanguageSwitch.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageUnits;

// The unit rows, each with its factor from SI.
constexpr ComboTableRow kDistanceRows[] = {
    {0, 0, L"km", 0.001},
    {1, 0, L"nm", 0.0005396127},
    {2, 0, L"ml", 0.0006213712},
    kComboTableEnd,
};
// Values are multiplied by the factor for display: 1000 m times 3.2808399 gives about 3281 ft.
constexpr ComboTableRow kAltitudeRows[] = {
    {0, 0, L"m", 1.0},
    {1, 0, L"ft", 3.2808399},
    kComboTableEnd,
};
// Shared by the speed and the XC speed combo, so a change here affects both. Example: 10 m/s is 36
// km/h.
constexpr ComboTableRow kSpeedRows[] = {
    {0, 0, L"m/s", 1.0},         {1, 0, L"km/h", 3.6}, {2, 0, L"kts", 1.942606},
    {3, 0, L"mph", 2.236937682}, kComboTableEnd,
};
// Kept apart from the speed rows because climb uses feet per minute: 2 m/s is about 394 fpm.
constexpr ComboTableRow kVertSpeedRows[] = {
    {0, 0, L"m/s", 1.0},
    {1, 0, L"kts", 1.942606},
    {2, 0, L"fpm", 196.850394},
    kComboTableEnd,
};
// The base is pascal. The first two rows differ only in name: 101325 Pa is 1013.25 in either, and
// about 29.92 inHg.
constexpr ComboTableRow kPressureRows[] = {
    {0, 0, L"mbar", 0.01},         {1, 0, L"hPa", 0.01}, {2, 0, L"mmHg", 0.0075006156},
    {3, 0, L"inHg", 0.0002952998}, kComboTableEnd,
};
// A load of 40 kg/m2 comes to about 8.19 lb/ft2.
constexpr ComboTableRow kLoadRows[] = {
    {0, 0, L"kg/m2", 1.0},
    {1, 0, L"lb/ft2", 0.20481614514},
    kComboTableEnd,
};

// Rows of the unit combos, top to bottom.
constexpr int kUnitTop = 31;
// Row 3, for example, starts at 31 + 3 * 13 = 70.
constexpr int kUnitStep = 13;
constexpr int UnitY(int row) {
    return kUnitTop + row * kUnitStep;
}
constexpr int kLabelX = 4;
constexpr int kLabelWidth = 74;
constexpr int kComboX = 80;
constexpr int kComboWidth = 76;
// Row 8 is the first one below the eight combos (rows 0 to 7), so the buttons start at 31 + 104 +
// 2 = 137 and, 14 high, end at 151 inside the page's 153. A further unit row needs a taller page.
constexpr int kButtonsY = UnitY(8) + 2;

// Places the label 2 units below the top of its combo so that their texts line up.
constexpr DlgControl UnitLabel(int row, const wchar_t* label) {
    return {ControlKind::Static,
            plat::IDC_STATIC,
            0,
            label,
            DlgRect(kLabelX, UnitY(row) + 2, kLabelWidth, 9),
            0};
}
constexpr DlgControl UnitCombo(int row, int id) {
    return {ControlKind::ComboDropList,
            id,
            0,
            nullptr,
            DlgRect(kComboX, UnitY(row), kComboWidth, 80),
            0};
}

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Language", DlgRect(2, 0, 156, 29), 0},
    {ControlKind::ComboDropList, P::kLanguageId, 0, nullptr, DlgRect(6, 11, 100, 80),
     plat::kCtlSorted},
    {ControlKind::Button, P::kManageId, 0, L"Manage...", DlgRect(110, 10, 44, 14), 0},
    UnitLabel(0, L"Distance"),
    UnitCombo(0, P::kDistanceId),
    UnitLabel(1, L"Altitude"),
    UnitCombo(1, P::kAltitudeId),
    UnitLabel(2, L"Speed"),
    UnitCombo(2, P::kSpeedId),
    UnitLabel(3, L"XC Speed"),
    UnitCombo(3, P::kXcSpeedId),
    UnitLabel(4, L"Load"),
    UnitCombo(4, P::kLoadId),
    UnitLabel(5, L"Vertical speed"),
    UnitCombo(5, P::kVertSpeedId),
    UnitLabel(6, L"Pressure"),
    UnitCombo(6, P::kPressureId),
    UnitLabel(7, L"Latitude/Longitude"),
    UnitCombo(7, P::kLatLonId),
    {ControlKind::Button, P::kMetricId, 0, L"Set to metric", DlgRect(4, kButtonsY, 74, 14), 0},
    {ControlKind::Button, P::kImperialId, 0, L"Set to imperial", DlgRect(82, kButtonsY, 74, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Units", 160, 153, kControls};

// The presets, in the order of the sheet's unit texts; the coordinate format stays.
struct Preset {
    SettingsSheetAccess::UnitText text;
    const wchar_t* metric;
    const wchar_t* imperial;
};
// Each text has to name a row of its unit's table above, since the combos are selected by text; a
// spelling the table lacks would leave the combo without a selection.
constexpr Preset kPresets[] = {
    {SettingsSheetAccess::kUnitDistance, L"km", L"ml"},
    {SettingsSheetAccess::kUnitAltitude, L"m", L"ft"},
    {SettingsSheetAccess::kUnitSpeed, L"km/h", L"mph"},
    {SettingsSheetAccess::kUnitXcSpeed, L"km/h", L"mph"},
    {SettingsSheetAccess::kUnitVertSpeed, L"m/s", L"kts"},
    {SettingsSheetAccess::kUnitPressure, L"mbar", L"inHg"},
    {SettingsSheetAccess::kUnitLoad, L"kg/m2", L"lb/ft2"},
};

} // namespace

// The one list that ties a combo to its sheet text and its rows; both filling and storing walk
// through it. A new unit needs an entry here and a copy of its current name in OnInitDialog. The
// list is built on first use and shared by all pages.
const std::vector<CPageUnits::UnitCombo>& CPageUnits::UnitCombos() {
    static const std::vector<UnitCombo> combos = {
        {kDistanceId, SettingsSheetAccess::kUnitDistance, kDistanceRows},
        {kAltitudeId, SettingsSheetAccess::kUnitAltitude, kAltitudeRows},
        {kSpeedId, SettingsSheetAccess::kUnitSpeed, kSpeedRows},
        {kXcSpeedId, SettingsSheetAccess::kUnitXcSpeed, kSpeedRows},
        {kLoadId, SettingsSheetAccess::kUnitLoad, kLoadRows},
        {kVertSpeedId, SettingsSheetAccess::kUnitVertSpeed, kVertSpeedRows},
        {kPressureId, SettingsSheetAccess::kUnitPressure, kPressureRows},
        {kLatLonId, SettingsSheetAccess::kUnitLatLonMask, LatLonFormatTable},
    };
    return combos;
}

int CPageUnits::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageUnits::CPageUnits(SettingsSheetAccess& sheet)
    : plat::PropertyPage(RegisterTemplate()), m_sheet(sheet) {}

CPageUnits::~CPageUnits() {
    Destroy();
}

bool CPageUnits::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    // Without application settings the sheet's texts stay as they are, and the combos are filled
    // from those.
    if (const CSettings* settings = GetAppSettings()) {
        const UnitConfig& units = settings->units;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitDistance) = units.distance.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitAltitude) = units.altitude.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitSpeed) = units.speed.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitVertSpeed) = units.vario.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitXcSpeed) = units.xcSpeed.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitPressure) = units.pressure.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitLoad) = units.wingLoad.name;
        m_sheet.UnitTextAt(SettingsSheetAccess::kUnitLatLonMask) = units.latLonMask;
        // The settings keep days, the sheet hours.
        const double days = settings->utcOffsetSetting;
        // A value below -99 days is no real offset but the automatic setting, so it is passed on
        // as the marker and not multiplied. Otherwise 0.125 days becomes 3 hours.
        m_sheet.UtcOffsetHours() = days < -99.0 ? CSettings::kUtcOffsetAutomatic : days * 24.0;
    }
    FillLanguages();
    // Has to follow the copying above, because the selections come from the sheet's texts.
    FillUnitCombos(true);
    return true;
}

// Refills the combos and selects in each the row named by the sheet's text. Selections not yet
// taken into the sheet are replaced.
void CPageUnits::FillUnitCombos(bool withLatLon) {
    for (const UnitCombo& combo : UnitCombos()) {
        // The sheet learns of a picked coordinate format only in OnOK; a refill after a preset
        // would select the older text and lose the pick.
        if (!withLatLon && combo.text == SettingsSheetAccess::kUnitLatLonMask) {
            continue;
        }
        plat::ComboBox box = GetCombo(combo.id);
        int index = -1;
        const std::wstring& text = m_sheet.UnitTextAt(combo.text);
        ComboFillTable(combo.rows, box, text.c_str(), index, true);
        box.SetCurSel(index);
    }
}

// Changes the sheet's texts and the combos only; the settings do not change here.
void CPageUnits::ApplyPreset(bool imperial) {
    for (const Preset& preset : kPresets) {
        m_sheet.UnitTextAt(preset.text) = imperial ? preset.imperial : preset.metric;
    }
    // The coordinate format keeps what the pilot may have picked already.
    FillUnitCombos(false);
}

bool CPageUnits::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kMetricId:
        case kImperialId:
            ApplyPreset(id == kImperialId);
            return true;
        case kManageId:
            ManageLanguages();
            return true;
        default:
            break;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Takes the text of each selected row, not its number, into the sheet: the second distance row
// arrives as "nm".
void CPageUnits::OnOK() {
    for (const UnitCombo& combo : UnitCombos()) {
        const plat::ComboBox box = GetCombo(combo.id);
        const int selected = box.GetCurSel();
        // A stored name the table lacks shows no row: it stays as it was.
        if (selected < 0) {
            continue;
        }
        if (const wchar_t* text = ComboItemText(combo.rows, box, selected)) {
            m_sheet.UnitTextAt(combo.text) = text;
        }
    }
    m_sheet.UtcOffsetHours() = CSettings::kUtcOffsetAutomatic;
    // A language that cannot be loaded does not stop OK: StoreLanguage returns without a result
    // and the units are still marked as changed.
    StoreLanguage();
    MarkSettingsChanged(SettingsChange::kUnits);
}

// Rebuilds the language combo from a scan of the program's language files and selects the one
// recorded in the registry. It runs again after the manager dialog, so it clears the combo and the
// paths together; otherwise old indexes would point at wrong files.
void CPageUnits::FillLanguages() {
    plat::ComboBox box = GetCombo(kLanguageId);
    box.ResetContent();
    m_languagePaths.clear();

    std::wstring chosen;
    (void)plat::Registry::Root(plat::RegRoot::CurrentUser)
        .GetString(CZelRegConfig::SectionKey(lang::kLanguageSection), lang::kLanguageValue, chosen);
    // An empty path stands for the built-in texts, here as in StoreLanguage. The registry holds a
    // bare file name, which is completed with the program folder.
    const std::wstring selectPath =
        chosen.empty() || codec::EqualsNoCaseAscii(chosen, lang::kBuiltInName)
            ? std::wstring()
            : lang::MakeProgramFolderPath(chosen);
    lang::LanguageScan scan = lang::ProgramLanguageScan();
    scan.wantList = false;
    const lang::LanguageScanResult found = lang::FillLanguageList(scan, selectPath);

    // The combo sorts its entries: each carries the index of its path, and the one to select
    // is looked up by that index once all are in.
    for (std::size_t i = 0; i < found.combo.size(); ++i) {
        m_languagePaths.push_back(found.combo[i].path);
        box.AddString(found.combo[i].text, static_cast<std::intptr_t>(i));
    }
    // Suppose English, German and Czech were added as 0, 1 and 2. Sorted, they read Czech,
    // English, German, so position 1 is found in combo row 2. Without a match nothing is selected.
    int select = -1;
    for (int i = 0; i < box.GetCount(); ++i) {
        if (box.GetItemData(i) == found.position) {
            select = i;
        }
    }
    box.SetCurSel(select);
    // A single entry leaves nothing to choose.
    EnableItem(kLanguageId, box.GetCount() > 1);
}

// The list is read again once the dialog has closed, since the set of files or the recorded choice
// may differ by then.
void CPageUnits::ManageLanguages() {
    CDlgLanguages dialog(this);
    dialog.DoModal();
    FillLanguages();
}

// Activates the selected language first and records it afterwards, so a file that fails to load
// leaves the registry and the help file as they were.
void CPageUnits::StoreLanguage() {
    const plat::ComboBox box = GetCombo(kLanguageId);
    const int selected = box.GetCurSel();
    // The item data, not the combo row, leads to the path because the combo is sorted. No
    // selection becomes -1 and ends the method below.
    const std::intptr_t entry = selected >= 0 ? box.GetItemData(selected) : -1;
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_languagePaths.size()) {
        return;
    }
    const std::wstring& path = m_languagePaths[static_cast<std::size_t>(entry)];
    // These defaults describe the built-in texts; a loaded file replaces the name, and the help
    // file only if it names one.
    std::wstring name = lang::kBuiltInName;
    std::wstring helpFile = lang::kBuiltInHelp;
    if (path.empty()) {
        ActivateBuiltInTexts();
    } else {
        lang::LoadedLanguage loaded;
        // A file removed or spoilt since the list was made is not chosen: the texts stay.
        if (!lang::LoadLanguageFile(path, loaded) || !ActivateLanguage(loaded)) {
            return;
        }
        // Only the file name is kept, matching FillLanguages, which puts the program folder in
        // front of it again.
        name = std::filesystem::path(path).filename().wstring();
        if (!loaded.file.helpName.empty()) {
            helpFile = loaded.file.helpName;
        }
    }
    (void)plat::Registry::Root(plat::RegRoot::CurrentUser)
        .SetString(CZelRegConfig::SectionKey(lang::kLanguageSection), lang::kLanguageValue, name);
    if (CSettings* settings = GetAppSettings()) {
        settings->helpFile = helpFile;
    }
    // A file with lines it could not use says so over the program's window.
    ShowPendingLanguageNotice(Sheet() != nullptr ? Sheet()->ParentWindow() : nullptr);
}
