#pragma once

#include "ui/TimeoutDialog.h"

// The question before the program closes ("Exit", template 256): "Yes" (6) or "No" (7), and
// whether the settings profile and the waypoints and tasks are saved on the way out.
//
// "Save profile" can be chosen only when the caller allows saving the profile; "Save
// waypoints and tasks" only while "WpContainer" or "RteContainer" holds changes. The choices
// of the boxes that could be changed are kept for the next time in the registry store
// ("RegConfig", section "SaveOptions", keys "Profile" and "WpRte", default 1) when the dialog
// goes. Escape ends it with IDCANCEL (2), which leaves the program running as "No" does. Not
// full screen, no soft-key bar, no time-out.
class CDlgClose : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 256;
    static constexpr int kProfileId = 1071;
    static constexpr int kWaypointsId = 1072;

    CDlgClose(plat::Window* parent, bool mayProfile);
    ~CDlgClose() override;

    // The choices, read as the dialog goes: save-profile is always true when the caller did
    // not allow saving the profile (the caller then decides alone).
    bool GetSaveProfile() const { return m_saveProfile; }
    bool GetSaveWaypoints() const { return m_saveWaypoints; }

    plat::LResult OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) override;

    // Makes template 256 known (done by the constructor).
    static int RegisterTemplate();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;

private:
    void ReadChoices();

    bool m_mayProfile = false;
    bool m_waypointsChanged = false;
    bool m_saveProfile = true;
    bool m_saveWaypoints = true;
};

// The answer of the exit question as the frame uses it.
struct ExitChoice {
    int result = 0; // 6 Yes, 7 No, 2 cancelled (Escape)
    bool saveProfile = true;
    bool saveWaypoints = true;
};
ExitChoice AskExit(plat::Window* parent, bool mayProfile);
