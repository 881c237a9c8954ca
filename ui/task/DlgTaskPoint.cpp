/*
 * Edits one task point in place, with a backup taken at construction that undoes everything unless
 * the dialog ends with OK. Most fields are only text until OnOK has read and checked them all. The
 * name and the default zone act at once: leaving the name field can move the point to a waypoint
 * and recalculate the task, and the default button writes the zone straight away. Restore
 * therefore has to reverse both the point and, if it was recalculated, the task. Three flags order
 * the flow: m_busy holds back name handling and keys while the waypoint picker runs, m_ended lets
 * only the first of OK and Cancel count, and m_restored prevents a second undo.
 */
#include "ui/task/DlgTaskPoint.h"

#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/gui/ControlHelpers.h"
#include "core/gui/ShellHelpers.h"
#include "core/gui/UnitsGui.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/target/TargetData.h"
#include "navdata/task/Task.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/ComboBox.h"
#include "platform/gui/services/ShellTitle.h"
#include "ui/base/FieldOrder.h"
#include "ui/base/StepButtons.h"
#include "ui/waypoints/DlgGoto.h"

#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using plat::ControlKind;
using plat::DlgCell;
using plat::DlgControl;

using D = CDlgTaskPoint;

// Eight columns: a label and its field take two each, so that two pairs share a row.
constexpr DlgControl kControls[] = {
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Point", DlgCell(0, 0, 2), 0},
    {ControlKind::Edit, D::kNameId, 0, nullptr, DlgCell(0, 2, 4), 0},
    {ControlKind::Button, D::kPickId, 0, L"...", DlgCell(0, 6, 2), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Elev", DlgCell(1, 0, 2), 0},
    {ControlKind::Edit, D::kElevationId, 0, nullptr, DlgCell(1, 2, 2), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Direction", DlgCell(3, 0, 2), 0},
    {ControlKind::ComboDropList, D::kDirectionId, 0, nullptr, DlgCell(3, 2, 4), 0},
    {ControlKind::Static, D::kAngle12LabelId, 0, L"Angle12", DlgCell(4, 0, 2), 0},
    {ControlKind::Edit, D::kAngle12Id, 0, nullptr, DlgCell(4, 2, 2), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Radius1", DlgCell(4, 4, 2), 0},
    {ControlKind::Edit, D::kRadius1Id, 0, nullptr, DlgCell(4, 6, 2), 0},
    {ControlKind::Static, D::kAngle1LabelId, 0, L"Angle1", DlgCell(5, 0, 2), 0},
    {ControlKind::ComboDropDown, D::kAngle1Id, 0, nullptr, DlgCell(5, 2, 2), 0},
    {ControlKind::Static, D::kRadius2LabelId, 0, L"Radius2", DlgCell(5, 4, 2), 0},
    {ControlKind::Edit, D::kRadius2Id, 0, nullptr, DlgCell(5, 6, 2), 0},
    {ControlKind::Static, D::kAngle2LabelId, 0, L"Angle2", DlgCell(6, 0, 2), 0},
    {ControlKind::ComboDropDown, D::kAngle2Id, 0, nullptr, DlgCell(6, 2, 2), 0},
    {ControlKind::Check, D::kAreaId, 0, L"Assigned Area", DlgCell(7, 0, 4), 0},
    {ControlKind::Check, D::kLineId, 0, L"Line only", DlgCell(7, 4, 4), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Observation zone", DlgCell(2, 0, 8, 6), 0},
    {ControlKind::Button, D::kLargeUpId, 0, L"+", DlgCell(8, 0, 2, 3), 0},
    {ControlKind::Button, D::kSmallUpId, 0, L"+", DlgCell(8, 2, 2, 3), 0},
    // Beside the sector angles, inside the zone's frame: it resets the zone.
    {ControlKind::Button, D::kDefaultZoneId, 0, L"DEF", DlgCell(6, 4, 4), 0},
    {ControlKind::Button, D::kSmallDownId, 0, L"-", DlgCell(8, 4, 2, 3), 0},
    {ControlKind::Button, D::kLargeDownId, 0, L"-", DlgCell(8, 6, 2, 3), 0},
};

// The last argument is the number of columns the cells above are laid out in. There is no caption
// here because UpdateTitle sets it from the task.
constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, nullptr, 160, 167, kControls, 8};

// Same order as m_stepButtons, with which OnInitDialog pairs it by index.
constexpr int kStepButtonIds[] = {D::kLargeUpId, D::kSmallUpId, D::kSmallDownId, D::kLargeDownId};

// How the step buttons act on one field. Bounds and steps are in the unit the field shows.
struct StepRule {
    // The field's control id, by which FindStepRule finds the rule.
    int id;
    double lower;
    double upper;
    double smallStep;
    double largeStep;
    // Digits after the point when Step writes the value back.
    int decimals;
    bool radius; // steps of the distance unit; the other radius is a bound
};

// The radii carry zero steps because Step asks the distance unit for them, and their upper bound
// of 1e10 is practically open until the other radius narrows it.
constexpr StepRule kStepRules[] = {
    {D::kElevationId, D::kMinElevation, D::kMaxElevation, 1.0, 10.0, 0, false},
    {D::kAngle12Id, 0.0, 360.0, 0.5, 5.0, 1, false},
    {D::kRadius1Id, 0.0, 1e10, 0.0, 0.0, 2, true},
    {D::kAngle1Id, 0.0, 180.0, 1.0, 10.0, 0, false},
    {D::kRadius2Id, 0.0, 1e10, 0.0, 0.0, 2, true},
    {D::kAngle2Id, 0.0, 180.0, 1.0, 10.0, 0, false},
};

// Null for the name, the direction and other controls without a number to step. OnCommand also
// uses this to tell which controls are such fields.
const StepRule* FindStepRule(int id) {
    for (const StepRule& rule : kStepRules) {
        if (rule.id == id) {
            return &rule;
        }
    }
    return nullptr;
}

bool IsBlank(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::SpaceTab).empty();
}

// The font of a step button: `scale` times the name field's, but never taller than the button,
// so that its sign stays whole on a small screen.
void ScaleButtonFont(QWidget* button, const QFont& base, double scale) {
    if (button == nullptr) {
        return;
    }
    QFont font(base);
    // QFontInfo gives the real pixel size even for a font set in points. With a base of 12 pixels
    // and a scale of 2.25 the sign would be 27 pixels high; on a button of 24 pixels only 20 fit,
    // so 20 is used.
    const int basePixels = std::max(1, QFontInfo(base).pixelSize());
    const int fit = std::max(1, button->height() - 4);
    font.setPixelSize(std::max(1, std::min(fit, static_cast<int>(basePixels * scale + 0.5))));
    button->setFont(font);
}

CTask* EditTask() {
    return FindGlobal<CTask>(L"EditTask");
}

} // namespace

int CDlgTaskPoint::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgTaskPoint::CDlgTaskPoint(plat::Window* parent, CTaskPoint* point)
    : CTimeoutDialog(RegisterTemplate(), parent, L"taskpoint"), m_point(point) {
    SetTimeout(0);
    // The point is borrowed and must outlive the dialog. It is copied before the first change,
    // which already happens here and not in DoModal.
    if (m_point != nullptr) {
        m_backup.CopyFrom(*m_point, true);
        m_point->wpIndex = -1;
    }
}

CDlgTaskPoint::~CDlgTaskPoint() {
    // Takes the window down while the step buttons attached to its controls still exist.
    Destroy();
}

int CDlgTaskPoint::DoModal() {
    // Cleared for each run, so the same object can be shown again.
    m_restored = false;
    m_ended = false;
    const int result = CTimeoutDialog::DoModal();
    // A dialog taken down from outside (its parent went) has not been accepted either: the
    // name handling may already have moved the point.
    if (result != plat::IDOK && !m_restored) {
        Restore();
    }
    return result;
}

bool CDlgTaskPoint::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    // The lists have to be filled before FillFields, which looks for the zone's style among the
    // entries.
    ComboFillZoneDirections(GetCombo(kDirectionId));
    ComboFillAngles(GetCombo(kAngle1Id));
    ComboFillAngles(GetCombo(kAngle2Id));
    for (std::size_t i = 0; i < m_stepButtons.size(); ++i) {
        m_stepButtons[i].SubclassDlgItem(kStepButtonIds[i], *this);
    }
    if (const QWidget* name = GetDlgItem(kNameId)) {
        const QFont base = name->font();
        ScaleButtonFont(GetDlgItem(kLargeUpId), base, 4.0);
        ScaleButtonFont(GetDlgItem(kLargeDownId), base, 4.0);
        ScaleButtonFont(GetDlgItem(kSmallUpId), base, 2.25);
        ScaleButtonFont(GetDlgItem(kSmallDownId), base, 2.25);
        ScaleButtonFont(GetDlgItem(kDefaultZoneId), base, 2.25);
    }
    FillFields();
    // The name has no step rule, so the step buttons do nothing until a field with a number gets
    // the focus.
    m_stepTarget = kNameId;
    UpdateTitle();
    return true;
}

