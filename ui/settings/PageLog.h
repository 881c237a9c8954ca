#pragma once

#include "platform/gui/dialog/PropertySheet.h"

// The log page of the settings sheet ("Log", template 220): the pilot and glider of the IGC
// flight logs (each field remembers the last ten texts in its drop-down, the class list
// offers the standard classes), the interval between two fixes in seconds (1 to 60) and
// whether the flight is logged at all. The logger reads these when it next needs them, so the
// page adds no change bit.
//
// Leaving the page or OK reads the interval first: a text that is no whole number gets the
// focus and keeps the sheet on the page, and nothing of the page is stored; a number outside
// 1 to 60 is clamped by the spin.
class CPageLog : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 220;
    static constexpr int kEnableId = 1071;
    static constexpr int kPilotId = 1072;
    static constexpr int kIntervalSpinId = 1073;
    static constexpr int kRegistrationId = 1074;
    static constexpr int kCompetitionIdId = 1085;
    static constexpr int kClassId = 1023;
    static constexpr int kIntervalId = 1086;
    static constexpr int kMinInterval = 1;
    static constexpr int kMaxInterval = 60;

    CPageLog();
    ~CPageLog() override;

    // Makes template 220 known (done by the constructor).
    static int RegisterTemplate();

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;
};
