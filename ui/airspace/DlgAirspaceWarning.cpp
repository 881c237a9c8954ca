/*
 * Shows one airspace and the glider's distances to it, and ends on a choice or once the glider is
 * clear. SetAirspace supplies the index and first aircraft state before the dialog opens;
 * OnInitDialog then fills everything, and each CheckTimeout fetches a fresh state and rewrites
 * only the figures. Fill also sets m_inside, which the automatic close depends on. The three
 * choices and that close meet in Close, which posts IDOK once, and OnOK applies the airspace
 * change before ending the dialog.
 */
#include "ui/airspace/DlgAirspaceWarning.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/airspace/AirspaceContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/os/Clock.h"

#include <QFont>
#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

using D = CDlgAirspaceWarning;
using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;

constexpr int kColumns = 6;

// Cells give row, column, column span and row span: the first group frames rows 0 to 4, the second
// rows 5 to 8, the third rows 9 and 10. The sample values only stand in the template; Fill and
// OnInitDialog overwrite them.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Airspace", DlgCell(0, 0, 6, 5), 0},
    {ControlKind::Static, D::kNameId, 0, nullptr, DlgCell(1, 0, 6), 0},
    {ControlKind::Static, D::kClassId, 0, L"Class C", DlgCell(2, 0, 3), 0},
    {ControlKind::Static, D::kTypeId, 0, L"Terminal zone", DlgCell(2, 3, 3), 0},
    {ControlKind::Static, D::kUpperRefId, 0, L"3000m", DlgCell(3, 0, 3), 0},
    {ControlKind::Static, D::kUpperAltId, 0, L"3000m", DlgCell(3, 3, 3), 0},
    {ControlKind::Static, D::kLowerRefId, 0, L"1200m", DlgCell(4, 0, 3), 0},
    {ControlKind::Static, D::kLowerAltId, 0, L"3000m", DlgCell(4, 3, 3), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Glider", DlgCell(5, 0, 6, 4), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Horz.dist.", DlgCell(6, 0, 3), 0},
    {ControlKind::Static, D::kHorzDistId, 0, L"3000m", DlgCell(6, 3, 3), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Vert.dist.", DlgCell(7, 0, 3), 0},
    {ControlKind::Static, D::kVertDistId, 0, L"3000m", DlgCell(7, 3, 3), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Altitude", DlgCell(8, 0, 3), 0},
    {ControlKind::Static, D::kAltitudeId, 0, L"3000m", DlgCell(8, 3, 3), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Turn off for", DlgCell(9, 0, 6, 2), 0},
    {ControlKind::Button, D::kTodayId, 0, L"Today", DlgCell(10, 0, 2), 0},
    {ControlKind::Button, D::kHourId, 0, L"1 hour", DlgCell(10, 2, 2), 0},
    {ControlKind::Button, D::kMinutesId, 0, L"X min", DlgCell(10, 4, 2), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0,       L"Airspace warning", 160, 167,
                                         kControls,      kColumns};

// The controls that take the large font: every shown value and the three choices.
constexpr int kLargeIds[] = {D::kNameId,     D::kClassId,    D::kTypeId,     D::kUpperRefId,
                             D::kUpperAltId, D::kLowerRefId, D::kLowerAltId, D::kHorzDistId,
                             D::kVertDistId, D::kAltitudeId, D::kTodayId,    D::kHourId,
                             D::kMinutesId};
// These texts depend on the record alone and are written only by a full Fill; the figures below
// also depend on the aircraft and are rewritten with each new state.
constexpr int kDetailIds[] = {D::kNameId,     D::kClassId,    D::kTypeId,    D::kUpperRefId,
                              D::kUpperAltId, D::kLowerRefId, D::kLowerAltId};
constexpr int kFigureIds[] = {D::kHorzDistId, D::kVertDistId, D::kAltitudeId};

CAirspaceContainer* Store() {
    return FindGlobal<CAirspaceContainer>(L"AirspaceContainer");
}

const CSettings* Settings() {
    return FindGlobal<CSettings>(L"Settings");
}

// The settings' switch-off time in minutes, as far as a deactivation can reach.
int DeactivationMinutes() {
    const CSettings* settings = Settings();
    const int minutes = settings != nullptr ? settings->warnings.asWarningMinutesOff : 0;
    // Dividing the limit by 60 rounds down, so the minutes times 60 in OnCommand cannot exceed
    // kDeactivatedUntilMax. Missing settings or a negative value give 0.
    return std::clamp(minutes, 0, kDeactivatedUntilMax / 60);
}

// A copy of the font 1.5 times as high and as wide.
QFont LargeFont(QFont font) {
    // A QFont sized in points reports -1 pixels, so the unit it was set in is the one to scale: 13
    // pixels become 19, 9 points become 13.5.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() * 3 / 2));
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * 1.5);
    }
    return font;
}

} // namespace

