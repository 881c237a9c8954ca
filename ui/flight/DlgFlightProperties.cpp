/*
 * Lets the pilot edit altitude, QNH, MacCready value, bugs, wing load, altitude resolution and
 * volume during flight. The shown altitude is the sum of m_gpsAltitude, m_correction and
 * m_qnhOffset; typing changes the last two, and the link check box decides which. Buttons and
 * arrow keys end in Step, which rewrites the text of the field in m_stepTarget, so a stepped value
 * takes the same change handlers as a typed one. m_reentry silences those handlers while the code
 * fills fields itself. OnOK reads all fields again and stores them only if none is faulty.
 */
#include "ui/flight/DlgFlightProperties.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ShellHelpers.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"
#include "live/computer/FltOpt.h"
#include "live/devices/GpsDevice.h"
#include "live/devices/HwData.h"
#include "live/devices/ZelHardware.h"
#include "live/readers/ReaderThread.h"
#include "live/state/PlaneData.h"
#include "live/terrain/TerrainContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/base/FieldOrder.h"
#include "ui/base/StepButtons.h"
#include "ui/flight/DlgEte.h"
#include "ui/flight/DlgSoaringBeginTime.h"

#include <QAbstractButton>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgFlightProperties;

// Two columns of label-over-field pairs, the fields tall enough for their enlarged font; the
// five buttons along the bottom large enough for a finger.
constexpr int kLeftX = 2;
// The left column ends at 2 + 76 = 78, so 4 units separate the two; the right one ends at 82 + 76
// = 158, 2 short of the dialog's width of 160.
constexpr int kRightX = 82;
constexpr int kColumnWidth = 76;
constexpr int kLabelHeight = 10;
constexpr int kFieldHeight = 18;
constexpr int kButtonTop = 134;
constexpr int kButtonHeight = 30;
constexpr int kButtonWidth = 29;
// The button width plus a gap of 3. The fifth button starts at 2 + 4 * 32 = 130 and ends at 159,
// just inside the dialog.
constexpr int kButtonPitch = 32;
// Wider than a column, so the QNH label cannot start at kRightX: it begins at 2 + 106 + 2 = 110
// and is 48 wide, ending at 158 with the right column.
constexpr int kAltLabelWidth = 106;

// The band of a label-over-field pair whose label starts at `top`.
constexpr plat::DlgPos LabelAt(int x, int top) {
    return DlgRect(x, top, kColumnWidth, kLabelHeight);
}
// Takes the top of the pair, not of the field: for a row at 42 the field starts at 52 and ends at
// 70.
constexpr plat::DlgPos FieldAt(int x, int top) {
    return DlgRect(x, top + kLabelHeight, kColumnWidth, kFieldHeight);
}
constexpr plat::DlgPos ButtonAt(int column) {
    return DlgRect(kLeftX + column * kButtonPitch, kButtonTop, kButtonWidth, kButtonHeight);
}

// A pair is 10 + 18 = 28 high. The altitude row ends at 30, the link row fills 31 to 41, and the
// later rows follow at steps of 30. The last ends at 130, above the buttons at 134.
constexpr int kAltRow = 2;
constexpr int kLinkRow = 31;
constexpr int kMcRow = 42;
constexpr int kLoadRow = 72;
constexpr int kVolumeRow = 102;

