/*
 * Edits one waypoint through a working copy, m_copy, on three pages that the previous and next
 * commands turn in a ring: the information view, the full form, and the description below the main
 * fields. The fields are filled from the copy and read back into it by Validate; the waypoint
 * itself is written when OK passes that check. The information view draws the same copy, so a new
 * fix or a re-read field shows after a repaint. Step buttons and the Up and Down keys change
 * m_stepTarget, the field that last took the focus. The reader's fix notices run from OnInitDialog
 * until WM_DESTROY.
 */
#include "ui/waypoints/DlgWpEdit.h"

#include "core/base/Globals.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/text/Format.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "core/text/TextHelpers.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "live/readers/ReaderThread.h"
#include "navdata/target/GlideFigures.h"
#include "navdata/waypoints/WpContainer.h"
#include "navdata/waypoints/WpUsers.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/draw/Font.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "platform/gui/window/MessageQueue.h"
#include "ui/base/CoordinateText.h"
#include "ui/base/StepButtons.h"
#include "ui/base/TimerButton.h"
#include "ui/waypoints/WpInfoView.h"

#include <QFontInfo>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// The rows of the edit page, 15 dialog units apart: labels on the left, fields beside them;
// the step buttons along the bottom, large enough for a finger.
constexpr int kRowTop = 2;
constexpr int kRowStep = 15;
// One unit less than kRowStep, which leaves a gap between neighbouring fields. Row 8, the last one
// of the form above the buttons, runs from 122 to 136 and so ends before kButtonTop.
constexpr int kRowHeight = 14;
constexpr int kLabelX = 2;
constexpr int kLabelWidth = 40;
constexpr int kFieldX = 44;
constexpr int kFieldWidth = 114;
constexpr int kButtonTop = 139;
constexpr int kButtonHeight = 26;
constexpr int kButtonWidth = 29;
// Five buttons must fit the width of 160: the last starts at 2 + 4 * 32 = 130 and ends at 159.
constexpr int kButtonPitch = 32;

// Two units lower and two shorter than the field of the same row, so both end on one line: in row
// 0 the label runs from 4 to 16, the field from 2 to 16.
constexpr plat::DlgPos LabelAt(int row) {
    return DlgRect(kLabelX, kRowTop + row * kRowStep + 2, kLabelWidth, kRowHeight - 2);
}
constexpr plat::DlgPos FieldAt(int row) {
    return DlgRect(kFieldX, kRowTop + row * kRowStep, kFieldWidth, kRowHeight);
}
constexpr plat::DlgPos ButtonAt(int column) {
    return DlgRect(kLabelX + column * kButtonPitch, kButtonTop, kButtonWidth, kButtonHeight);
}

constexpr std::uint32_t kHidden = plat::kCtlHidden;

// Rows of different pages share the same area: the description starts at row 4, over the position
// rows, and the information view covers the whole dialog. SetPage must therefore hide the rows of
// the other pages whenever it shows one.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, 1242, 0, L"Name", LabelAt(0), 0},
    {ControlKind::ComboDropDown, CDlgWpEdit::kNameId, 0, nullptr, FieldAt(0), 0},
    {ControlKind::Static, 1241, 0, L"Code", LabelAt(1), 0},
    {ControlKind::Edit, CDlgWpEdit::kCodeId, 0, nullptr, FieldAt(1), 0},
    {ControlKind::Static, 1239, 0, L"Style", LabelAt(2), 0},
    {ControlKind::ComboDropList, CDlgWpEdit::kStyleId, 0, nullptr, FieldAt(2), 0},
    {ControlKind::Static, 1240, 0, L"Elevation", LabelAt(3), 0},
    {ControlKind::Edit, CDlgWpEdit::kElevationId, 0, nullptr, FieldAt(3), 0},
    {ControlKind::Static, 1232, 0, L"Longitude", LabelAt(4), 0},
    {ControlKind::Edit, CDlgWpEdit::kLongitudeId, 0, nullptr, FieldAt(4), 0},
    {ControlKind::Static, 1233, 0, L"Latitude", LabelAt(5), 0},
    {ControlKind::Edit, CDlgWpEdit::kLatitudeId, 0, nullptr, FieldAt(5), 0},
    {ControlKind::Static, 1236, 0, L"RwyDir", LabelAt(6), 0},
    {ControlKind::Edit, CDlgWpEdit::kRunwayDirId, 0, nullptr, FieldAt(6), 0},
    {ControlKind::Static, 1237, 0, L"RwyLen", LabelAt(7), 0},
    {ControlKind::Edit, CDlgWpEdit::kRunwayLenId, 0, nullptr, FieldAt(7), 0},
    {ControlKind::Static, 1238, 0, L"Frequency", LabelAt(8), 0},
    {ControlKind::Edit, CDlgWpEdit::kFrequencyId, 0, nullptr, FieldAt(8), 0},
    {ControlKind::Button, CDlgWpEdit::kLargeUpId, 0, L"+", ButtonAt(0), 0},
    {ControlKind::Button, CDlgWpEdit::kSmallUpId, 0, L"+", ButtonAt(1), 0},
    {ControlKind::Button, CDlgWpEdit::kDeleteId, 0, L"Del", ButtonAt(2), 0},
    {ControlKind::Button, CDlgWpEdit::kSmallDownId, 0, L"-", ButtonAt(3), 0},
    {ControlKind::Button, CDlgWpEdit::kLargeDownId, 0, L"-", ButtonAt(4), 0},
    {ControlKind::ListView, CDlgWpEdit::kInfoViewId, 0, nullptr, DlgRect(0, 0, 160, 167), kHidden},
    {ControlKind::Static, 1086, 0, L"Description", LabelAt(4), kHidden},
    {ControlKind::Edit, CDlgWpEdit::kDescriptionId, 0, nullptr,
     DlgRect(kLabelX, kRowTop + 4 * kRowStep, 156, 165 - (kRowTop + 4 * kRowStep)),
     plat::kCtlMultiLine | kHidden},
    // The reference's distance and bearing stay hidden on every page.
    {ControlKind::Static, 1234, 0, L"Dist. to [%s]", LabelAt(9), kHidden},
    {ControlKind::Edit, CDlgWpEdit::kRefDistId, 0, nullptr, FieldAt(9),
     kHidden | plat::kCtlReadOnly},
    {ControlKind::Static, 1235, 0, L"Brg", LabelAt(10), kHidden},
    {ControlKind::Edit, CDlgWpEdit::kRefBearingId, 0, nullptr, FieldAt(10),
     kHidden | plat::kCtlReadOnly},
};