// Static because the constructor calls it while working out the base's arguments, before any part
// of the dialog exists; the template is thus registered before the base receives its id.
int CDlgAirspaceWarning::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgAirspaceWarning::CDlgAirspaceWarning(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"airspacewarning") {
    // The warning stays until the pilot answers it or the glider is clear of the airspace.
    SetTimeout(0);
    SetMenuBarId(-1);
}

CDlgAirspaceWarning::~CDlgAirspaceWarning() {
    // The window goes while this class's members and overrides still exist; in the base's
    // destructor, virtual calls would no longer reach them.
    Destroy();
}

void CDlgAirspaceWarning::SetAirspace(int index, const CPlaneData& plane) {
    // Every negative index is stored as -1, which GetShownRecord answers with null.
    m_index = index < 0 ? -1 : index;
    m_plane.CopyFrom(plane);
}

void CDlgAirspaceWarning::SetPlaneSource(std::function<bool(CPlaneData&)> source) {
    m_planeSource = std::move(source);
}

const AirspaceRecord* CDlgAirspaceWarning::GetShownRecord() const {
    const CAirspaceContainer* store = Store();
    // Looked up each time: an index that is no record of the store now is none.
    return store != nullptr && m_index >= 0 ? store->GetRecord(m_index) : nullptr;
}

bool CDlgAirspaceWarning::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // Opening counts as input, so even a glider already clear of the airspace leaves the warning
    // up for more than three seconds.
    m_lastInput = plat::TickCount();
    if (const QWidget* reference = GetDlgItem(kNameId)) {
        // The size is taken once, before any control changes, so all of them get the same font and
        // none is enlarged twice.
        const QFont large = LargeFont(reference->font());
        for (const int id : kLargeIds) {
            if (QWidget* control = GetDlgItem(id)) {
                control->setFont(large);
            }
        }
    }
    SetItemText(kMinutesId, StrPrintf(L"%d min", DeactivationMinutes()));
    Fill(true);
    return true;
}

void CDlgAirspaceWarning::Fill(bool full) {
    const CAirspaceContainer* store = Store();
    const AirspaceRecord* record = GetShownRecord();
    AirspaceInfo info;
    // The order matters: the query runs only with both a store and a record. When any of the three
    // fails, a partial Fill still blanks the figures, so no old distances stay on view.
    if (store == nullptr || record == nullptr ||
        !store->QueryRecord(record, &info, nullptr, &m_plane)) {
        // Nothing to show: no sample texts of the template either.
        if (full) {
            for (const int id : kDetailIds) {
                SetItemText(id, L"");
            }
        }
        for (const int id : kFigureIds) {
            SetItemText(id, L"");
        }
        m_inside = false;
        return;
    }
    if (full) {
        SetItemText(kNameId, info.Name());
        std::wstring text;
        std::wstring altitude;
        store->FormatLimit(text, altitude, info.upperKind, info.upper);
        SetItemText(kUpperRefId, text);
        SetItemText(kUpperAltId, altitude);
        store->FormatLimit(text, altitude, info.lowerKind, info.lower);
        SetItemText(kLowerRefId, text);
        SetItemText(kLowerAltId, altitude);
        std::wstring typeText;
        std::wstring classText;
        CAirspaceContainer::FormatType(typeText, classText, info.typeByte);
        SetItemText(kTypeId, typeText);
        SetItemText(kClassId, classText);
    }
    // Inside needs both distances at zero, but an unknown vertical distance counts as zero.
    // Horizontal 0 with vertical 120 is outside; horizontal 0 with vertical unknown is inside and
    // keeps the dialog from closing by itself.
    m_inside = info.horizontalDistance == 0.0 &&
               (info.verticalDistance == 0.0 || IsUnknown(info.verticalDistance));
    SetItemText(kHorzDistId, CAirspaceContainer::FormatHorizontalDistance(info.horizontalDistance));
    SetItemText(kVertDistId,
                CAirspaceContainer::FormatVerticalDistance(info.verticalDistance, true));
    SetItemText(kAltitudeId, FormatAltitude(L"%.0f", m_plane.baroAltitude, true));
}

