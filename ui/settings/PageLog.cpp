/*
 * Edits the flight log's settings on one dialog page and converts between the page's whole seconds
 * and the fraction of a day held in the settings. The constructor registers the template,
 * OnInitDialog loads the controls from the application settings, OnKillActive vets the interval
 * when the page is left, and OnOK writes back. One table of control ids and member pointers drives
 * the four text combos in both directions, so loading and storing cannot pair a combo with
 * different histories.
 */
#include "ui/settings/PageLog.h"

#include "config/settings/Settings.h"
#include "core/gui/ComboTableGui.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/settings/SpinField.h"

#include <algorithm>
#include <cmath>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageLog;

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Pilot", DlgRect(2, 0, 156, 30), 0},
    {ControlKind::ComboDropDown, P::kPilotId, 0, nullptr, DlgRect(6, 11, 148, 60), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Glider", DlgRect(2, 32, 156, 78), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Registration", DlgRect(6, 45, 50, 8), 0},
    {ControlKind::ComboDropDown, P::kRegistrationId, 0, nullptr, DlgRect(58, 43, 96, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Comp. ID", DlgRect(6, 61, 50, 8), 0},
    {ControlKind::ComboDropDown, P::kCompetitionIdId, 0, nullptr, DlgRect(58, 59, 96, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Class", DlgRect(6, 77, 50, 8), 0},
    {ControlKind::ComboDropDown, P::kClassId, 0, nullptr, DlgRect(58, 75, 96, 60), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Interval", DlgRect(6, 93, 50, 8), 0},
    {ControlKind::Edit, P::kIntervalId, 0, nullptr, DlgRect(58, 91, 26, 12), 0},
    {ControlKind::Spin, P::kIntervalSpinId, 0, nullptr, DlgRect(84, 91, 10, 12), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"s", DlgRect(98, 93, 20, 8), 0},
    {ControlKind::Check, P::kEnableId, 0, L"Enable logging", DlgRect(6, 114, 120, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Log", 160, 130, kControls};

constexpr CSpinField kInterval{P::kIntervalId, P::kIntervalSpinId, P::kMinInterval,
                               P::kMaxInterval};
constexpr double kSecondsPerDay = 86400.0;

// The drop-downs and the history each keeps.
struct HistoryField {
    int id;
    CStrList CSettings::LogerGroup::*history;
};
// Member pointers keep the table constant and free of a settings object; the object is supplied at
// use, as in log.*field.history. A new drop-down needs a row here as well as a control above.
constexpr HistoryField kHistories[] = {
    {P::kPilotId, &CSettings::LogerGroup::pilot},
    {P::kRegistrationId, &CSettings::LogerGroup::regNum},
    {P::kCompetitionIdId, &CSettings::LogerGroup::cid},
    {P::kClassId, &CSettings::LogerGroup::ccl},
};

} // namespace

int CPageLog::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// The argument is evaluated before the base constructor runs, so the template is registered by the
// time the base receives its id.
CPageLog::CPageLog() : plat::PropertyPage(RegisterTemplate()) {}

CPageLog::~CPageLog() {
    Destroy();
}

bool CPageLog::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        // Without settings the field still gets a number, since an empty text would not read and
        // OnKillActive would hold the sheet on this page.
        kInterval.Init(*this, kMinInterval);
        return true;
    }
    // Has to precede the loop, which fills the class combo from ccl.
    settings->AddGliderClasses();
    CSettings::LogerGroup& log = settings->loger;
    for (const HistoryField& field : kHistories) {
        HistoryFillCombo(log.*field.history, GetCombo(field.id));
    }
    // An interval of 5 s is stored as 5 / 86400, about 0.0000579; multiplied back it may land just
    // below 5, so it is rounded rather than truncated.
    const double seconds = log.interval * kSecondsPerDay;
    // The wide clamp only keeps lround and the cast to int within range; it does not enforce 1 to
    // 60. Infinity and NaN become the minimum.
    kInterval.Init(*this, std::isfinite(seconds)
                              ? static_cast<int>(std::lround(std::clamp(seconds, -1e6, 1e6)))
                              : kMinInterval);
    SetCheck(kEnableId, log.enable ? 1 : 0);
    return true;
}

bool CPageLog::OnCommand(int id, unsigned code) {
    if (kInterval.OnCommand(*this, id, code)) {
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

bool CPageLog::OnKillActive() {
    int interval = 0;
    if (!kInterval.Read(*this, interval)) {
        return false;
    }
    kInterval.Clamp(*this);
    return plat::PropertyPage::OnKillActive();
}

void CPageLog::OnOK() {
    CSettings* settings = GetAppSettings();
    int interval = 0;
    // The sheet had the page let go before OK: a field that does not read now stores nothing.
    if (settings == nullptr || !kInterval.Read(*this, interval)) {
        return;
    }
    CSettings::LogerGroup& log = settings->loger;
    for (const HistoryField& field : kHistories) {
        CStrList& history = log.*field.history;
        HistoryAddWindowText(history, GetDlgItem(field.id), true);
        // The profile keeps the newest ten.
        while (history.GetCount() > CSettings::kHistoryListReadLimit) {
            history.RemoveAt(history.GetCount() - 1);
        }
    }
    log.interval = interval / kSecondsPerDay;
    log.enable = GetCheck(kEnableId) == 1;
}