constexpr DlgControl kControls[] = {
    // The altitude label names the airfield or the ground below: it takes most of its row.
    {ControlKind::Static, D::kAltLabelId, 0, L"Alt [m] - user info",
     DlgRect(kLeftX, kAltRow, kAltLabelWidth, kLabelHeight), 0},
    {ControlKind::Edit, D::kAltitudeId, 0, nullptr, FieldAt(kLeftX, kAltRow), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"linked", DlgRect(14, kLinkRow, 60, kLabelHeight),
     0},
    {ControlKind::Check, D::kLinkedId, 0, nullptr, DlgRect(kLeftX, kLinkRow, 10, kLabelHeight), 0},
    {ControlKind::Static, D::kQnhLabelId, 0, L"QNH [mbar]",
     DlgRect(kLeftX + kAltLabelWidth + 2, kAltRow, 156 - kAltLabelWidth - 2, kLabelHeight),
     plat::kCtlRight},
    {ControlKind::Edit, D::kQnhId, 0, nullptr, FieldAt(kRightX, kAltRow), 0},
    {ControlKind::Static, D::kMcLabelId, 0, L"Mc [m/s] - user info", LabelAt(kLeftX, kMcRow), 0},
    {ControlKind::Edit, D::kMcId, 0, nullptr, FieldAt(kLeftX, kMcRow), 0},
    {ControlKind::Static, D::kBugsLabelId, 0, L"Bugs [%]", LabelAt(kRightX, kMcRow),
     plat::kCtlRight},
    {ControlKind::Edit, D::kBugsId, 0, nullptr, FieldAt(kRightX, kMcRow), 0},
    {ControlKind::Static, D::kLoadLabelId, 0, L"Load [kg/m2] - user info",
     LabelAt(kLeftX, kLoadRow), 0},
    {ControlKind::Edit, D::kLoadId, 0, nullptr, FieldAt(kLeftX, kLoadRow), 0},
    {ControlKind::Static, D::kAltResLabelId, 0, L"Alt.Res [m]", LabelAt(kRightX, kLoadRow),
     plat::kCtlRight},
    {ControlKind::Edit, D::kAltResId, 0, nullptr, FieldAt(kRightX, kLoadRow), 0},
    {ControlKind::Static, D::kVolumeLabelId, 0, L"Volume", LabelAt(kLeftX, kVolumeRow), 0},
    {ControlKind::Edit, D::kVolumeId, 0, nullptr, FieldAt(kLeftX, kVolumeRow), 0},
    {ControlKind::Button, D::kEteId, 0, L"ETE",
     DlgRect(kRightX, kVolumeRow, 37, kLabelHeight + kFieldHeight), 0},
    {ControlKind::Button, D::kSoaringTimeId, 0, L"Soaring time",
     DlgRect(kRightX + 39, kVolumeRow, 37, kLabelHeight + kFieldHeight), 0},
    {ControlKind::Button, D::kLargeUpId, 0, L"+", ButtonAt(0), 0},
    {ControlKind::Button, D::kSmallUpId, 0, L"+", ButtonAt(1), 0},
    {ControlKind::Button, D::kOkId, 0, L"OK", ButtonAt(2), 0},
    {ControlKind::Button, D::kSmallDownId, 0, L"-", ButtonAt(3), 0},
    {ControlKind::Button, D::kLargeDownId, 0, L"-", ButtonAt(4), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Flight properties", 160, 167,
                                         kControls};

// Matched by index with m_stepButtons in OnInitDialog, so it needs at least as many entries as
// that array.
constexpr int kStepButtonIds[] = {D::kLargeUpId, D::kSmallUpId, D::kSmallDownId, D::kLargeDownId};

// The fields in their order, each with the id it is known by as a step target.
struct Field {
    int target;
    int control;
};
// Maps step targets to controls in both directions and also lists the fields that get the enlarged
// font. A field missing here could neither be stepped nor be named as the starting focus.
constexpr Field kFields[] = {
    {D::kFieldAltitude, D::kAltitudeId}, {D::kFieldQnh, D::kQnhId},
    {D::kFieldMacCready, D::kMcId},      {D::kFieldBugs, D::kBugsId},
    {D::kFieldLoad, D::kLoadId},         {D::kFieldAltRes, D::kAltResId},
    {D::kFieldVolume, D::kVolumeId},
};

int ControlOfTarget(int target) {
    for (const Field& f : kFields) {
        if (f.target == target) {
            return f.control;
        }
    }
    // No field has this target; OnInitDialog then leaves the focus alone, and Step does nothing.
    return -1;
}

int TargetOfControl(int control) {
    for (const Field& f : kFields) {
        if (f.control == control) {
            return f.target;
        }
    }
    // Lets OnCommand ask about any control id and ignore those that are not fields.
    return -1;
}

// Pa per metre of QNH altitude offset and its inverse: 0.085 m per Pa near the ground.
constexpr double kMetresPerPascal = 0.085;
constexpr double kPascalPerMetre = 11.76470588;
constexpr double kStandardPressure = 101325.0;
// The bound for values without a natural limit, for typed entries and steps alike, counted in
// display units.
constexpr double kStepCeiling = 1e10;
// The nearest airfield that names the altitude label is at most this far (metres).
constexpr double kAirfieldRadius = 2000.0;
constexpr double kMaxBugs = instrument::kMaxSettingsBugs;
constexpr std::int32_t kMaxVolume = instrument::kMaxVolume;
constexpr wchar_t kUnknownText[] = L"---";

CSettings* Settings() {
    // Looked up at each use and possibly null, so every caller tests the result.
    return FindGlobal<CSettings>(L"Settings");
}

CZelHardware* Hardware() {
    return FindGlobal<CZelHardware>(L"Hardware");
}

// A copy of the font scaled in height and width by `scale`.
QFont Scaled(QFont font, double scale) {
    // QFontInfo gives the size in pixels even for a font set in points, where QFont itself reports
    // -1. A size of 12 scaled by 9/4 gives 27. The lower limit of 1 is needed because Qt does not
    // accept a pixel size of 0.
    const int pixels = std::max(1, QFontInfo(font).pixelSize());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * scale))));
    return font;
}

