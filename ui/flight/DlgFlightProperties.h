#pragma once

#include "core/types/Unknown.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/TimerButton.h"

#include <array>

class CPlaneData;

// The values that change during a flight (template 168): altitude and QNH (linked or not),
// MacCready, bugs, wing load, altitude resolution and the instrument's volume, read from and
// written to the live "Settings".
//
// Shown altitude = GPS altitude + altitude correction + QNH altitude offset, and the QNH is
// 101325 Pa + offset / 0.085 m per Pa. While altitude and QNH are linked, typing an altitude
// moves the QNH; otherwise it moves the correction.
//
// Four step buttons under the fields (large up, small up, small down, large down; the Up and
// Down keys give the small steps; Left and Right move between the controls) act on the field
// that last had the focus. OK reads every field first and stores nothing while one of them
// does not read as a finite value in its range (the pilot is told, the dialog stays open);
// bugs are held within 0..30 % and the volume within 0..100, a volume that is no whole number
// becomes unknown. When the inactivity time-out elapses the shown values are taken (IDOK).
//
// "ETE" opens the estimate method dialog; "Soaring time" (only while airborne) the soaring
// begin time dialog, and a new soaring begin starts the flight optimisation ("FltOpt") over.
class CDlgFlightProperties : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 168;
    // The focus fields (and step targets) the caller may name.
    static constexpr int kFieldAltitude = 60001;
    static constexpr int kFieldQnh = 60002;
    static constexpr int kFieldMacCready = 60003;
    static constexpr int kFieldBugs = 60004;
    static constexpr int kFieldLoad = 60005;
    static constexpr int kFieldAltRes = 60006;
    static constexpr int kFieldVolume = 1081;

    // Controls.
    static constexpr int kAltLabelId = 1101;
    static constexpr int kAltitudeId = 1072;
    static constexpr int kLinkedId = 1100;
    static constexpr int kQnhLabelId = 1102;
    static constexpr int kQnhId = 1074;
    static constexpr int kMcLabelId = 1103;
    static constexpr int kMcId = 1076;
    static constexpr int kBugsLabelId = 1104;
    static constexpr int kBugsId = 1078;
    static constexpr int kLoadLabelId = 1105;
    static constexpr int kLoadId = 1080;
    static constexpr int kAltResLabelId = 1106;
    static constexpr int kAltResId = 1082;
    static constexpr int kVolumeLabelId = 1107;
    static constexpr int kVolumeId = 1081;
    static constexpr int kEteId = 1083;
    static constexpr int kSoaringTimeId = 1089;
    static constexpr int kLargeUpId = 1084;
    static constexpr int kSmallUpId = 1085;
    static constexpr int kOkId = 1088;
    static constexpr int kSmallDownId = 1086;
    static constexpr int kLargeDownId = 1087;
    static constexpr unsigned kInvalidEntryId = 45079;

    // focusField: one of the kField* values gets the focus first (any other: the default).
    // plane: the map window's aircraft state (null: no map window). The caller cancels the map
    // window's pending automatic opening itself. It must outlive the dialog.
    CDlgFlightProperties(plat::Window* parent, int focusField, const CPlaneData* plane);
    ~CDlgFlightProperties() override;

    // The field the step buttons act on (a kField* value).
    int GetStepTarget() const { return m_stepTarget; }

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    bool PreTranslateMessage(const plat::Message& msg) override;
    void OnOK() override;

private:
    void OnAltitudeChanged();
    void OnQnhChanged();
    void UpdateMcLabel();
    void UpdateLoadLabel();
    void Step(int id);
    // Left and Right: the focus to the previous or next field or button.
    void MoveFocus(bool next);
    void OpenEte();
    void OpenSoaringTime();

    const CPlaneData* m_plane = nullptr;
    int m_focusField = 0;
    int m_stepTarget = kFieldAltitude;
    double m_gpsAltitude = UnknownValue; // metres, at opening
    double m_correction = 0.0;           // "Settings" altOffset while editing
    double m_qnhOffset = 0.0;            // "Settings" qnhCorrection while editing
    // Set while a change handler (or the initialisation) writes a field itself.
    bool m_reentry = false;
    // Set while a dialog opened from this one is open: the keys are that dialog's.
    bool m_busy = false;
    std::array<CTimerButton, 4> m_stepButtons;
};
