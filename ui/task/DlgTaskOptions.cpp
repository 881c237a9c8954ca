/*
 * Edits values that live in two places, the task being edited and the settings, through one set of
 * fields. OnInitDialog copies them into the controls as text, and from then on the text is the
 * working state: the step buttons and the MacCready label parse it anew each time. Focus messages
 * record which field the steps act on, and the Up and Down keys are turned into clicks of the
 * small step buttons. OnOK parses everything first and only then writes to the task and the
 * settings, so a refused field or a cancel changes neither.
 */
#include "ui/task/DlgTaskOptions.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/task/Task.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/base/StepButtons.h"

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;

constexpr int kColumns = 4;

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Name", DlgCell(0, 0, 4, 2), 0},
    {ControlKind::Edit, CDlgTaskOptions::kNameId, 0, nullptr, DlgCell(1, 0, 4), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Task Time", DlgCell(2, 0, 4, 2), 0},
    {ControlKind::ComboDropDown, CDlgTaskOptions::kTaskTimeId, 0, nullptr, DlgCell(3, 0, 2), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"minutes", DlgCell(3, 2, 2), 0},
    {ControlKind::Edit, CDlgTaskOptions::kMcId, 0, nullptr, DlgCell(5, 0, 2), 0},
    {ControlKind::Group, CDlgTaskOptions::kMcGroupId, 0, L"Mc [m/s] - user info",
     DlgCell(4, 0, 4, 2), 0},
    {ControlKind::Check, CDlgTaskOptions::kAutoAdvanceId, 0, L"Auto advance", DlgCell(7, 0, 4), 0},
    {ControlKind::Check, CDlgTaskOptions::kFinish1000mId, 0, L"Finish is 1000m below start",
     DlgCell(8, 0, 4), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Options", DlgCell(6, 0, 4, 3), 0},
    {ControlKind::Button, CDlgTaskOptions::kLargeUpId, 0, L"+", DlgCell(9, 0, 1, 2), 0},
    {ControlKind::Button, CDlgTaskOptions::kSmallUpId, 0, L"+", DlgCell(9, 1, 1, 2), 0},
    {ControlKind::Button, CDlgTaskOptions::kSmallDownId, 0, L"-", DlgCell(9, 2, 1, 2), 0},
    {ControlKind::Button, CDlgTaskOptions::kLargeDownId, 0, L"-", DlgCell(9, 3, 1, 2), 0},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgTaskOptions::kTemplateId, 0, L"Task options", 160, 167, kControls, kColumns};

// Same order as m_stepButtons: OnInitDialog pairs the two by index, so both need the same length.
constexpr int kStepIds[] = {CDlgTaskOptions::kLargeUpId, CDlgTaskOptions::kSmallUpId,
                            CDlgTaskOptions::kSmallDownId, CDlgTaskOptions::kLargeDownId};

// The task-time list: 60 to 240 minutes in steps of 30.
constexpr int kFirstListedMinutes = 60;
constexpr int kLastListedMinutes = 240;
constexpr int kListedMinutesStep = 30;
// Steps of the task time, in minutes. The MacCready field gets its steps from the vario unit
// instead.
constexpr double kTimeSmallStep = 5.0;
constexpr double kTimeLargeStep = 30.0;
// Leaves stepping practically open at the top; a task time that grows too large is refused by
// ReadMinutes on OK.
constexpr double kStepCeiling = 1e10;

// Null when no such object is registered. The dialog then shows defaults and OK skips the part
// that would be stored there.
CTask* EditTask() {
    return FindGlobal<CTask>(L"EditTask");
}

CSettings* Settings() {
    return FindGlobal<CSettings>(L"Settings");
}

// A copy of the font scaled in height and width by num / den.
QFont ScaledFont(QFont font, int num, int den) {
    // A QFont holds its size either in pixels or in points and reports -1 for the other, so the
    // one in use is scaled. Pixel sizes are whole numbers: 13 scaled by 9/4 gives 29. The lower
    // limit of 1 keeps a tiny font from becoming size 0, which Qt does not accept.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() * num / den));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * num / den);
    }
    return font;
}