// A quantity a pilot typed: a number (the parsers read a text without digits as 0, which is no
// entry of a value), finite, and in display units (`factor` per SI unit) within the bounds.
template <class Parser>
bool ReadQuantity(const std::wstring& text, Parser parse, double factor, double lower, double upper,
                  double& si) {
    if (!codec::HasDigit(text)) {
        return false;
    }
    bool err = false;
    const double value = parse(text, err, factor);
    if (err || IsUnknown(value) || !std::isfinite(value)) {
        return false;
    }
    // The parser returned SI units, but the bounds are in display units. With feet (factor about
    // 3.281) the text "1000" is read as 304.8 m and checked as 1000.
    const double shown = value * factor;
    if (!std::isfinite(shown) || shown < lower || shown > upper) {
        return false;
    }
    // Written only on success, so the caller's variable keeps its previous value after a bad
    // entry.
    si = value;
    return true;
}

bool ReadLength(const std::wstring& text, double lower, double upper, double& si) {
    // The bounds are in the altitude unit on display, while the result is in metres.
    return ReadQuantity(text, ParseLength, Units()->altitude.factor, lower, upper, si);
}

bool ReadPressure(const std::wstring& text, double& pascal) {
    return ReadQuantity(text, ParsePressure, Units()->pressure.factor, 0.0, kStepCeiling, pascal);
}

double QnhOfOffset(double offset) {
    // An offset of 10 m gives 101325 + 117.65 = 101442.65 Pa, shown as 1014.43 in hectopascals.
    return kStandardPressure + offset * kPascalPerMetre;
}

double OffsetOfQnh(double pascal) {
    // The reverse of QnhOfOffset: 117.65 Pa above the standard pressure give 10 m again.
    return (pascal - kStandardPressure) * kMetresPerPascal;
}

// The stored volume as the dialog shows and keeps it: unknown stays unknown, anything else is
// held within 0..100.
std::int32_t ClampVolume(std::int32_t volume) {
    // Unknown has to be tested first, because the clamp would turn it into an ordinary volume.
    return IsUnknown(volume) ? volume : std::clamp<std::int32_t>(volume, 0, kMaxVolume);
}

// The reference wing load of the polar in use (kg/m2).
double ReferenceLoad(const CSettings& settings) {
    // The settings keep the wing load as a difference from this value: with a reference of 32, a
    // stored 3 is shown as 35, and OnOK subtracts the 32 again.
    return static_cast<double>(settings.system.polar.loadmin);
}

} // namespace