constexpr plat::DialogTemplate kTemplate{
    CDlgWpEdit::kTemplateId, 0, L"Point edit", 160, 167, kControls};

constexpr wchar_t kDuplicateText[] = L"Duplicate waypoint name!";

// The controls of each page (the information view alone on page 0).
constexpr int kEditRows[] = {1242, CDlgWpEdit::kNameId,  1241, CDlgWpEdit::kCodeId,
                             1239, CDlgWpEdit::kStyleId, 1240, CDlgWpEdit::kElevationId};
// Shown on page 1 alone, as the description takes their place on page 2; kEditRows stay visible on
// both.
constexpr int kPositionRows[] = {1232,
                                 CDlgWpEdit::kLongitudeId,
                                 1233,
                                 CDlgWpEdit::kLatitudeId,
                                 1236,
                                 CDlgWpEdit::kRunwayDirId,
                                 1237,
                                 CDlgWpEdit::kRunwayLenId,
                                 1238,
                                 CDlgWpEdit::kFrequencyId,
                                 CDlgWpEdit::kLargeUpId,
                                 CDlgWpEdit::kSmallUpId,
                                 CDlgWpEdit::kDeleteId,
                                 CDlgWpEdit::kSmallDownId,
                                 CDlgWpEdit::kLargeDownId};
// Entry i is the control that m_stepButtons[i] takes over in OnInitDialog, so this needs at least
// as many entries as that array. Del is left out and stays a plain button.
constexpr int kStepButtonIds[] = {CDlgWpEdit::kLargeUpId, CDlgWpEdit::kSmallUpId,
                                  CDlgWpEdit::kSmallDownId, CDlgWpEdit::kLargeDownId};

// Limits of the stepped fields.
constexpr double kMaxLength = 1e10;
// The frequency limits bind the step buttons; a typed frequency is kept as text and not held
// against them.
constexpr double kMinFrequency = 118.0;
constexpr double kMaxFrequency = 136.0;
// One second of arc in radians, the unit in which Step moves a coordinate.
constexpr double kArcSecond = kRadiansPerDegree / 3600.0;
// The largest longitude, in radians, to either side; kQuarterTurn is the same for the latitude.
constexpr double kHalfTurn = 180.0 * kRadiansPerDegree;
constexpr double kQuarterTurn = 90.0 * kRadiansPerDegree;

// The result is a view into the text passed in. A temporary may be passed only where the result is
// used up or copied within the same expression, as ReadFields does for the description.
std::wstring_view TrimBlanks(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::CSpaceNoBreak);
}

// A typed name, code or frequency as a file can keep it: a control character (a tab, a line
// break pasted in) becomes a blank, the blanks at both ends go (the waypoint files drop them
// on reading anyway). Commas and quotes stay: the files quote such a field.
std::wstring CleanField(std::wstring_view text) {
    // Control characters are turned into blanks before the trim, so a tab or line break at either
    // end goes as well.
    return std::wstring(TrimBlanks(codec::BlankControls(text)));
}