void CDlgTaskPoint::FillFields() {
    if (m_point == nullptr) {
        UpdateEnabling();
        return;
    }
    const CObsZone& zone = m_point->zone;
    SetItemText(kNameId, m_point->name);
    SetItemText(kElevationId, FormatAltitude(L"%.0f", m_point->elev, true));
    plat::ComboBox directions = GetCombo(kDirectionId);
    // Stays -1 when no entry carries the zone's style. The list then shows no choice, and OnOK
    // keeps the style the point already has.
    int selection = -1;
    for (int i = 0; i < directions.GetCount(); ++i) {
        // Matched by the value attached to the entry, not by its row, so the order of the list is
        // free to change.
        if (directions.GetItemData(i) == zone.style) {
            selection = i;
            break;
        }
    }
    directions.SetCurSel(selection);
    SetItemText(kAngle12Id, FormatDegrees(zone.a12, 1));
    SetItemText(kRadius1Id, FormatDistance(zone.r1, true));
    SetItemText(kAngle1Id, FormatDegrees(zone.a1, 0));
    SetItemText(kRadius2Id, FormatDistance(zone.r2, true));
    SetItemText(kAngle2Id, FormatDegrees(zone.a2, 0));
    SetCheck(kLineId, zone.line ? 1 : 0);
    SetCheck(kAreaId, zone.aat ? 1 : 0);
    // Comes last because it reads the direction and the two check marks set above.
    UpdateEnabling();
}