int CDlgFlightProperties::RegisterTemplate() {
    // Called from the constructor's initialiser list, so the template is registered before the
    // base class is given its id.
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgFlightProperties::CDlgFlightProperties(plat::Window* parent, int focusField,
                                           const CPlaneData* plane)
    : CTimeoutDialog(RegisterTemplate(), parent, L"mccreadyaltitude"), m_plane(plane),
      m_focusField(focusField) {
    // A forgotten dialog takes what it shows.
    SetTimeoutCommand(plat::IDOK);
}

CDlgFlightProperties::~CDlgFlightProperties() {
    // Takes the window down while the step buttons and other members still exist.
    Destroy();
}

bool CDlgFlightProperties::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // The change handlers wait until every field shows its stored value: a rounded altitude
    // must not move the QNH before the pilot touched anything.
    m_reentry = true;
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i) {
        // Attaches the step button objects to the controls the template has already created.
        m_stepButtons[i].SubclassDlgItem(kStepButtonIds[i], *this);
    }
    if (const QWidget* reference = GetDlgItem(kAltitudeId)) {
        // A copy taken before any font is set: the altitude field is itself enlarged below, and
        // both sizes are meant to start from the original.
        const QFont base = reference->font();
        const QFont large = Scaled(base, 4.0);
        const QFont medium = Scaled(base, 9.0 / 4.0);
        for (const int id : {kLargeUpId, kLargeDownId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(large);
            }
        }
        for (const int id : {kSmallUpId, kSmallDownId, kOkId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(medium);
            }
        }
        for (const Field& f : kFields) {
            if (QWidget* w = GetDlgItem(f.control)) {
                w->setFont(medium);
            }
        }
    }

    // "Soaring time" is two lines on a narrow button.
    if (auto* soaring = GetItem<QAbstractButton>(kSoaringTimeId);
        soaring != nullptr &&
        soaring->fontMetrics().horizontalAdvance(soaring->text()) > soaring->width() - 4) {
        soaring->setText(soaring->text().replace(QLatin1Char(' '), QLatin1Char('\n')));
    }

    CSettings* settings = Settings();
    // The dialog works on copies of the two offsets, so leaving it without OK keeps the stored
    // ones.
    if (settings != nullptr) {
        m_correction = settings->altOffset;
        m_qnhOffset = settings->qnhCorrection;
    }
    const auto units = Units();

    std::wstring suffix;
    if (m_plane != nullptr) {
        if (IsKnown(m_plane->gpsAltitude)) {
            m_gpsAltitude = m_plane->gpsAltitude;
        }
        const double lat = m_plane->latitude;
        const double lon = m_plane->longitude;
        if (IsKnown(lat) && IsKnown(lon)) {
            const CWp* airfield = nullptr;
            if (const CWpContainer* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
                // Only the nearest hit is looked at. If its elevation is unknown, no airfield
                // farther away is tried and the label falls back to the ground height.
                const int index = waypoints->FindNearest(lon, lat, kAirfieldRadius, true);
                if (index >= 0 && index < waypoints->GetCount()) {
                    const CWp* wp = waypoints->GetAt(index);
                    if (wp != nullptr && IsKnown(wp->elev)) {
                        airfield = wp;
                    }
                }
            }
            if (airfield != nullptr) {
                // The precision cuts the name to six characters, "Innsbruck" to "Innsbr", to leave
                // room for the elevation.
                suffix = StrPrintf(L" - %-.6s %s", std::wstring(airfield->name.View()),
                                   FormatAltitude(L"%.0f", airfield->elev, true));
            } else if (const CTerrainContainer* terrain =
                           FindGlobal<CTerrainContainer>(L"TerrainContainer")) {
                const double ground = terrain->GetElevation(lon, lat);
                if (IsKnown(ground)) {
                    suffix = StrPrintf(L" - %s %s", LoadStr(45273, L"GND"),
                                       FormatAltitude(L"%.0f", ground, true));
                }
            }
        }
        // The soaring begin can be set only while the plane is flying. Without plane data the
        // button stays as the template made it.
        EnableItem(kSoaringTimeId, (m_plane->flags & kPlaneFlying) != 0);
    }

    // For example 500 from the GPS with a correction of 20 and a QNH offset of 10 shows 530.
    // Without a GPS altitude there is no sum to show or to solve for, so the field is disabled and
    // OnOK keeps the correction as it was.
    if (IsKnown(m_gpsAltitude)) {
        SetItemText(kAltitudeId,
                    FormatAltitude(L"%.0f", m_gpsAltitude + m_correction + m_qnhOffset, false));
    } else {
        SetItemText(kAltitudeId, kUnknownText);
        EnableItem(kAltitudeId, false);
        EnableItem(kAltLabelId, false);
    }
    SetItemText(kAltLabelId,
                StrPrintf(LoadStr(45073, L"Alt [%s]%s"), units->altitude.name, suffix));

    // In hectopascals the second decimal is 1 Pa, or 0.085 m, which is finer than the whole
    // numbers of the altitude field.
    SetItemText(kQnhId, FormatPressure(L"%1.2f", QnhOfOffset(m_qnhOffset), false));
    SetItemText(kQnhLabelId,
                StrPrintf(LoadStr(45074, L"QNH [%s]%s"), units->pressure.name, std::wstring()));

    SetItemText(kMcId,
                FormatVario(L"%.1f", settings != nullptr ? settings->flightProps.mc : 0.0, false));
    SetItemText(kBugsId,
                StrPrintf(L"%.0f", settings != nullptr ? settings->flightProps.bugs : 0.0));
    SetItemText(kBugsLabelId, StrPrintf(LoadStr(45076, L"Bugs [%s]%s"), L"%", std::wstring()));
    if (settings != nullptr) {
        const double load =
            (ReferenceLoad(*settings) + settings->flightProps.load) * units->wingLoad.factor;
        SetItemText(kLoadId, StrPrintf(L"%.*f", units->wingLoad.decimals, load));
    }
    SetItemText(
        kAltResId,
        FormatAltitude(L"%.0f", settings != nullptr ? settings->flightProps.altRes : 0.0, false));
    SetItemText(kAltResLabelId,
                StrPrintf(LoadStr(45078, L"Alt.Res [%s]%s"), units->altitude.name, std::wstring()));

    std::int32_t volume = settings != nullptr ? settings->instrumentValue : UnknownInt;
    if (IsUnknown(volume)) {
        SetItemText(kVolumeId, kUnknownText);
    } else {
        volume = ClampVolume(volume);
        // The settings cannot be null here: without them the volume is unknown and the other
        // branch is taken.
        settings->instrumentValue = volume;
        SetItemText(kVolumeId, StrPrintf(L"%d", volume));
    }
    const CZelHardware* hardware = Hardware();
    const int device = hardware != nullptr ? hardware->GetSelected() : CZelHardware::kAutomatic;
    const bool volumeOn = hardware != nullptr && (device == 0 || device == 3);
    // A disabled volume field cannot be stepped, but it keeps its text, and OnOK still reads it.
    EnableItem(kVolumeId, volumeOn);
    EnableItem(kVolumeLabelId, volumeOn);

    SetCheck(kLinkedId, settings != nullptr && settings->flightProps.altLinked ? 1 : 0);
    // Both labels are computed from the text of their fields, so they come after the fields are
    // filled.
    UpdateMcLabel();
    UpdateLoadLabel();
    // From here on a change counts as the pilot's own.
    m_reentry = false;

    // A field the caller names has the focus and takes the steps from the start.
    const int focus = ControlOfTarget(m_focusField);
    if (focus >= 0 && GetDlgItem(focus) != nullptr && GetDlgItem(focus)->isEnabled()) {
        GotoDlgCtrl(focus);
        m_stepTarget = m_focusField;
        // False tells the dialog code that the focus has already been set; true would let it pick
        // the default control.
        return false;
    }
    return true;
}

