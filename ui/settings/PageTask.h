#pragma once

#include "platform/gui/dialog/PropertySheet.h"

#include <memory>

class CColourPicker;
class CObsZone;

// The "Task" page of the settings sheet: the three default observation zones of the task
// options (start, turnpoint, finish) and how the map profile of the sheet draws the task and
// its zones. The zone shown is chosen with "Type"; its values go back into the task options
// when another type is chosen or the sheet closes with OK. An angle or radius that does not
// read shows "Invalid entry on page [Task]!": the fields before it have reached the zone
// already, the page stays on the zone shown, and on OK the display values are not stored.
class CPageTask : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 213;
    static constexpr int kTypeId = 1026;
    static constexpr int kLineOnlyId = 1169;
    static constexpr int kDirectionId = 1170;
    static constexpr int kAngle12LabelId = 1143;
    static constexpr int kAngle12Id = 1175;
    static constexpr int kRadius1Id = 1172;
    static constexpr int kAngle1LabelId = 1140;
    static constexpr int kAngle1Id = 1173;
    static constexpr int kRadius2LabelId = 1141;
    static constexpr int kRadius2Id = 1174;
    static constexpr int kAngle2LabelId = 1142;
    static constexpr int kAngle2Id = 1171;
    static constexpr int kZoneColourId = 1168;
    static constexpr int kZoneFillId = 1027;
    static constexpr int kTaskColourId = 1084;
    static constexpr int kShowTaskId = 1075;
    static constexpr unsigned kInvalidEntryId = 45200;

    // Zone types of the "Type" combo (its item data).
    static constexpr int kStart = 0;
    static constexpr int kPoint = 1;
    static constexpr int kFinish = 2;

    CPageTask();
    ~CPageTask() override;

    // Makes template 213 known (done by the constructor).
    static int RegisterTemplate();

    // The zone type whose values the controls show.
    int ShownType() const { return m_type; }
    CColourPicker* ZoneColour() const;
    CColourPicker* TaskColour() const;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    static CObsZone* Zone(int type);
    void LoadZone(int type);
    // False at the first text that does not read (it has the focus then).
    bool StoreZone(int type);
    void UpdateEnabling();
    void OnTypeChanged();
    void ShowInvalidEntry();

    std::unique_ptr<CColourPicker> m_zoneColour;
    std::unique_ptr<CColourPicker> m_taskColour;
    int m_type = kStart;
    bool m_changingType = false;
};