void CDlgTaskPoint::UpdateEnabling() {
    plat::ComboBox directions = GetCombo(kDirectionId);
    const int selection = directions.GetCurSel();
    // Angle12 can be edited only with the fixed direction style; with another style, or with
    // nothing selected, the field and its label are disabled.
    const bool fixed = selection >= 0 && directions.GetItemData(selection) == CObsZone::kStyleFixed;
    EnableItem(kAngle12Id, fixed);
    EnableItem(kAngle12LabelId, fixed);
    // A line has no use for the sector angles, the inner radius or the area mark, so they are
    // disabled with it. In return a set area mark disables the line check, so that a click cannot
    // add one to the other.
    const bool lineOnly = GetCheck(kLineId) == 1;
    for (const int id : {kAngle1Id, kAngle1LabelId, kAngle2Id, kAngle2LabelId, kRadius2Id,
                         kRadius2LabelId, kAreaId}) {
        EnableItem(id, !lineOnly);
    }
    EnableItem(kLineId, GetCheck(kAreaId) != 1);
}

void CDlgTaskPoint::UpdateTitle() {
    // The class text can change with the task, so TakeName calls this again after recalculating.
    const CTask* task = EditTask();
    const std::wstring title = task != nullptr ? task->classText : std::wstring();
    SetWindowText(title);
    plat::SetShellTitle(this, title);
}

std::wstring CDlgTaskPoint::TypedName() const {
    // Control characters are blanked here for both TakeName and OnOK, so the two compare the same
    // form of the text with the point's name.
    return codec::BlankControls(GetItemText(kNameId));
}