// Adds to the label the speed that belongs to the MacCready value on screen. It comes from the
// working polar in the settings, not from the bugs and load being typed. While the entry cannot be
// read, the label shows the unit alone.
void CDlgFlightProperties::UpdateMcLabel() {
    std::wstring speedText;
    double mc = 0.0;
    if (const CSettings* settings = Settings();
        settings != nullptr && ReadQuantity(GetItemText(kMcId), ParseSpeed, Units()->vario.factor,
                                            0.0, kStepCeiling, mc)) {
        double speed = 0.0;
        settings->workingPolar.McSpeed(mc, speed);
        speedText = L" - " + FormatSpeedShort(speed, true);
    }
    SetItemText(kMcLabelId,
                StrPrintf(LoadStr(45075, L"Mc [%s]%s"), Units()->vario.name, speedText));
}

// Shows the load as a ratio to the reference load: 35 over 32 gives 1.09. The reference must be
// above zero, as it is the divisor.
void CDlgFlightProperties::UpdateLoadLabel() {
    std::wstring ratioText;
    double load = 0.0;
    if (const CSettings* settings = Settings();
        settings != nullptr && ReferenceLoad(*settings) > 0.0 &&
        ReadQuantity(GetItemText(kLoadId), ParseWingLoad, Units()->wingLoad.factor, 0.0,
                     kStepCeiling, load)) {
        ratioText = StrPrintf(L" - %.2f", load / ReferenceLoad(*settings));
    }
    SetItemText(kLoadLabelId,
                StrPrintf(LoadStr(45077, L"Load [%s]%s"), Units()->wingLoad.name, ratioText));
}