// Whether a number part, as SplitUnitSuffix leaves it, is one plain decimal number: an
// optional sign, digits with at most one point. ParseDouble would read nearly anything
// (a decimal comma, "1-2") as some number; those are refused instead.
bool IsPlainNumber(std::wstring_view text) {
    // One sign is taken off the front, then a second sign, a second point, a comma or a blank
    // inside the number ends the test with false.
    text = TrimBlanks(text);
    if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
        text.remove_prefix(1);
    }
    bool digit = false;
    bool point = false;
    for (const wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            digit = true;
        } else if (c == L'.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A sign or a point alone is no number; "5." and ".5" both pass.
    return digit;
}

// "---" (what the formatters show for an unknown value) or nothing at all.
bool IsUnknownText(std::wstring_view number) {
    number = TrimBlanks(number);
    return number.empty() || number == L"---";
}

// The length units ParseLength knows, and the configured altitude and distance unit names.
bool IsLengthUnit(std::wstring_view unit) {
    unit = TrimBlanks(unit);
    // A number without a unit is accepted; the caller's factor goes along to ParseLength.
    if (unit.empty()) {
        return true;
    }
    const auto units = Units();
    for (const std::wstring_view known :
         {std::wstring_view(units->altitude.name), std::wstring_view(units->distance.name)}) {
        if (!known.empty() && CStrList::EqualNoCase(unit, known)) {
            return true;
        }
    }
    for (const wchar_t* known :
         {L"m", L"km", L"ft", L"f", L"feet", L"ml", L"nm", L"mm", L"cm", L"in", L"pied", L"\""}) {
        if (CStrList::EqualNoCase(unit, known)) {
            return true;
        }
    }
    return false;
}

// A length field: metres, UnknownValue for "---" or nothing; false for a text that is no
// length (the value then stays).
bool ReadLength(std::wstring_view text, double factor, double& metres) {
    // The split into number and unit serves the checks alone; the whole text then goes to
    // ParseLength. On false, metres is left untouched, so the caller's old value stands.
    std::wstring number(TrimBlanks(text));
    std::wstring unit;
    SplitUnitSuffix(number, unit);
    if (unit == number || number.empty()) {
        // No digit or sign at all: only the unknown marker reads.
        if (IsUnknownText(text) ||
            (TrimBlanks(text).starts_with(L"---") && IsLengthUnit(TrimBlanks(text).substr(3)))) {
            // Reached by an empty field, by "---", and by "---ft", whose rest after the three
            // dashes passes as a length unit.
            metres = UnknownValue;
            return true;
        }
        return false;
    }
    // The same unknown marker, for the case that the split has parted the dashes from the unit.
    if (IsUnknownText(number) && IsLengthUnit(unit)) {
        metres = UnknownValue;
        return true;
    }
    if (!IsPlainNumber(number) || !IsLengthUnit(unit)) {
        return false;
    }
    bool err = false;
    const double value = ParseLength(TrimBlanks(text), err, factor);
    // The bound holds in both directions, so a negative elevation passes here; ReadFields refuses
    // a negative runway length itself.
    if (err || !std::isfinite(value) || std::fabs(value) > kMaxLength) {
        return false;
    }
    metres = value;
    return true;
}

// A coordinate field in radians; UnknownValue for the unknown placeholder. False for a text
// that is no coordinate or lies beyond the pole or the date line.
bool ReadCoordinate(std::wstring_view text, bool latitude, double& radians) {
    bool err = false;
    const double value = latitude ? ParseLatitude(text, err) : ParseLongitude(text, err);
    // Unknown without an error is a valid entry and is answered before the text has to look like a
    // coordinate.
    if (IsUnknown(value) && !err) {
        radians = UnknownValue;
        return true;
    }
    if (err || !std::isfinite(value) || !LooksLikeCoordinate(text, latitude)) {
        return false;
    }
    radians = value;
    // West 180 is the same meridian as east 180, and the waypoint file takes only the east one.
    if (!latitude && radians <= -kHalfTurn) {
        radians = kHalfTurn;
    }
    return true;
}

// A runway direction in radians (a number of degrees, the degree sign allowed); UnknownValue
// for "---" or nothing. False for another text or a direction outside 0..360 degrees.
bool ReadDirection(std::wstring_view text, double& radians) {
    // The unknown direction as shown reads back before the split, which would keep "---" whole.
    if (const std::wstring_view whole = TrimBlanks(text);
        whole == L"---" || whole == L"---\u00B0") {
        radians = UnknownValue;
        return true;
    }
    std::wstring number(TrimBlanks(text));
    std::wstring unit;
    SplitUnitSuffix(number, unit);
    unit = std::wstring(TrimBlanks(unit));
    if (unit == number || number.empty()) {
        const std::wstring_view whole = TrimBlanks(text);
        if (whole.empty() || whole == L"---" || whole == L"---\u00B0") {
            radians = UnknownValue;
            return true;
        }
        return false;
    }
    // A bare number counts as degrees, so "90" and "90°" read alike.
    const bool degreeUnit = unit.empty() || unit == L"\u00B0";
    if (IsUnknownText(number) && degreeUnit) {
        radians = UnknownValue;
        return true;
    }
    if (!IsPlainNumber(number) || !degreeUnit) {
        return false;
    }
    bool err = false;
    const double value = ParseScaled(TrimBlanks(text), err, kDegreesPerRadian);
    // The value is in radians here and is turned back into degrees for the range check. The margin
    // of 1e-9 keeps an exact 0 or 360 from being refused through rounding on the way there and
    // back. Both ends are accepted as typed; 360 is not turned into 0.
    const double degrees = value * kDegreesPerRadian;
    if (err || !std::isfinite(value) || degrees < -1e-9 || degrees > 360.0 + 1e-9) {
        return false;
    }
    radians = value;
    return true;
}