// Gives the point the name in the field and, if a waypoint has that name, its data too. `picked`
// forces this even when the text is unchanged, since choosing a waypoint is a request to go there,
// whereas merely leaving the field is not.
void CDlgTaskPoint::TakeName(bool picked) {
    if (m_point == nullptr) {
        return;
    }
    const std::wstring typed = TypedName();
    if (typed == m_point->name && !picked) {
        return; // only passed through: the point stays where it is
    }
    // A name of the pilot's own: the recalculation must not describe it away again, and the
    // waypoint the old name came from is no longer the point's.
    m_point->name = typed;
    m_point->autoName = false;
    m_point->waypoint = nullptr;
    bool moved = false;
    if (auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer")) {
        // Without a match the point keeps its position and takes only the name. A picked target
        // goes through the same search, so it too moves the point only if its name is found here.
        if (CWp* wp = waypoints->FindByName(typed)) {
            m_point->SetFromWaypoint(*wp, false);
            moved = true;
        }
    }
    if (CTask* task = EditTask()) {
        // The legs depend on where the point lies. The flag tells Restore that the task has to be
        // recalculated once more after an undo.
        task->Recalculate();
        m_recalculated = true;
    }
    // The name and the elevation come from the point again; what the pilot typed into the
    // zone's fields stays until OK or Cancel.
    SetItemText(kNameId, m_point->name);
    // Without a move the elevation field is left alone, so a value just typed there survives a
    // change of name.
    if (moved) {
        SetItemText(kElevationId, FormatAltitude(L"%.0f", m_point->elev, true));
    }
    UpdateTitle();
}

void CDlgTaskPoint::PickWaypoint() {
    if (m_point == nullptr) {
        return;
    }
    std::wstring picked;
    bool chosen = false;
    // Opening the picker takes the focus from the name field. Without this flag that loss would
    // run TakeName on the old text, and the arrow keys would be handled here instead of in the
    // picker.
    m_busy = true;
    {
        // The inner block ends the picker's life before m_busy is cleared. Only a copy of the name
        // leaves it, so nothing points into the closed picker.
        CDlgGoto picker(this, CDlgGoto::kPick);
        picker.List().SetInitialName(GetItemText(kNameId));
        if (picker.DoModal() == plat::IDOK) {
            if (const CTargetPoint* point = picker.GetSelectedPoint()) {
                CTargetData target;
                point->FillTargetData(target);
                picked = target.name;
                chosen = true;
            }
        }
    }
    m_busy = false;
    if (chosen) {
        // The field is set first because TakeName reads the name from there.
        SetItemText(kNameId, picked);
        TakeName(true);
    }
}

// Moves the number in the field that last had the focus by one step and writes it back as text;
// the point itself changes only on OK. Disabled fields are not stepped.
void CDlgTaskPoint::Step(int buttonId) {
    const StepRule* rule = FindStepRule(m_stepTarget);
    if (rule == nullptr || m_point == nullptr) {
        return;
    }
    const QWidget* field = GetDlgItem(rule->id);
    if (field == nullptr || !field->isEnabled()) {
        return;
    }
    std::wstring number = GetItemText(rule->id);
    std::wstring unit;
    // The unit is split off and put back behind the new number, so a field keeps the unit the
    // pilot typed: "500m" becomes "501m" with the small step up.
    SplitUnitSuffix(number, unit);
    double value = ParseDouble(number);

    double smallStep = rule->smallStep;
    double largeStep = rule->largeStep;
    double lower = rule->lower;
    double upper = rule->upper;
    if (rule->radius) {
        int decimals = 0;
        GetDistanceSteps(smallStep, largeStep, decimals);
        // A unit typed in the field has its own steps, which replace those of the distance unit in
        // the settings.
        if (!unit.empty()) {
            GetUnitSteps(UnitQuantity::Distance, unit, smallStep, largeStep, decimals);
        }
        // The other radius as it is shown, brought into this field's unit. One that does not
        // read bounds nothing; its field keeps the text until OK refuses it.
        const double shownFactor =
            DeriveUnitFactor(UnitQuantity::Distance, unit, Units()->distance.factor);
        // Keeps the inner radius from passing the outer one: Radius1 cannot step below Radius2,
        // nor Radius2 above Radius1.
        const int other = rule->id == kRadius1Id ? kRadius2Id : kRadius1Id;
        const std::wstring otherText = GetItemText(other);
        if (codec::HasDigit(otherText)) {
            bool err = false;
            // The zone stores its radii in whole metres, so the bound is rounded to metres before
            // it is converted.
            const double meters = std::round(ParseLength(otherText, err, Units()->distance.factor));
            if (!err && std::isfinite(meters)) {
                if (rule->id == kRadius1Id) {
                    lower = meters * shownFactor;
                } else {
                    // With this field in kilometres, a Radius1 of 3000 metres gives an upper bound
                    // of 3.
                    upper = meters * shownFactor;
                }
            }
        }
    }
    largeStep = stepbuttons::LargeStep(smallStep, largeStep);
    // A field without a usable number starts from 0, so a step still leads to a valid value.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    double step = 0.0;
    switch (buttonId) {
    case kSmallUpId:
        step = smallStep;
        break;
    case kSmallDownId:
        step = -smallStep;
        break;
    case kLargeUpId:
        step = largeStep;
        break;
    case kLargeDownId:
        step = -largeStep;
        break;
    default:
        return;
    }
    value = stepbuttons::Stepped(value, step, lower, upper);
    SetItemText(rule->id, StrPrintf(L"%*.*f", 0, rule->decimals, value) + unit);
    FocusField(rule->id);
}