void CDlgAirspaceWarning::CheckTimeout(std::uintptr_t timerId) {
    if (!IsCreated()) {
        return;
    }
    // Keeps the frame (and with it the map window under the dialog) active.
    if (const plat::WindowHandle frame = MainFrame();
        frame != plat::kNoWindow && plat::Window::IsWindow(frame)) {
        plat::PostMessage(frame, plat::WM_ACTIVATE, 1, 0);
    }
    // New figures come before the closing test, so that test uses this tick's m_inside. When the
    // source gives nothing, the previous state, figures and m_inside stay as they were.
    if (m_planeSource) {
        CPlaneData current;
        if (m_planeSource(current)) {
            m_plane.CopyFrom(current);
            Fill(false);
        }
    }
    // The glider is clear of the airspace, the pilot has left the dialog alone for a while
    // and the warning scan no longer marks the airspace: the warning is over.
    const AirspaceRecord* record = GetShownRecord();
    const CAirspaceContainer* store = Store();
    // The time must exceed 3000 ms, so exactly 3000 waits for a later tick. A negative
    // deactivation value holds the dialog open, and so does a missing record: a dialog with
    // nothing to show waits for the pilot.
    if (!m_closing && record != nullptr && store != nullptr && !m_inside &&
        MsSince(m_lastInput) > kAutoCloseMs && store->GetDeactivation(record) >= 0) {
        Close();
    }
    CTimeoutDialog::CheckTimeout(timerId);
}

bool CDlgAirspaceWarning::PreTranslateMessage(const plat::Message& msg) {
    // Only keys, button presses and the wheel restart the three seconds; moving the pointer does
    // not. The message still goes on to the base, which keeps its own input time.
    switch (msg.msg) {
    case plat::WM_KEYDOWN:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONDBLCLK:
    case plat::WM_RBUTTONDOWN:
    case plat::WM_RBUTTONDBLCLK:
    case plat::WM_MBUTTONDOWN:
    case plat::WM_MBUTTONDBLCLK:
    case plat::WM_MOUSEWHEEL:
        m_lastInput = plat::TickCount();
        break;
    default:
        break;
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

bool CDlgAirspaceWarning::OnCommand(int id, unsigned code) {
    if (code == plat::BN_CLICKED) {
        switch (id) {
        case kTodayId:
            Deactivate(kDeactivatedToday);
            return true;
        case kHourId:
            Deactivate(kHourSeconds);
            return true;
        case kMinutesId:
            // The settings hold minutes and the store takes seconds: 15 becomes 900.
            Deactivate(DeactivationMinutes() * 60);
            return true;
        default:
            break;
        }
    }
    // The IDOK posted by Close is none of the three choices, so it passes through here to the
    // base.
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgAirspaceWarning::Deactivate(std::int32_t seconds) {
    if (CAirspaceContainer* store = Store()) {
        if (const AirspaceRecord* record = GetShownRecord()) {
            // The airspace clock is the fixes' time; without one, the wall clock's.
            const double now = IsUnknown(m_plane.time) ? plat::NowUtcOle() : m_plane.time;
            store->SetDeactivation(record, seconds, now);
        }
    }
    // Closes even when the store or the record has gone, so a choice ends the dialog in either
    // case.
    Close();
}

void CDlgAirspaceWarning::Close() {
    if (m_closing) {
        return;
    }
    // Set before posting, so that further ticks or clicks before IDOK arrives post nothing more.
    // Posting instead of ending the dialog here lets the running tick or button handler finish
    // first.
    m_closing = true;
    Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
}

void CDlgAirspaceWarning::OnOK() {
    // A choice's posted IDOK and Enter may both arrive: the mask is applied once.
    if (m_ended) {
        return;
    }
    m_ended = true;
    // Enter arrives here without passing through Close, so the flag is set again to stop a later
    // tick from posting another IDOK.
    m_closing = true;
    // Done before EndDialog, so the change is already applied when DoModal returns to its caller.
    Installed<SettingsServices>::Get().ApplySettingsChange(SettingsChange::kAirspace);
    EndDialog(plat::IDOK);
}
