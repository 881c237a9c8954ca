#pragma once

#include "config/settings/SettingsChanges.h"
#include "ui/TimeoutDialog.h"

class CHoverButton;

// Switches the layers of the current map profile on and off (template 211): nine large
// buttons in check mode. OK (also the time-out) stores them into the profile and applies the
// settings change of task, waypoints, map and airspace, ending with 1; Cancel ends with 2.
// Without a current map profile every button shows unchecked and nothing is stored.
class CDlgDisplayOptions : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 211;
    static constexpr int kMapId = 1071;
    static constexpr int kAirspaceId = 1072;
    static constexpr int kWaypointsId = 1073;
    static constexpr int kTaskId = 1074;
    static constexpr int kNavBoxesId = 1075;
    static constexpr int kTrackId = 1076;
    static constexpr int kOptimizationId = 1077;
    static constexpr int kFaiAreaId = 1078;
    static constexpr int kTerrainId = 1079;
    // Task, waypoints, map and airspace.
    static constexpr std::uint32_t kChangeMask = SettingsChange::kMapContents;

    explicit CDlgDisplayOptions(plat::Window* parent);
    ~CDlgDisplayOptions() override;

    // The button `id` (null before the window exists or for another id).
    CHoverButton* Button(int id) const;

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    QWidget* CreateControl(const plat::DlgControl& row, QWidget* parent) override;
};