// The control's font made larger by `scale` (height; the width follows).
QFont Enlarged(QFont font, double scale) {
    // QFontInfo gives the pixel size in actual use, whereas QFont::pixelSize is -1 for a font that
    // was set in points.
    const int pixels = QFontInfo(font).pixelSize();
    // Rounded to whole pixels, 10 times 7/4 becoming 18, and at least 1, because Qt does not take
    // a pixel size of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * scale))));
    return font;
}

// Returns the hour of the local time and hands the minutes back through the argument. The
// remainder by 24 keeps it a clock hour even if the count runs on past a day: 49 would give 1.
int LocalHoursMinutes(int& minutes) {
    int hours = 0;
    int seconds = 0;
    int milliseconds = 0;
    TimeToHms(NowLocal(), hours, minutes, seconds, milliseconds);
    return hours % 24;
}

// "<prefix><n>" with the smallest n from 1 that no waypoint of the list has as its name.
std::wstring FirstFreeName(const CWpContainer* list, const wchar_t* prefix) {
    // Gaps are used first: with Point1 and Point3 in the list the result is Point2. Without a list
    // the first try, such as Point1, is returned.
    for (int n = 1;; ++n) {
        std::wstring name = StrPrintf(L"%s%d", std::wstring(prefix), n);
        if (list == nullptr || list->FindByName(name) == nullptr) {
            return name;
        }
    }
}

// Looked up anew at each use and possibly null; the callers test it before they use it.
CWpContainer* WaypointList() {
    return FindGlobal<CWpContainer>(L"WpContainer");
}

CReaderThread* Reader() {
    return FindGlobal<CReaderThread>(L"ReaderThread");
}

} // namespace

// Returns the id so that the constructor can call this within the base class initialiser, which
// makes the template known before CTimeoutDialog is given its number.
int CDlgWpEdit::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// The waypoint is not owned and may be null; the copy then keeps its default values and OK has
// nothing to write back to. A waypoint that is given must outlive the dialog, unless Del removes
// it.
CDlgWpEdit::CDlgWpEdit(plat::Window* parent, int startPage, CWp* waypoint, double refLat,
                       double refLon, std::wstring refName)
    : CTimeoutDialog(RegisterTemplate(), parent, L"wpedit"), m_waypoint(waypoint), m_refLat(refLat),
      m_refLon(refLon), m_refName(std::move(refName)), m_startPage(startPage) {
    SetMenuBarId(kMenuBarId);
    if (m_waypoint != nullptr) {
        m_copy.CopyFrom(*m_waypoint);
        // The navigation values are handed over by a call of their own, so the information page
        // has the waypoint's figures before the next fix arrives.
        m_copy.SetNav(m_waypoint->GetNav());
    }
}

CDlgWpEdit::~CDlgWpEdit() {
    // Destroyed here and not left to the base class: once this destructor has finished, WM_DESTROY
    // would no longer reach this class's OnMessage, which takes the window off the reader's list.
    Destroy();
}

// At 14:05 local time this gives "AP_14:05". The list is not searched, so two calls within one
// minute give the same name.
std::wstring CDlgWpEdit::MakeAutoPointName() {
    int minutes = 0;
    const int hours = LocalHoursMinutes(minutes);
    return StrPrintf(L"AP_%02d:%02d", hours, minutes);
}

// The two names with the time are offered without a look at the list; the three numbered ones are
// free at the time of the call. OK tests whichever name is chosen.
std::array<std::wstring, 5> CDlgWpEdit::MakeNameSuggestions() {
    int minutes = 0;
    const int hours = LocalHoursMinutes(minutes);
    const CWpContainer* list = WaypointList();
    return {StrPrintf(L"TH_%02d:%02d", hours, minutes), StrPrintf(L"FL_%02d:%02d", hours, minutes),
            FirstFreeName(list, L"Point"), FirstFreeName(list, L"Therm"),
            FirstFreeName(list, L"Field")};
}

