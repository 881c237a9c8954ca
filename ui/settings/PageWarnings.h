#pragma once

#include "platform/gui/dialog/PropertySheet.h"
#include "ui/lists/AwListCtrl.h"

// The warnings page of the settings sheet ("Warnings", template 225): which airspace kinds
// warn and how far ahead (time, distance, altitude reserve), whether airspace warnings show,
// the altitude warning (altitude, time ahead, shown or not), and "Activate all", which at once
// reactivates every airspace the pilot deactivated (on the airspace store: Cancel of the sheet
// keeps it).
//
// Leaving the page or OK reads every field first: a time that is no whole number, or a length
// that does not read (in the altitude or distance unit, or with its own unit suffix), gets the
// focus and keeps the sheet on the page; nothing of the page is stored then. The times are
// clamped into 10 to 600 s by their spins.
class CPageWarnings : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 225;
    static constexpr int kTypeListId = 1061;
    static constexpr int kShowAltitudeWarningId = 1070;
    static constexpr int kShowAirspaceWarningsId = 1071;
    static constexpr int kAsTimeId = 1072;
    static constexpr int kAsTimeSpinId = 1073;
    static constexpr int kAsDistanceId = 1074;
    static constexpr int kAsAltitudeId = 1075;
    static constexpr int kAltTimeId = 1076;
    static constexpr int kAltTimeSpinId = 1077;
    static constexpr int kAltAltitudeId = 1078;
    static constexpr int kActivateAllId = 1083;
    static constexpr int kMinTime = 10;
    static constexpr int kMaxTime = 600;

    CPageWarnings();
    ~CPageWarnings() override;

    // Makes template 225 known (done by the constructor).
    static int RegisterTemplate();

    CAwListCtrl& TypeList() { return m_types; }

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // The page's numbers as read from its fields, in metres and seconds.
    struct Values {
        int asTime = 0;
        double asDistance = 0.0;
        double asAltitude = 0.0;
        int altTime = 0;
        double altAltitude = 0.0;
    };
    // Reads every field; false with the focus on the first one that does not read.
    bool ReadFields(Values& values);
    bool ReadTime(int editId, int& seconds);
    bool ReadLength(int editId, double unitFactor, double& meters);
    // The spin takes a whole number typed into its field and the field shows it clamped.
    void ClampTimeEdit(int editId, int spinId);

    CAwListCtrl m_types;
};