void CDlgTaskPoint::FocusField(int id) {
    GotoDlgCtrl(id);
    // The text of an editable combo box sits in its inner line edit and is selected there. The
    // direction list has no line edit and just gets the focus.
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id))) {
        if (QLineEdit* edit = combo->lineEdit()) {
            edit->selectAll();
        }
    }
}

void CDlgTaskPoint::MoveFocus(bool next) {
    // An id of 0 means that there is no field to go to, and the focus stays where it is.
    if (const int id = NextFieldInOrder(*this, kControls, next); id != 0) {
        FocusField(id);
    }
}

bool CDlgTaskPoint::PreTranslateMessage(const plat::Message& msg) {
    if (msg.msg == plat::WM_KEYDOWN && !m_busy) {
        const auto key = static_cast<unsigned>(msg.wParam);
        switch (key) {
        case plat::VK_LEFT:
            TouchActivity();
            MoveFocus(false);
            return true;
        case plat::VK_RIGHT:
            TouchActivity();
            MoveFocus(true);
            return true;
        case kFirstAppKey:
            MoveFocus(true);
            return true;
        case plat::VK_UP:
        case plat::VK_DOWN:
            TouchActivity();
            // On the name and the direction the arrows go on to the base class, so the direction
            // list can still be moved through. On the other fields they become a posted click of
            // the small step button.
            if (m_stepTarget != kNameId && m_stepTarget != kDirectionId) {
                const int command = key == plat::VK_UP ? kSmallUpId : kSmallDownId;
                Post(plat::WM_COMMAND, plat::MakeWParam(static_cast<unsigned>(command), 0), 0);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return CTimeoutDialog::PreTranslateMessage(msg);
}

bool CDlgTaskPoint::OnCommand(int id, unsigned code) {
    const bool field = id == kNameId || id == kDirectionId || FindStepRule(id) != nullptr;
    if (field && (code == plat::EN_SETFOCUS || code == plat::CBN_SETFOCUS)) {
        // Remembered because pressing a step button can take the focus off the field it is meant
        // for.
        m_stepTarget = id;
        return true;
    }
    switch (id) {
    case kNameId:
        // Leaving the name field is what applies the name, so the point may have moved long before
        // OK is pressed.
        if (code == plat::EN_KILLFOCUS && !m_busy) {
            TakeName(false);
        }
        return true;
    case kDirectionId:
        if (code == plat::CBN_SELCHANGE) {
            UpdateEnabling();
        }
        return true;
    case kLineId:
    case kAreaId:
        if (code == plat::BN_CLICKED) {
            UpdateEnabling();
        }
        return true;
    case kPickId:
        if (code == plat::BN_CLICKED && !m_busy) {
            PickWaypoint();
        }
        return true;
    case kDefaultZoneId:
        if (code == plat::BN_CLICKED && m_point != nullptr) {
            // Written into the point at once, unlike the typed fields; a cancel brings the old
            // zone back from the backup. FillFields then replaces whatever was typed and not yet
            // taken.
            m_point->ApplyDefaultZone();
            FillFields();
        }
        return true;
    case kLargeUpId:
    case kSmallUpId:
    case kSmallDownId:
    case kLargeDownId:
        if (code == plat::BN_CLICKED) {
            Step(id);
        }
        return true;
    default:
        return CTimeoutDialog::OnCommand(id, code);
    }
}

void CDlgTaskPoint::OnOK() {
    // Once the dialog has been ended, a second OK that was still queued does nothing.
    if (m_ended) {
        return;
    }
    if (m_point == nullptr) {
        m_ended = true;
        EndDialog(plat::IDOK);
        return;
    }
    // Every field is read and checked before anything is written, so that a refused field
    // leaves the point as it was.
    const std::wstring typed = TypedName();

    double elev = m_point->elev;
    const std::wstring elevText = GetItemText(kElevationId);
    if (IsBlank(elevText) || elevText == FormatAltitude(L"%.0f", UnknownValue, true)) {
        elev = UnknownValue; // left blank, or still showing "not known"
    } else {
        bool err = !codec::HasDigit(elevText);
        const double meters = ParseLength(elevText, err, Units()->altitude.factor);
        // The limits apply to metres, after conversion from the typed unit. A refused value keeps
        // the dialog open with the field selected.
        if (err || !std::isfinite(meters) || meters < kMinElevation || meters > kMaxElevation) {
            FocusField(kElevationId);
            return;
        }
        elev = meters;
    }

    std::int32_t style = m_point->zone.style;
    plat::ComboBox directions = GetCombo(kDirectionId);
    // With nothing selected the point's own style is kept.
    if (const int selection = directions.GetCurSel(); selection >= 0) {
        style = static_cast<std::int32_t>(directions.GetItemData(selection));
    }

    const CObsZone& zone = m_point->zone;
    // The locals start from the zone's present values and are changed instead of the zone, so a
    // refusal further down leaves the zone alone.
    double a12 = zone.a12;
    double a1 = zone.a1;
    double a2 = zone.a2;
    std::int32_t r1 = zone.r1;
    std::int32_t r2 = zone.r2;
    // The chain stops at the first field that does not read, so the fields after it are not looked
    // at until that one is put right.
    if (!ReadZoneAngle(*this, kAngle12Id, 360.0, a12) || !ReadZoneRadius(*this, kRadius1Id, r1) ||
        !ReadZoneAngle(*this, kAngle1Id, 180.0, a1) || !ReadZoneRadius(*this, kRadius2Id, r2) ||
        !ReadZoneAngle(*this, kAngle2Id, 180.0, a2)) {
        return;
    }
    // A disabled inner radius is not the pilot's to put right.
    const QWidget* inner = GetDlgItem(kRadius2Id);
    // Equal radii pass: with a Radius1 of 3000, a Radius2 of 3000 is accepted and 3001 is refused.
    if (inner != nullptr && inner->isEnabled() && r2 > r1) {
        FocusField(kRadius2Id);
        return;
    }

    // Covers a name that TakeName has not handled, as when OK comes while the name field still has
    // the focus. Only the name is stored here; no waypoint is searched for and the point stays
    // where it is.
    if (typed != m_point->name) {
        m_point->name = typed;
        m_point->autoName = false;
        m_point->waypoint = nullptr;
    }
    m_point->elev = elev;
    CObsZone& edited = m_point->zone;
    edited.style = style;
    edited.a12 = a12;
    edited.r1 = r1;
    edited.a1 = a1;
    edited.r2 = r2;
    edited.a2 = a2;
    edited.line = GetCheck(kLineId) == 1;
    edited.aat = GetCheck(kAreaId) == 1;
    // The outline belongs to the zone's former values and is dropped now that they have changed.
    edited.ClearOutline();
    // Has to come after the zone's fields are written, because the comparison with the default
    // zone is about the new values.
    edited.useDefaults = m_point->HasDefaultZone();
    m_ended = true;
    EndDialog(plat::IDOK);
}

void CDlgTaskPoint::Restore() {
    // Set before the test for a missing point, so that DoModal does not call this again after a
    // cancel.
    m_restored = true;
    if (m_point == nullptr) {
        return;
    }
    // Undoes name, position and zone changes in one go, including those made by TakeName and the
    // default button before OK.
    m_point->CopyFrom(m_backup, true);
    m_point->zone.ClearOutline();
    if (m_recalculated) {
        // The other points' legs were figured with the point where the name had put it.
        if (CTask* task = EditTask()) {
            task->Recalculate();
        }
        // Cleared so that a later run of the dialog recalculates on cancel only if a name was
        // taken in that run.
        m_recalculated = false;
    }
}

void CDlgTaskPoint::OnCancel() {
    // A cancel that comes after OK was taken (a queued key) must not undo it.
    if (m_ended) {
        return;
    }
    m_ended = true;
    // The point is put back before the dialog ends, so the caller already finds the old state when
    // DoModal returns.
    Restore();
    EndDialog(plat::IDCANCEL);
}
