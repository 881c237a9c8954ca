#pragma once

#include "platform/gui/dialog/PropertySheet.h"
#include "platform/gui/window/Messages.h"

#include <cstdint>

class SettingsSheetAccess;

// The misc page of the settings sheet ("Misc", template 149): the dialog time-out (seconds),
// the drag limit (pixels), the command bar, task bar and tap-and-hold options, whether the
// next start restores every setting to its default and registers on the Today list, the reset
// of the "do not show again" notices (on OK), the add-profile dialog, and the copy of the
// current map page's settings onto the other map page.
//
// Leaving the page or OK reads the two numbers first: a text that is no whole number gets the
// focus and keeps the sheet on the page, and nothing of the page is stored; a number outside
// 1 to 100 is clamped by its spin. A change of either bar option has the main frame lay out
// its full-screen view again.
//
// "Copy map settings..." is offered only on a map page: it asks, and on Yes the sheet closes
// as with OK and map page b becomes a copy of map page a once the change has been applied.
class CPageMisc : public plat::PropertyPage {
public:
    static constexpr int kTemplateId = 149;
    static constexpr int kTimeoutId = 1053;
    static constexpr int kDragLimitId = 1054;
    static constexpr int kShowCommandBarId = 1071;
    static constexpr int kTapHoldId = 1072;
    static constexpr int kTimeoutSpinId = 1073;
    static constexpr int kShowTaskBarId = 1074;
    static constexpr int kDragLimitSpinId = 1075;
    static constexpr int kResetDsaId = 1083;
    static constexpr int kAddProfileId = 1084;
    static constexpr int kCopyMapId = 1085;
    static constexpr int kRestoreDefaultsId = 1099;
    static constexpr int kRegisterTodayId = 1100;
    static constexpr int kMinValue = 1;
    static constexpr int kMaxValue = 100;
    static constexpr unsigned kCopyQuestionId = 45504;
    // The main frame's message to lay out its full-screen view again (lParam 0).
    static constexpr std::uint32_t kMsgLayoutFrame = plat::WM_USER + 110;

    explicit CPageMisc(SettingsSheetAccess& sheet);
    ~CPageMisc() override;

    // Makes template 149 known (done by the constructor).
    static int RegisterTemplate();

    bool OnKillActive() override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, unsigned code) override;
    void OnOK() override;

private:
    void CopyMapSettings();
    void AddProfile();

    SettingsSheetAccess& m_sheet;
    bool m_resetDsa = false;
};
