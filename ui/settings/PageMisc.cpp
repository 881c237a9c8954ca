/*
 * Gathers the display options, next-start options and a few one-off commands on one page. Most
 * controls are loaded in OnInitDialog and written back in OnOK, with both numbers vetted first by
 * the same helper that OnKillActive uses. The notice reset is only remembered until OK, whereas
 * adding a profile runs at once and copying a map page is handed to the sheet as a request. The
 * main frame is told to lay itself out again only if a bar option really changed.
 */
#include "ui/settings/PageMisc.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/MessageQueue.h"
#include "ui/DlgAddProfile.h"
#include "ui/TimeoutDialog.h"
#include "ui/files/ProgramFileLinks.h"
#include "ui/settings/SettingsSheetAccess.h"
#include "ui/settings/SpinField.h"

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageMisc;

// In a caption a doubled ampersand shows as one; a single one would mark the next letter as the
// access key.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"View settings", DlgRect(2, 0, 156, 78), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Dialog timeout", DlgRect(6, 12, 58, 8), 0},
    {ControlKind::Edit, P::kTimeoutId, 0, nullptr, DlgRect(66, 10, 24, 12), 0},
    {ControlKind::Spin, P::kTimeoutSpinId, 0, nullptr, DlgRect(90, 10, 10, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"s", DlgRect(104, 12, 40, 8), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Drag limit", DlgRect(6, 26, 58, 8), 0},
    {ControlKind::Edit, P::kDragLimitId, 0, nullptr, DlgRect(66, 24, 24, 12), 0},
    {ControlKind::Spin, P::kDragLimitSpinId, 0, nullptr, DlgRect(90, 24, 10, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"pixels", DlgRect(104, 26, 40, 8), 0},
    {ControlKind::Check, P::kShowCommandBarId, 0, L"Show command bar", DlgRect(6, 38, 148, 12), 0},
    {ControlKind::Check, P::kShowTaskBarId, 0, L"Show task bar", DlgRect(6, 51, 148, 12), 0},
    {ControlKind::Check, P::kTapHoldId, 0, L"Tap&&hold activation", DlgRect(6, 64, 148, 12), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"When application is started next time...",
     DlgRect(2, 80, 156, 40), 0},
    {ControlKind::Check, P::kRestoreDefaultsId, 0, L"Restore all settings to default",
     DlgRect(6, 91, 148, 12), 0},
    {ControlKind::Check, P::kRegisterTodayId, 0, L"Register on Today list",
     DlgRect(6, 105, 148, 12), 0},
    {ControlKind::Button, P::kAddProfileId, 0, L"Add profile...", DlgRect(2, 124, 66, 14), 0},
    {ControlKind::Button, P::kCopyMapId, 0, L"Copy map settings...", DlgRect(70, 124, 88, 14), 0},
    {ControlKind::Button, P::kResetDsaId, 0, L"Reset \"do not show again\"",
     DlgRect(2, 141, 156, 14), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Misc", 160, 158, kControls};

// Both fields share the range 1 to 100, although one counts seconds and the other pixels.
constexpr CSpinField kTimeout{P::kTimeoutId, P::kTimeoutSpinId, P::kMinValue, P::kMaxValue};
constexpr CSpinField kDragLimit{P::kDragLimitId, P::kDragLimitSpinId, P::kMinValue, P::kMaxValue};
constexpr int kMsPerSecond = 1000;

// Both numbers, in the order of the page: the first that does not read gets the focus.
bool ReadNumbers(plat::Dialog& page, int& timeout, int& dragLimit) {
    // The && stops at the first failure, so a bad timeout leaves dragLimit unread. Callers must
    // use neither number when this returns false.
    return kTimeout.Read(page, timeout) && kDragLimit.Read(page, dragLimit);
}

} // namespace

int CPageMisc::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// The page keeps a reference, so the sheet object must outlive it.
CPageMisc::CPageMisc(SettingsSheetAccess& sheet)
    : plat::PropertyPage(RegisterTemplate()), m_sheet(sheet) {}

CPageMisc::~CPageMisc() {
    Destroy();
}

bool CPageMisc::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    // Drops a reset that was requested earlier but not confirmed with OK.
    m_resetDsa = false;
    ProgramFileLinks& links = Installed<ProgramFileLinks>::Get();
    const CSettings* settings = GetAppSettings();
    if (settings != nullptr) {
        const CSettings::SystemGroup& s = settings->system;
        // Whole-number division drops the part of a second: 7500 ms shows as 7, and OK then stores
        // 7000.
        kTimeout.Init(*this, s.dialogTimeout / kMsPerSecond);
        kDragLimit.Init(*this, s.dragLimit);
        SetCheck(kShowCommandBarId, s.showCommandBar ? 1 : 0);
        SetCheck(kShowTaskBarId, s.showTaskBar ? 1 : 0);
        SetCheck(kTapHoldId, s.tapHoldActivation ? 1 : 0);
        SetCheck(kRegisterTodayId, s.registerToday ? 1 : 0);
    } else {
        // The fields need a readable number even without settings, or OnKillActive would refuse to
        // let the page go.
        kTimeout.Init(*this, kMinValue);
        kDragLimit.Init(*this, kMinValue);
    }
    // The check box means the opposite of the link's flag: keeping the settings is an unchecked
    // box. OnOK inverts it again.
    SetCheck(kRestoreDefaultsId, links.KeepSettings() ? 0 : 1);
    EnableItem(kAddProfileId, links.XmlUsable());
    // Only a map page has another map page to copy onto.
    EnableItem(kCopyMapId, m_sheet.MapPage() >= 0);
    return true;
}

bool CPageMisc::OnCommand(int id, unsigned code) {
    // The second field is asked only if the first did not take the command.
    if (kTimeout.OnCommand(*this, id, code) || kDragLimit.OnCommand(*this, id, code)) {
        return true;
    }
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kResetDsaId:
            // Nothing is cleared yet; OnOK acts on the flag, so Cancel leaves the notices as they
            // were.
            m_resetDsa = true;
            return true;
        case kAddProfileId:
            AddProfile();
            return true;
        case kCopyMapId:
            CopyMapSettings();
            return true;
        default:
            break;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Shares its name with a free function, so the call below needs the leading :: to reach that one;
// unqualified, the name would find this member.
void CPageMisc::AddProfile() {
    ProgramFileLinks& links = Installed<ProgramFileLinks>::Get();
    if (!links.XmlUsable()) {
        return;
    }
    ::AddProfile(this, links.ProfileFolder());
}

void CPageMisc::CopyMapSettings() {
    const int source = m_sheet.MapPage();
    // Only pages 0 and 1 can be copied, since the target is worked out as the other one of the
    // two.
    if (source < 0 || source > 1) {
        return;
    }
    const int target = source == 0 ? 1 : 0;
    // Pages count from 0 in the code and from 1 in the text: source 0 asks about copying from page
    // 1 to page 2 and losing page 2. A translated string must keep three %d in this order.
    const std::wstring question =
        StrPrintf(LoadStr(kCopyQuestionId, L"Do you wish to copy settings from map page %d to "
                                           L"map page %d? (All settings for map page %d will "
                                           L"be lost!)"),
                  source + 1, target + 1, target + 1);
    if (plat::ShowMessageBox(question, std::wstring(), plat::MB_YESNO | plat::MB_ICONQUESTION) ==
        plat::IDYES) {
        m_sheet.RequestMapPageCopy(source, target);
    }
}

bool CPageMisc::OnKillActive() {
    int timeout = 0;
    int dragLimit = 0;
    // Both numbers are read before either is clamped, so a refusal leaves both fields as typed.
    if (!ReadNumbers(*this, timeout, dragLimit)) {
        return false;
    }
    kTimeout.Clamp(*this);
    kDragLimit.Clamp(*this);
    return plat::PropertyPage::OnKillActive();
}

void CPageMisc::OnOK() {
    CSettings* settings = GetAppSettings();
    int timeout = 0;
    int dragLimit = 0;
    // The sheet had the page let go before OK: a field that does not read now stores nothing.
    if (settings == nullptr || !ReadNumbers(*this, timeout, dragLimit)) {
        return;
    }
    CSettings::SystemGroup& s = settings->system;
    // At most 100 * 1000 = 100000, well within int.
    s.dialogTimeout = timeout * kMsPerSecond;
    s.dragLimit = dragLimit;
    Installed<ProgramFileLinks>::Get().SetKeepSettings(GetCheck(kRestoreDefaultsId) != 1);
    s.registerToday = GetCheck(kRegisterTodayId) == 1;
    s.tapHoldActivation = GetCheck(kTapHoldId) == 1;
    if (m_resetDsa) {
        s.dsaFlags = 0;
    }
    const bool commandBar = GetCheck(kShowCommandBarId) == 1;
    const bool taskBar = GetCheck(kShowTaskBarId) == 1;
    // Has to be worked out before the two assignments below, after which old and new would be
    // equal.
    const bool barsChanged = commandBar != s.showCommandBar || taskBar != s.showTaskBar;
    s.showCommandBar = commandBar;
    s.showTaskBar = taskBar;
    if (barsChanged) {
        const plat::WindowHandle frame = CTimeoutDialog::MainFrame();
        // There may be no main frame to tell; the settings are stored regardless.
        if (frame != plat::kNoWindow) {
            // Posted rather than sent, so the layout runs later from the message queue and not in
            // the middle of this method.
            plat::PostMessage(frame, kMsgLayoutFrame, 0, 0);
        }
    }
    MarkSettingsChanged(SettingsChange::kMisc);
}