// The information view and the step buttons must stand before the fields are filled and the page
// is set, since SetPage shows, hides and repaints them.
bool CDlgWpEdit::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();

    // 1. Fonts: the fields and the small buttons 7/4 of the field font, the large-step
    // buttons 4 times.
    if (const QWidget* code = GetDlgItem(kCodeId)) {
        // Copied before the loop enlarges the code field itself; both sizes are thus taken from
        // the original font and do not build on each other.
        const QFont base = code->font();
        const QFont large = Enlarged(base, 7.0 / 4.0);
        const QFont huge = Enlarged(base, 4.0);
        for (const int id :
             {kNameId, kCodeId, kStyleId, kElevationId, kLongitudeId, kLatitudeId, kRunwayDirId,
              kRunwayLenId, kFrequencyId, kDescriptionId, kSmallUpId, kSmallDownId, kDeleteId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(large);
            }
        }
        for (const int id : {kLargeUpId, kLargeDownId}) {
            if (QWidget* w = GetDlgItem(id)) {
                w->setFont(huge);
            }
        }
        // The information view takes a plat::Font, so the enlarged field font is described again
        // by its face and pixel size. The negative height follows the Windows convention for
        // character height without the leading.
        plat::FontDesc desc;
        desc.face = large.family().toStdWString();
        desc.height = -QFontInfo(large).pixelSize();
        m_infoFont = plat::Font(desc);
    }
    m_infoView = std::make_unique<CWpInfoView>();
    // Takes the rectangle and the id of the template row, so that SetPage can show and hide it by
    // kInfoViewId like any other control.
    if (m_infoView->Create(this, GetItemRect(kInfoViewId), kInfoViewId, false)) {
        PlaceWindow(kInfoViewId, *m_infoView);
        // The view works on the address of m_copy. Later changes to the copy need no more than an
        // Invalidate to appear.
        m_infoView->SetWaypoint(&m_copy);
        m_infoView->SetFont(m_infoFont);
    }
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i) {
        m_stepButtons[i] = std::make_unique<CTimerButton>();
        m_stepButtons[i]->SubclassDlgItem(kStepButtonIds[i], *this);
    }

    // 2. The reader tells the dialog of every new fix while it is open.
    if (CReaderThread* reader = Reader()) {
        reader->AddNotifyWnd(Handle());
        // Remembered so that WM_DESTROY removes the window only if it was really added.
        m_notifyRegistered = true;
    }

    // 3. - 4. The fields.
    FillFields();

    // 5.
    SetPage(m_startPage);
    // Cleared last, so that a focus notice during the set-up leaves no field for the step buttons
    // to change.
    m_stepTarget = -1;
    return true;
}

// Writes m_copy into the controls. Validate reads all the fields back, including those the user
// did not touch, so each text written here must be one that its reading function accepts.
void CDlgWpEdit::FillFields() {
    plat::ComboBox names = GetCombo(kNameId);
    names.ResetContent();
    for (const std::wstring& suggestion : MakeNameSuggestions()) {
        names.AddString(suggestion);
    }
    // Set after the suggestions, which are thus a mere offer: the name in the field remains that
    // of the copy.
    names.SetWindowText(m_copy.name.View());

    SetItemText(kCodeId, m_copy.code.View());
    int index = -1;
    ComboFillTable(WaypointStyleTable, GetCombo(kStyleId), WaypointStyleText(m_copy.style), index,
                   true);
    // The row that belongs to the copy's style, or -1 if the fill found none. ReadFields turns the
    // chosen row back into a style through the same table.
    m_styleIndex = index;
    SetComboIndex(kStyleId, index);
    SetItemText(kElevationId, FormatAltitude(L"%.0f", m_copy.elev, true));
    SetItemText(kLongitudeId, FormatLongitude(m_copy.lon));
    SetItemText(kLatitudeId, FormatLatitude(m_copy.lat));
    SetItemText(kRunwayDirId, FormatBearing(m_copy.rwdir, false, true));
    ShowRunwayLength(m_copy.rwlen);
    SetItemText(kFrequencyId, m_copy.freq.View());
    SetItemText(kDescriptionId, CleanDisplayText(m_copy.desc.View()));
    SetItemText(1234, StrPrintf(LoadStr(1234, L"Dist. to [%s]"), codec::BlankControls(m_refName)));
    // All four coordinates must be known; otherwise the two reference fields are left without
    // text.
    if (IsKnown(m_refLat) && IsKnown(m_refLon) && IsKnown(m_copy.lat) && IsKnown(m_copy.lon)) {
        double dist = UnknownValue;
        double bearing = UnknownValue;
        DistanceBearing(dist, bearing, GeoPoint{m_refLat, m_refLon},
                        GeoPoint{m_copy.lat, m_copy.lon});
        SetItemText(kRefDistId, FormatDistance(dist, true));
        SetItemText(kRefBearingId, FormatBearing(bearing, true, false));
    }
}

// Chooses the unit by size: with kilometres as the distance unit, 800 m is 0.8 and is shown in the
// altitude unit, 1200 m is 1.2 and is shown in kilometres. An unknown length takes the first way
// too.
void CDlgWpEdit::ShowRunwayLength(double metres) {
    const auto units = Units();
    const double inDistanceUnit = metres * units->distance.factor;
    SetItemText(kRunwayLenId, IsUnknown(metres) || inDistanceUnit < 1.0
                                  ? FormatAltitude(L"%.0f", metres, true)
                                  : FormatDistance(metres, true));
}

