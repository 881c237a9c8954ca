#pragma once

#include "navdata/task/TaskPoint.h"
#include "ui/TimeoutDialog.h"
#include "ui/base/TimerButton.h"

#include <array>
#include <string>

// Edits one point of the task being edited ("EditTask"): its name, elevation and observation
// zone ("Task point", template 194, soft keys OK / Cancel / Help, no time-out).
//
// The name is taken as soon as the name field loses the focus: a name that a waypoint of
// "WpContainer" has (in any letter case) moves the point to that waypoint, and the task is
// recalculated. The rest is written on OK. Cancel puts the point back as it was when the
// dialog opened, zone included. A null point shows empty fields and OK ends without changes.
//
// Four auto-repeat step buttons act on the field that last had the focus; Up and Down give the
// small step. Numbers are read without the process locale and checked: angles 0..360 (the
// orientation) and 0..180 (the sector half-angles), radii not negative and Radius2 not above
// Radius1, the elevation -500..10000 m. A field that does not read or lies outside its range
// keeps the dialog open and takes the focus with its text selected; nothing is changed then.
class CDlgTaskPoint : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 194;

    static constexpr int kNameId = 1023;
    static constexpr int kPickId = 1205;
    static constexpr int kElevationId = 1082;
    static constexpr int kDirectionId = 1025;
    static constexpr int kAngle12LabelId = 1143;
    static constexpr int kAngle12Id = 1072;
    static constexpr int kRadius1Id = 1078;
    static constexpr int kAngle1LabelId = 1140;
    static constexpr int kAngle1Id = 1080;
    static constexpr int kRadius2LabelId = 1141;
    static constexpr int kRadius2Id = 1076;
    static constexpr int kAngle2LabelId = 1142;
    static constexpr int kAngle2Id = 1074;
    static constexpr int kAreaId = 1071;
    static constexpr int kLineId = 1070;
    static constexpr int kLargeUpId = 1127;
    static constexpr int kSmallUpId = 1128;
    static constexpr int kDefaultZoneId = 1129;
    static constexpr int kSmallDownId = 1130;
    static constexpr int kLargeDownId = 1131;

    // The elevation a typed or stepped value must lie in (metres).
    static constexpr double kMinElevation = -500.0;
    static constexpr double kMaxElevation = 10000.0;

    // point: a point of "EditTask" (or null); it must stay where it is while the dialog runs.
    CDlgTaskPoint(plat::Window* parent, CTaskPoint* point);
    ~CDlgTaskPoint() override;

    // Makes template 194 known (done by the constructor).
    static int RegisterTemplate();

    // The field the step buttons act on (its id; the name field at the start).
    int GetStepTarget() const { return m_stepTarget; }
    // One step of a step button (its id) on the step target; nothing for the name, the
    // direction, a disabled field or without a point.
    void Step(int buttonId);

    int DoModal() override;
    bool PreTranslateMessage(const plat::Message& msg) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // The point's values into the fields, then the enabling rules.
    void FillFields();
    void UpdateEnabling();
    void UpdateTitle();
    // A name typed (or picked) becomes the point's name; a waypoint of that name places the
    // point; the task is recalculated and the name and elevation shown anew.
    void TakeName(bool picked);
    // Left / Right: the focus to the previous / next control that takes it, in the template's
    // order, round the end.
    void MoveFocus(bool next);
    // The go-to dialog as a waypoint picker, starting at the name field's text.
    void PickWaypoint();
    // The point as it was at the start, the task recalculated when the dialog had changed it.
    void Restore();
    // Focus on a field with its whole text selected (also the edit of a combo box).
    void FocusField(int id);
    // The name field's text as a name: control characters become blanks.
    std::wstring TypedName() const;

    CTaskPoint* m_point = nullptr;
    CTaskPoint m_backup;
    int m_stepTarget = kNameId;
    bool m_busy = false;         // another dialog runs on top of this one
    bool m_recalculated = false; // the name handling recalculated the task
    bool m_restored = false;
    bool m_ended = false; // OK or Cancel has ended the dialog
    std::array<CTimerButton, 4> m_stepButtons;
};
