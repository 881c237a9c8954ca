#pragma once

#include "navdata/target/TeamPoint.h"
#include "ui/TimeoutDialog.h"

#include <string>

// The pilot types a team code with large keys ("Team", template 165) and goes to it: OK (the
// soft key "Goto" or the "Goto" key) cleans the typed text to base-36 digits in upper case
// and keeps it as the dialog's team point, which the caller makes the target. "Setup" opens
// the team setup (reference point and code key). No inactivity time-out.
class CDlgTeam : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 165;
    static constexpr int kMenuBarId = 319;
    static constexpr int kCodeId = 1069;
    static constexpr int kBackId = 1099;
    // "A" to "Z": 1070 to 1095; "0" to "9": 1100 to 1109.
    static constexpr int kFirstLetterId = 1070;
    static constexpr int kLastLetterId = 1095;
    static constexpr int kFirstDigitId = 1100;
    static constexpr int kLastDigitId = 1109;
    static constexpr int kGotoId = 1096;
    static constexpr int kSetupCommand = 32082;

    explicit CDlgTeam(plat::Window* parent);
    ~CDlgTeam() override;

    // Makes template 165 known (done by the constructor).
    static int RegisterTemplate();

    // The character a key types; 0 for any other id.
    static wchar_t KeyCharacter(int id);

    // After OK: the cleaned code.
    const CTeamPoint& GetTeamPoint() const { return m_team; }
    // True while the setup dialog opened from here is open (the keys are off meanwhile).
    bool IsChildOpen() const { return m_childOpen; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    // The code text into the edit, the caret at its end and in view, the focus on the edit.
    void ShowCode();
    void Append(wchar_t ch);
    void Backspace();
    void RunSetup();

    std::wstring m_code;
    CTeamPoint m_team;
    bool m_childOpen = false;
};