// A number of at least 0 that the field holds, read without the locale.
bool ReadMinutes(const std::wstring& text, std::int32_t& seconds) {
    bool err = false;
    const std::int32_t minutes = ParseInt(text, err);
    // The limit is tested before multiplying, so the seconds cannot overflow: 35791394 minutes,
    // the largest accepted, give 2147483640 seconds, just below the 32-bit maximum.
    if (err || minutes < 0 || minutes > std::numeric_limits<std::int32_t>::max() / 60) {
        return false;
    }
    seconds = minutes * 60;
    return true;
}

// A number of at least 0 in the vario unit (or the unit typed after it). The parser reads a
// text without digits as 0; such a text is no entry of a value.
bool ReadMc(const std::wstring& text, double& mc) {
    if (std::none_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return false;
    }
    bool err = false;
    const double value = ParseSpeed(text, err, Units()->vario.factor);
    if (err || IsUnknown(value) || !std::isfinite(value) || value < 0.0) {
        return false;
    }
    // Written only on success; after a refusal the caller's variable is as it was.
    mc = value;
    return true;
}

} // namespace

int CDlgTaskOptions::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgTaskOptions::CDlgTaskOptions(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"taskoptions") {}

CDlgTaskOptions::~CDlgTaskOptions() {
    // Takes the window down while the step buttons attached to its controls still exist; members
    // are destroyed only after this body.
    Destroy();
}

bool CDlgTaskOptions::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i) {
        m_stepButtons[i].SubclassDlgItem(kStepIds[i], *this);
    }
    // Both sizes derive from one font read before any button is changed, so the large steps get
    // four times and the small steps two and a quarter times the same base.
    if (QWidget* reference = GetDlgItem(kSmallUpId)) {
        const QFont base = reference->font();
        const QFont large = ScaledFont(base, 4, 1);
        const QFont medium = ScaledFont(base, 9, 4);
        for (const int id : {kLargeUpId, kLargeDownId}) {
            if (QWidget* button = GetDlgItem(id)) {
                button->setFont(large);
            }
        }
        for (const int id : {kSmallUpId, kSmallDownId}) {
            if (QWidget* button = GetDlgItem(id)) {
                button->setFont(medium);
            }
        }
    }

    const CTask* task = EditTask();
    SetItemText(kNameId, task != nullptr ? task->name : std::wstring());
    plat::ComboBox times = GetCombo(kTaskTimeId);
    times.ResetContent();
    for (int minutes = kFirstListedMinutes; minutes <= kLastListedMinutes;
         minutes += kListedMinutesStep) {
        times.AddString(StrPrintf(L"%d", minutes));
    }
    // The task keeps seconds and the field shows whole minutes, so 5400 appears as 90. ReadMinutes
    // multiplies back on OK, which means that seconds beyond a full minute are not kept.
    const double seconds = task != nullptr ? task->options.taskTime : 0;
    times.SetWindowText(StrPrintf(L"%d", static_cast<int>(RoundHalfUp(seconds / 60.0))));

    const CSettings* settings = Settings();
    SetItemText(kMcId,
                FormatVario(L"%.1f", settings != nullptr ? settings->flightProps.mc : 0.0, false));
    // Has to follow the MacCready text, because the label is worked out from what the field holds.
    UpdateMcLabel();
    SetCheck(kAutoAdvanceId, settings != nullptr && settings->system.taskAutoAdvance ? 1 : 0);
    SetCheck(kFinish1000mId, settings != nullptr && settings->system.taskFinish1000m ? 1 : 0);
    return true;
}

void CDlgTaskOptions::UpdateMcLabel() {
    std::wstring speedText;
    double mc = 0.0;
    // Runs on every change of the text, so a half-typed number is normal here: the label then
    // shows the unit without a speed, and no message appears.
    if (const CSettings* settings = Settings();
        settings != nullptr && ReadMc(GetItemText(kMcId), mc)) {
        double speed = 0.0;
        // Asks the polar for the speed at the typed value; the stored MacCready stays untouched
        // until OK.
        settings->workingPolar.McSpeed(mc, speed);
        speedText = L" - " + FormatSpeedShort(speed, true);
    }
    SetItemText(kMcGroupId,
                StrPrintf(LoadStr(45075, L"Mc [%s]%s"), Units()->vario.name, speedText));
}