// Accepts a page one step out of range and goes round: back from 0 asks for -1 and gives 2, on
// from 2 asks for 3 and gives 0.
void CDlgWpEdit::SetPage(int page) {
    if (page < 0) {
        page = 2;
    } else if (page >= 3) {
        page = 0;
    }
    m_page = page;
    for (const int id : kEditRows) {
        ShowItem(id, page == 1 || page == 2);
    }
    for (const int id : kPositionRows) {
        ShowItem(id, page == 1);
    }
    ShowItem(kDescriptionId, page == 2);
    ShowItem(kInfoViewId, page == 0);
    // OnLiveData leaves the copy alone while another page is up, so the view is drawn afresh when
    // it comes back.
    if (page == 0 && m_infoView != nullptr && m_infoView->IsCreated()) {
        m_infoView->Invalidate();
    }
}

bool CDlgWpEdit::OnCommand(int id, unsigned code) {
    // Fields set the step target as they take the focus.
    if (code == plat::EN_SETFOCUS || code == plat::CBN_SETFOCUS) {
        switch (id) {
        case kElevationId:
        case kLongitudeId:
        case kLatitudeId:
        case kRunwayDirId:
        case kRunwayLenId:
        case kFrequencyId:
            // Remembered beyond the loss of focus: pressing a step button does not alter it, so
            // the button still knows which field was meant.
            m_stepTarget = id;
            return true;
        case kNameId:
        case kCodeId:
        case kStyleId:
        case kDescriptionId:
            // These fields hold no number to step; the buttons and arrow keys then do nothing.
            m_stepTarget = -1;
            return true;
        default:
            break;
        }
    }
    if (code == plat::EN_KILLFOCUS && (id == kLongitudeId || id == kLatitudeId)) {
        // Reads all the fields, not just the coordinate, but without the duplicate test. If one
        // does not read, ReadFields goes to that field and selects its text.
        Validate(false);
        return true;
    }
    if (code != plat::BN_CLICKED) {
        return CTimeoutDialog::OnCommand(id, code);
    }
    switch (id) {
    case kPrevPage:
        SetPage(m_page - 1);
        return true;
    case kNextPage:
        SetPage(m_page + 1);
        return true;
    case kLargeUpId:
    case kSmallUpId:
    case kSmallDownId:
    case kLargeDownId:
        Step(id);
        return true;
    case kDeleteId:
        OnDelete();
        return true;
    default:
        return CTimeoutDialog::OnCommand(id, code);
    }
}

