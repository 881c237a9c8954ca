#pragma once

#include "core/text/ComboTable.h"
#include "platform/gui/dialog/PropertySheet.h"
#include "ui/settings/SettingsSheetAccess.h"

#include <string>
#include <vector>

// The "Units" page of the settings sheet (template 146): the display unit of eight quantities,
// the metric and imperial presets, and the language of the program's texts.
//
// The unit choice lives in the sheet, not in the settings: the page fills the sheet's unit
// texts from the settings when it is first shown and writes the chosen rows back on OK; the
// sheet applies them after OK, before the change mask. OK also sets the sheet's UTC offset to
// automatic. The language choice takes effect at once on OK.
class CPageUnits : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 146;

    static constexpr int kLanguageId = 1028; // sorted combo
    static constexpr int kManageId = 1085;
    static constexpr int kDistanceId = 1023;
    static constexpr int kAltitudeId = 1024;
    static constexpr int kSpeedId = 1025;
    static constexpr int kXcSpeedId = 1029;
    static constexpr int kLoadId = 1031;
    static constexpr int kVertSpeedId = 1026;
    static constexpr int kPressureId = 1030;
    static constexpr int kLatLonId = 1027;
    static constexpr int kMetricId = 1083;
    static constexpr int kImperialId = 1084;

    // One unit combo: its control, the sheet text it edits and its rows (text, factor from SI).
    struct UnitCombo {
        int id;
        SettingsSheetAccess::UnitText text;
        const ComboTableRow* rows;
    };
    static const std::vector<UnitCombo>& UnitCombos();

    explicit CPageUnits(SettingsSheetAccess& sheet);
    ~CPageUnits() override;

    // Makes template 146 known (done by the constructor).
    static int RegisterTemplate();

    // The library path of each entry of the language combo, by entry (empty: the program's
    // own texts).
    const std::vector<std::wstring>& LanguagePaths() const { return m_languagePaths; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // The unit combos filled from their tables, the row of the sheet's text selected; the
    // coordinate format's only `withLatLon`.
    void FillUnitCombos(bool withLatLon);
    void ApplyPreset(bool imperial);
    // The language combo filled from the installed libraries, the current one selected.
    void FillLanguages();
    void ManageLanguages();
    void StoreLanguage();

    SettingsSheetAccess& m_sheet;
    std::vector<std::wstring> m_languagePaths;
};