bool CDlgTaskOptions::PreTranslateMessage(const plat::Message& msg) {
    // Caught before the focused control sees them, otherwise the arrows would move through the
    // task-time list. The notification code 0 equals BN_CLICKED, so OnCommand treats the posted
    // message like a press of the small step button.
    if (msg.msg == plat::WM_KEYDOWN && (msg.wParam == plat::VK_UP || msg.wParam == plat::VK_DOWN)) {
        TouchActivity();
        Post(plat::WM_COMMAND,
             plat::MakeWParam(msg.wParam == plat::VK_UP ? kSmallUpId : kSmallDownId, 0), 0);
        return true;
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

bool CDlgTaskOptions::OnCommand(int id, unsigned code) {
    switch (id) {
    case kMcId:
        // The field is remembered because pressing a step button can take the focus away from it.
        // Moving to the name field does not clear the target, so steps go on acting on the last of
        // the two fields used.
        if (code == plat::EN_SETFOCUS) {
            m_stepTarget = kMcId;
        } else if (code == plat::EN_CHANGE) {
            UpdateMcLabel();
        }
        break;
    case kTaskTimeId:
        if (code == plat::CBN_SETFOCUS) {
            m_stepTarget = kTaskTimeId;
        }
        break;
    case kLargeUpId:
    case kSmallUpId:
    case kSmallDownId:
    case kLargeDownId:
        if (code == plat::BN_CLICKED) {
            Step(id);
            return true;
        }
        break;
    default:
        break;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgTaskOptions::Step(int id) {
    if (m_stepTarget < 0) {
        return;
    }
    QWidget* field = GetDlgItem(m_stepTarget);
    if (field == nullptr || !field->isEnabled()) {
        return;
    }
    double small = kTimeSmallStep;
    double large = kTimeLargeStep;
    int decimals = 0;
    if (m_stepTarget == kMcId) {
        int unitDecimals = 0;
        // Steps follow the vario unit in use, so one press is a sensible amount in whichever unit
        // the field shows.
        GetVarioSteps(small, large, unitDecimals);
        large = stepbuttons::LargeStep(small, large);
        decimals = 1;
    }
    const double step =
        stepbuttons::StepOf(id, {kLargeUpId, kSmallUpId, kSmallDownId, kLargeDownId}, small, large);
    // Works on the text in the field and stops at 0, the lowest value that OK accepts. A task time
    // of 90 becomes 95 with the small step up.
    const double value =
        stepbuttons::Stepped(ParseDouble(GetItemText(m_stepTarget)), step, 0.0, kStepCeiling);
    SetItemText(m_stepTarget, StrPrintf(L"%*.*f", 0, decimals, value));
    // Gives the focus back to the field, so that typing can go on there after a step.
    GotoDlgCtrl(m_stepTarget);
}

void CDlgTaskOptions::RefuseEntry(int id) {
    plat::ShowMessageBox(LoadStr(kInvalidEntryId, L"Invalid entry on page [Task options]!"),
                         std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
    GotoDlgCtrl(id);
    // The text of a combo box sits in its inner line edit, which is selected separately here; for
    // a plain edit field the cast yields null.
    if (auto* combo = GetItem<QComboBox>(id); combo != nullptr && combo->lineEdit() != nullptr) {
        combo->lineEdit()->selectAll();
    }
}

void CDlgTaskOptions::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    // Every field is read before anything is stored.
    const std::wstring name = codec::BlankControls(GetItemText(kNameId));
    std::int32_t taskTime = 0;
    // The first field that does not read ends the attempt, so one message appears at a time and
    // the locals are simply dropped.
    if (!ReadMinutes(GetItemText(kTaskTimeId), taskTime)) {
        RefuseEntry(kTaskTimeId);
        return;
    }
    double mc = 0.0;
    if (!ReadMc(GetItemText(kMcId), mc)) {
        RefuseEntry(kMcId);
        return;
    }
    const bool autoAdvance = GetCheck(kAutoAdvanceId) == 1;
    const bool finish1000m = GetCheck(kFinish1000mId) == 1;

    // The two targets are independent: if one is missing, the other still receives its values.
    if (CTask* task = EditTask()) {
        task->name = name;
        task->options.taskTime = taskTime;
    }
    if (CSettings* settings = Settings()) {
        settings->flightProps.mc = mc;
        settings->system.taskAutoAdvance = autoAdvance;
        settings->system.taskFinish1000m = finish1000m;
        settings->UpdatePolar(); // the speed to fly follows the new MacCready value
    }
    EndDialog(plat::IDOK);
}