// Solves the altitude sum for one of its two offsets. Take a GPS altitude of 500, a correction of
// 20 and a QNH offset of 10. Typing 540 while linked makes the offset 540 - 500 - 20 = 20 and the
// QNH 1015.60 hPa; unlinked it makes the correction 540 - 500 - 10 = 30. Each change starts from
// the GPS altitude, so half-typed numbers do not add up.
void CDlgFlightProperties::OnAltitudeChanged() {
    if (m_reentry) {
        return;
    }
    double altitude = 0.0;
    if (!IsKnown(m_gpsAltitude) ||
        !ReadLength(GetItemText(kAltitudeId), -kStepCeiling, kStepCeiling, altitude)) {
        return;
    }
    if (GetCheck(kLinkedId) == 1) {
        m_qnhOffset = altitude - m_gpsAltitude - m_correction;
        // Without the flag the new QNH text would start OnQnhChanged, which would take over its
        // rounded value and rewrite the altitude under the pilot's cursor.
        m_reentry = true;
        SetItemText(kQnhId, FormatPressure(L"%1.2f", QnhOfOffset(m_qnhOffset), false));
        m_reentry = false;
    } else {
        m_correction = altitude - m_gpsAltitude - m_qnhOffset;
    }
}

// Takes the offset from the typed QNH. Linked, the altitude field follows and the correction
// stays. Unlinked, the altitude text stays as it is, and OnOK puts the difference into the
// correction: with 500 from the GPS and 530 shown, a new offset of 30 leaves a correction of 0.
void CDlgFlightProperties::OnQnhChanged() {
    if (m_reentry) {
        return;
    }
    double pascal = 0.0;
    if (!ReadPressure(GetItemText(kQnhId), pascal)) {
        return;
    }
    m_qnhOffset = OffsetOfQnh(pascal);
    if (GetCheck(kLinkedId) == 1) {
        // Keeps OnAltitudeChanged from turning the rounded altitude back into a QNH while that is
        // being typed.
        m_reentry = true;
        SetItemText(kAltitudeId,
                    IsKnown(m_gpsAltitude)
                        ? FormatAltitude(L"%.0f", m_gpsAltitude + m_qnhOffset + m_correction, false)
                        : std::wstring(kUnknownText));
        m_reentry = false;
    }
}

void CDlgFlightProperties::MoveFocus(bool next) {
    // Follows the order of kControls; 0 means there is no field to go to, and the focus stays.
    if (const int id = NextFieldInOrder(*this, kControls, next); id != 0) {
        GotoDlgCtrl(id);
    }
}

