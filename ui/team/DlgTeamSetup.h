#pragma once

#include "ui/TimeoutDialog.h"

// The team's reference point and code key ("Team setup", template 166). OK stores them into
// the live settings and ends with 1 once the longitude, the latitude and the key all read;
// otherwise the first field that does not read takes the focus and the dialog stays. "Select"
// takes the reference point from a waypoint or a recent target (the go-to list as a point
// picker). The key is up to four base-36 digits; an empty key is none (0).
class CDlgTeamSetup : public CTimeoutDialog {
public:
    static constexpr int kTemplateId = 166;
    static constexpr int kLongitudeId = 1235;
    static constexpr int kLatitudeId = 1236;
    static constexpr int kSelectId = 1237;
    static constexpr int kKeyId = 1076;
    static constexpr int kKeyLength = 4;

    explicit CDlgTeamSetup(plat::Window* parent);
    ~CDlgTeamSetup() override;

    // Makes template 166 known (done by the constructor).
    static int RegisterTemplate();

    // True while the point picker opened from here is open.
    bool IsChildOpen() const { return m_childOpen; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void SelectPoint();

    bool m_childOpen = false;
};