// The Up and Down keys act as the small step buttons and go no further, so the field that has the
// focus does not see them.
bool CDlgWpEdit::PreTranslateMessage(const plat::Message& msg) {
    if (msg.msg == plat::WM_KEYDOWN && (msg.wParam == plat::VK_UP || msg.wParam == plat::VK_DOWN)) {
        // The key is not handed on to the base class, so it is reported as activity here, which
        // holds off the time-out.
        TouchActivity();
        // The notification code 0 is BN_CLICKED, so OnCommand handles the key exactly as a press
        // of the button.
        Post(plat::WM_COMMAND,
             plat::MakeWParam(msg.wParam == plat::VK_UP ? kSmallUpId : kSmallDownId, 0), 0);
        return true;
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

plat::LResult CDlgWpEdit::OnMessage(std::uint32_t msg, plat::WParam wParam, plat::LParam lParam) {
    if (msg == CReaderThread::kMsgNewData) {
        OnLiveData();
        return 0;
    }
    // Done while the window handle still exists. The flag is cleared first, and the reader is
    // looked up again because it may be gone by now.
    if (msg == plat::WM_DESTROY && m_notifyRegistered) {
        m_notifyRegistered = false;
        if (CReaderThread* reader = Reader()) {
            reader->RemoveNotifyWnd(Handle());
        }
    }
    return CTimeoutDialog::OnMessage(msg, wParam, lParam);
}

void CDlgWpEdit::OnLiveData() {
    // Only the newest of the queued notices counts.
    plat::Message dropped;
    // If fixes come in faster than the view can be drawn, the older notices are dropped. This
    // happens on the other pages as well, so none pile up there.
    plat::TakeNewestMessage(dropped, Handle(), CReaderThread::kMsgNewData);
    if (m_page != 0) {
        return;
    }
    if (CReaderThread* reader = Reader()) {
        reader->GetPlaneData(m_planeData);
    }
    // Distance, glide and the like are worked out on the copy; the waypoint in the list is not
    // touched. Without a reader the last known plane data is used again.
    m_copy.UpdateNavValues(TargetFixOf(m_planeData), GlidePolar::Live());
    if (m_infoView != nullptr && m_infoView->IsCreated()) {
        m_infoView->Invalidate();
    }
}

// Reads the number out of the target field's text, changes it and writes the text back; m_copy
// follows at the next Validate. Coordinates are finished within their own case, the other fields
// share the code below the switch.
void CDlgWpEdit::Step(int buttonId) {
    const int target = m_stepTarget;
    const QWidget* field = target >= 0 ? GetDlgItem(target) : nullptr;
    if (field == nullptr || !field->isEnabled()) {
        return;
    }
    const bool up = buttonId == kLargeUpId || buttonId == kSmallUpId;
    const bool large = buttonId == kLargeUpId || buttonId == kLargeDownId;
    const auto units = Units();
    std::wstring text = GetItemText(target);

    // These steps of 1 and 10 stay in force for the runway direction; the other fields set their
    // own.
    double small = 1.0;
    double big = 10.0;
    double lower = 0.0;
    double upper = kMaxLength;
    int decimals = 0;
    switch (target) {
    case kElevationId: {
        int unused = 0;
        GetAltitudeSteps(small, big, unused);
        break;
    }
    case kLongitudeId:
    case kLatitudeId: {
        const bool latitude = target == kLatitudeId;
        bool err = false;
        double value = latitude ? ParseLatitude(text, err) : ParseLongitude(text, err);
        if (err || IsUnknown(value) || !std::isfinite(value) ||
            !LooksLikeCoordinate(text, latitude)) {
            return; // a text the parser rejects stays as it is
        }
        const double limit = latitude ? kQuarterTurn : kHalfTurn;
        // The small step is 10 seconds of arc, the large one 600 seconds or 10 minutes.
        value += (up ? 1.0 : -1.0) * (large ? 600.0 : 10.0) * kArcSecond;
        // Stops at the pole and at the date line and does not go round: a large step up from
        // 179°55' east ends at 180°.
        value = std::max(std::min(value, limit), -limit);
        SetItemText(target, latitude ? FormatLatitude(value) : FormatLongitude(value));
        GotoDlgCtrl(target);
        return;
    }
    case kRunwayDirId:
        lower = 1.0;
        upper = 360.0;
        break;
    case kRunwayLenId:
        // Steps in the distance unit, with two decimals: with kilometres these are 10 m and 100 m.
        small = 0.01;
        big = 0.1;
        decimals = 2;
        break;
    case kFrequencyId:
        lower = kMinFrequency;
        upper = kMaxFrequency;
        small = 0.025;
        big = 1.0;
        decimals = 3;
        break;
    default:
        return;
    }

    std::wstring unit;
    // Leaves the bare number in text. The unit is kept, both for choosing the step and for writing
    // the value back.
    SplitUnitSuffix(text, unit);
    if (target == kRunwayLenId && CStrList::EqualNoCase(TrimBlanks(unit), units->altitude.name)) {
        // Shown in the altitude unit (a short runway): whole units.
        small = 10.0;
        big = 100.0;
        decimals = 0;
    }
    big = stepbuttons::LargeStep(small, big);
    const double step = (up ? 1.0 : -1.0) * (large ? big : small);
    double value = ParseDouble(text);
    if (target == kRunwayDirId) {
        // Directions go round: 360 + 1 is 1, 1 - 1 is 360.
        value += step;
        // Both tests are needed, in this order: 359 + 1 becomes 0 in the first and 360 in the
        // second. 355 + 10 gives 5, and 5 - 10 gives 355.
        if (value >= 360.0) {
            value -= 360.0;
        }
        if (value < 1.0) {
            value += 360.0;
        }
    } else {
        value = stepbuttons::Stepped(value, step, lower, upper);
    }
    std::wstring written = StrPrintf(L"%.*f", decimals, value);
    // The unit the field showed is put back, since the number is still in that unit. Direction and
    // frequency are written as bare numbers.
    if (target == kElevationId || target == kRunwayLenId) {
        written += unit;
    }
    if (target == kRunwayLenId) {
        double metres = UnknownValue;
        // The detour through metres lets the unit change on the way: with metres and kilometres
        // set, 990 m plus 10 is 1000 m, which reaches 1.0 in the distance unit and is then shown
        // in kilometres.
        if (ReadLength(written, units->distance.factor, metres)) {
            ShowRunwayLength(metres);
        }
    } else {
        SetItemText(target, written);
    }
    // Gives the focus back to the field, which also keeps it the step target.
    GotoDlgCtrl(target);
}

// With duplicateTest false this is the check on leaving a coordinate, with true the one for OK.
bool CDlgWpEdit::Validate(bool duplicateTest) {
    // Moving the focus or opening the message box in ReadFields can make a coordinate field lose
    // the focus, which calls Validate again. That inner call ends here.
    if (m_validating) {
        return false;
    }
    m_validating = true;
    const bool ok = ReadFields(duplicateTest);
    m_validating = false;
    // Left out for OK, which closes the dialog after a success.
    if (ok && !duplicateTest && m_infoView != nullptr && m_infoView->IsCreated()) {
        m_infoView->Invalidate();
    }
    return ok;
}

// Reads from the top down and stops at the first field that fails. The fields before it are then
// already in m_copy, but the waypoint is still as it was.
bool CDlgWpEdit::ReadFields(bool duplicateTest) {
    // 1. The style row; the texts stay the copy's own.
    m_styleIndex = GetComboIndex(kStyleId);
    m_copy.MakeOwnStrings();

    const auto fail = [this](int id, int page) {
        // The page comes first, since a hidden control cannot take the focus.
        SetPage(page);
        GotoDlgCtrl(id); // with its whole text selected, ready to be typed over
        return false;
    };

    // 2. The name.
    const std::wstring name = CleanField(GetCombo(kNameId).GetWindowText());
    // Tested before anything is assigned, so a refused name does not get into the copy.
    if (duplicateTest && IsNameTaken(name)) {
        SetPage(1);
        plat::ShowMessageBox(LoadStr(kDuplicateNameId, kDuplicateText), std::wstring(),
                             plat::MB_OK | plat::MB_ICONSTOP);
        GotoDlgCtrl(kNameId);
        return false;
    }
    m_copy.name.Assign(name);

    // 3. Code and style.
    m_copy.code.Assign(CleanField(GetItemText(kCodeId)));
    m_copy.style = ComboItemData(WaypointStyleTable, GetCombo(kStyleId), m_styleIndex);

    // 4. - 5. The numbers; the first that does not read shows its field.
    const auto units = Units();
    // Shared by all the numeric fields; each reader sets it only on success, and it is stored only
    // after that.
    double value = UnknownValue;
    if (!ReadLength(GetItemText(kElevationId), units->altitude.factor, value)) {
        return fail(kElevationId, 1);
    }
    m_copy.elev = value;
    if (!ReadCoordinate(GetItemText(kLongitudeId), false, value)) {
        return fail(kLongitudeId, 1);
    }
    m_copy.lon = value;
    if (!ReadCoordinate(GetItemText(kLatitudeId), true, value)) {
        return fail(kLatitudeId, 1);
    }
    m_copy.lat = value;
    if (!ReadDirection(GetItemText(kRunwayDirId), value)) {
        return fail(kRunwayDirId, 1);
    }
    m_copy.rwdir = value;
    // An unknown length must get past the sign test, hence the check for a known value first.
    if (!ReadLength(GetItemText(kRunwayLenId), units->distance.factor, value) ||
        (IsKnown(value) && value < 0.0)) {
        return fail(kRunwayLenId, 1);
    }
    m_copy.rwlen = value;
    // Kept as the text that was typed; neither its form nor its range is checked.
    m_copy.freq.Assign(CleanField(GetItemText(kFrequencyId)));
    // Line breaks of the description become blanks (the files keep it on one line).
    m_copy.desc.Assign(std::wstring(
        TrimBlanks(CleanDisplayText(codec::BlankControls(GetItemText(kDescriptionId))))));
    return true;
}

// Compares without regard to case or to blanks at the ends, so "field1" clashes with "Field1 ".
// Without a list no name counts as taken.
bool CDlgWpEdit::IsNameTaken(std::wstring_view name) const {
    const CWpContainer* list = WaypointList();
    if (list == nullptr) {
        return false;
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        const CWp* other = list->At(i);
        // The edited waypoint is recognised by its address and skipped; otherwise keeping its own
        // name would count as a duplicate.
        if (other != nullptr && other != m_waypoint &&
            CStrList::EqualNoCase(TrimBlanks(other->name.View()), name)) {
            return true;
        }
    }
    return false;
}

// A failed check leaves the dialog open, with the field in question selected.
void CDlgWpEdit::OnOK() {
    if (!Validate(true)) {
        return;
    }
    if (m_waypoint != nullptr) {
        // The one place where the edited values reach the waypoint; leaving by Cancel drops the
        // copy.
        m_waypoint->CopyFrom(m_copy);
    }
    if (CWpContainer* list = WaypointList()) {
        list->SetModified(true);
    }
    EndDialog(plat::IDOK);
}

void CDlgWpEdit::OnDelete() {
    CWpContainer* list = WaypointList();
    // -1 also stands for a missing list, no waypoint, or one that is not in the list. Nothing is
    // removed then and the dialog just closes.
    const int index = list != nullptr && m_waypoint != nullptr ? list->IndexOf(m_waypoint) : -1;
    if (index >= 0) {
        // Tasks, routes and the target keep their own copy before the slot is freed.
        ReleaseWaypointUsers(*m_waypoint);
        list->RemoveAt(index);
        // The list slot is gone, so the pointer must not be used again.
        m_waypoint = nullptr;
    }
    // The caller gets the same result as for Cancel and cannot tell from it that the waypoint is
    // gone. It has to look the waypoint up again, as CDlgGoto does by building its list afresh.
    EndDialog(plat::IDCANCEL);
}