bool CDlgFlightProperties::PreTranslateMessage(const plat::Message& msg) {
    // Arrow keys work as a remote control here: up and down step the value, left and right change
    // the field. Keys handled here do not reach the base class, so each calls TouchActivity
    // itself.
    if (msg.msg == plat::WM_KEYDOWN && !m_busy) {
        switch (static_cast<unsigned>(msg.wParam)) {
        case plat::VK_UP:
        case plat::VK_DOWN:
            TouchActivity();
            // Posted as if the small step button had been clicked; the 0 is the notification code,
            // which is BN_CLICKED in Win32. Keys and taps thus meet in OnCommand.
            Post(plat::WM_COMMAND,
                 plat::MakeWParam(msg.wParam == plat::VK_UP ? kSmallUpId : kSmallDownId, 0), 0);
            return true;
        case plat::VK_LEFT:
            TouchActivity();
            MoveFocus(false);
            return true;
        case plat::VK_RIGHT:
        case kFirstAppKey:
            TouchActivity();
            MoveFocus(true);
            return true;
        default:
            break;
        }
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

bool CDlgFlightProperties::OnCommand(int id, unsigned code) {
    if (const int target = TargetOfControl(id); target >= 0 && code == plat::EN_SETFOCUS) {
        // Only fields change the target. A tap on a step button takes the focus away, yet the last
        // field is still the one to be stepped.
        m_stepTarget = target;
    }
    switch (id) {
    case kAltitudeId:
        if (code == plat::EN_CHANGE) {
            OnAltitudeChanged();
        }
        break;
    case kQnhId:
        if (code == plat::EN_CHANGE) {
            OnQnhChanged();
        }
        break;
    case kMcId:
        if (code == plat::EN_CHANGE) {
            UpdateMcLabel();
        }
        break;
    case kLoadId:
        if (code == plat::EN_CHANGE) {
            UpdateLoadLabel();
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
    case kOkId:
        if (code == plat::BN_CLICKED) {
            // Posted instead of called, so the dialog closes only after the handling of this click
            // has returned.
            Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
            return true;
        }
        break;
    case kEteId:
        if (code == plat::BN_CLICKED) {
            OpenEte();
            return true;
        }
        break;
    case kSoaringTimeId:
        if (code == plat::BN_CLICKED) {
            OpenSoaringTime();
            return true;
        }
        break;
    default:
        break;
    }
    // Focus and change notices also go on to the base class; only the button clicks handled above
    // end here.
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgFlightProperties::Step(int id) {
    const int control = ControlOfTarget(m_stepTarget);
    const QWidget* field = control >= 0 ? GetDlgItem(control) : nullptr;
    // Nothing to step before a field has been chosen, nor in a disabled one such as the altitude
    // without a GPS value.
    if (field == nullptr || !field->isEnabled()) {
        return;
    }
    double small = 1.0;
    double large = 10.0;
    int decimals = 0;
    double lower = 0.0;
    double upper = kStepCeiling;
    int unitDecimals = 0;
    // Picks step sizes, bounds and decimals per field. The decimals match the formats of
    // OnInitDialog (altitude 0, QNH 2, MacCready 1), so stepping does not change how a value
    // looks. The altitude alone may go below zero. Bugs and volume have no unit to ask and start
    // from the steps 1 and 10.
    switch (m_stepTarget) {
    case kFieldAltitude:
        GetAltitudeSteps(small, large, unitDecimals);
        lower = -kStepCeiling;
        break;
    case kFieldAltRes:
        GetAltitudeSteps(small, large, unitDecimals);
        break;
    case kFieldQnh:
        GetPressureSteps(small, large, unitDecimals);
        decimals = 2;
        break;
    case kFieldMacCready:
        GetVarioSteps(small, large, unitDecimals);
        decimals = 1;
        break;
    case kFieldLoad:
        GetWingLoadSteps(small, large, unitDecimals);
        decimals = unitDecimals;
        break;
    case kFieldBugs:
        upper = kMaxBugs;
        break;
    case kFieldVolume:
        upper = kMaxVolume;
        break;
    default:
        return;
    }
    large = stepbuttons::LargeStep(small, large);
    const double step =
        stepbuttons::StepOf(id, {kLargeUpId, kSmallUpId, kSmallDownId, kLargeDownId}, small, large);
    // Text, steps and bounds are all in display units, so no conversion is needed.
    const double value =
        stepbuttons::Stepped(ParseDouble(GetItemText(control)), step, lower, upper);
    // m_reentry is clear at this point, so a stepped altitude or QNH updates its offset, and its
    // partner if linked, just as typing does.
    SetItemText(control, StrPrintf(L"%0.*f", decimals, value));
    GotoDlgCtrl(control); // the keys step on after a tap on a button
    if (m_stepTarget == kFieldVolume) {
        if (CZelHardware* hardware = Hardware()) {
            // A volume step reaches the hardware at once, so the pilot hears it; the setting is
            // written by OnOK.
            hardware->SetVolume(value);
        }
    }
}

void CDlgFlightProperties::OpenEte() {
    // Makes PreTranslateMessage leave the keys alone while the inner dialog is open; otherwise the
    // arrows would step fields behind it. The flag is cleared again as soon as DoModal returns.
    m_busy = true;
    CDlgEte dialog(this);
    dialog.DoModal();
    m_busy = false;
}

void CDlgFlightProperties::OpenSoaringTime() {
    m_busy = true;
    CDlgSoaringBeginTime dialog(this, m_plane);
    const int result = dialog.DoModal();
    m_busy = false;
    // Any other result leaves the running optimisation untouched.
    if (result == plat::IDOK) {
        // The optimisation takes no point before the soaring begin: it starts over from it.
        if (CFltOpt* optimisation = FindGlobal<CFltOpt>(L"FltOpt")) {
            optimisation->Reset();
        }
    }
}

void CDlgFlightProperties::OnOK() {
    if (!UpdateData(true)) {
        return;
    }
    CSettings* settings = Settings();
    const auto units = Units();

    // Every field is read before anything is stored.
    bool faulty = false;

    // A volume that is no whole number (the "---" of an unknown one too) is unknown, no fault.
    const std::wstring volumeText = GetItemText(kVolumeId);
    bool volumeErr = !codec::HasDigit(volumeText);
    std::int32_t volume = ParseInt(volumeText, volumeErr);
    // An unknown volume is stored as such and appears as "---" the next time.
    volume = volumeErr ? UnknownInt : ClampVolume(volume);

    double mc = 0.0;
    // The |= still evaluates its right side after an earlier fault, so every field is read in any
    // case.
    faulty |=
        !ReadQuantity(GetItemText(kMcId), ParseSpeed, units->vario.factor, 0.0, kStepCeiling, mc);

    // Bugs are held within 0..30 %, whatever was typed.
    double bugs = 0.0;
    const std::wstring bugsText = GetItemText(kBugsId);
    if (codec::HasDigit(bugsText)) {
        bugs = ParseDouble(bugsText);
        // NaN needs its own test because std::clamp would pass it through. A typed 45 becomes 30,
        // without an error.
        bugs = std::isnan(bugs) ? 0.0 : std::clamp(bugs, 0.0, kMaxBugs);
    } else {
        faulty = true;
    }

    double altRes = 0.0;
    faulty |= !ReadLength(GetItemText(kAltResId), 0.0, kStepCeiling, altRes);

    double pascal = 0.0;
    double qnhOffset = m_qnhOffset;
    // Read from the text again and not taken from m_qnhOffset, since OnQnhChanged ignores an
    // unreadable entry and keeps the last good value.
    if (ReadPressure(GetItemText(kQnhId), pascal)) {
        qnhOffset = OffsetOfQnh(pascal);
    } else {
        faulty = true;
    }

    double correction = m_correction;
    if (IsKnown(m_gpsAltitude)) {
        double altitude = 0.0;
        if (ReadLength(GetItemText(kAltitudeId), -kStepCeiling, kStepCeiling, altitude)) {
            // Needs the offset just read, so the QNH has to come before the altitude. With 500
            // from the GPS, an altitude of 530 and a QNH of 1014.43 hPa, the offset is 118 * 0.085
            // = 10.03 and the correction 19.97. The correction absorbs the rounding of the QNH
            // text, and the sum is the altitude on screen.
            correction = altitude - m_gpsAltitude - qnhOffset;
        } else {
            faulty = true;
        }
    }

    double load = 0.0;
    faulty |= !ReadQuantity(GetItemText(kLoadId), ParseWingLoad, units->wingLoad.factor, 0.0,
                            kStepCeiling, load);

    const bool linked = GetCheck(kLinkedId) == 1;

    // One message covers any number of bad fields. The dialog stays open with its entries, and
    // nothing has been stored.
    if (faulty) {
        plat::ShowMessageBox(
            LoadStr(kInvalidEntryId, L"Invalid entry in [Flight properties] dialog!"),
            std::wstring(), plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }

    if (settings != nullptr) {
        settings->instrumentValue = volume;
        settings->flightProps.mc = mc;
        settings->flightProps.bugs = bugs;
        settings->flightProps.altRes = altRes;
        settings->qnhCorrection = qnhOffset;
        settings->altOffset = correction;
        // Back to a difference from the reference: 35 typed with a reference of 32 stores 3, and a
        // load below the reference stores a negative number.
        settings->flightProps.load = load - ReferenceLoad(*settings);
        settings->flightProps.altLinked = linked;
        // Comes after MacCready, bugs and load are stored, so that the polar is updated from the
        // new values.
        settings->UpdatePolar();
    }
    // Reader and hardware are told only now that the settings are complete. Either may be absent.
    // The MacCready event is sent on every OK, whether or not that value changed.
    if (CReaderThread* reader = FindGlobal<CReaderThread>(L"ReaderThread")) {
        reader->RequestRefresh();
    }
    if (CZelHardware* hardware = Hardware()) {
        hardware->OnSettingsEvent(CGpsDevice::kEventMcChanged, 0);
    }
    EndDialog(plat::IDOK);
}
