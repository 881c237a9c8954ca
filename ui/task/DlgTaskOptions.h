#pragma once

#include "ui/TimeoutDialog.h"
#include "ui/base/TimerButton.h"

#include <array>
#include <string>

// Name and task time of the task being edited ("EditTask"), the MacCready value and the two
// task navigation switches of the settings (template 214).
//
// Four step buttons under the fields (large up, small up, small down, large down; the Up and
// Down keys give the small steps) act on the field that last had the focus. OK reads every
// field before storing anything: a task time or MacCready that does not read as a number of
// at least 0 keeps the dialog open with that field selected, and nothing is stored.
class CDlgTaskOptions : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 214;
    static constexpr int kNameId = 1074;
    static constexpr int kTaskTimeId = 1180;
    static constexpr int kMcId = 1259;
    static constexpr int kMcGroupId = 1258;
    static constexpr int kAutoAdvanceId = 1071;
    static constexpr int kFinish1000mId = 1072;
    static constexpr int kLargeUpId = 1243;
    static constexpr int kSmallUpId = 1244;
    static constexpr int kSmallDownId = 1245;
    static constexpr int kLargeDownId = 1246;
    static constexpr unsigned kInvalidEntryId = 45196;

    explicit CDlgTaskOptions(plat::Window* parent);
    ~CDlgTaskOptions() override;

    // The field the step buttons act on (kMcId or kTaskTimeId), -1 before either had the focus.
    int GetStepTarget() const { return m_stepTarget; }

    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    bool PreTranslateMessage(const plat::Message& msg) override;
    void OnOK() override;

private:
    // One step of the button `id` on the step target.
    void Step(int id);
    // "Mc [unit] - speed to fly at the typed value".
    void UpdateMcLabel();
    // Tells the user that a field does not read and gives it the focus with its text selected.
    void RefuseEntry(int id);

    std::array<CTimerButton, 4> m_stepButtons;
    int m_stepTarget = -1;
};
