/*
 * Lays out the page and carries its values between the controls and two stores: the edited map
 * profile, and the application settings for the number of optimisation legs. OnInitDialog fills
 * the controls and sets m_loaded once both stores were found; OnKillActive and OnOK test that
 * flag, so a page that showed no stored values neither holds the pilot back nor writes anything.
 * The edits stay in the controls until OnOK stores them. Each number field is an edit with a spin
 * beside it, paired through kSpinFields: ShowNumber writes both, ReadNumber parses the edit and
 * brings it into range.
 */
#include "ui/settings/PageFlight.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/gui/ControlHelpers.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/colours/ColourPicker.h"
#include "ui/settings/FillStyles.h"
#include "ui/settings/PageFields.h"

#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageFlight;

// Entries with a null text get their content in OnInitDialog. Each spin starts where its edit
// ends, so the two look like one control: the length edit at 78 is 28 wide, and its spin begins at
// 106.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Track", DlgRect(2, 0, 156, 56), 0},
    {ControlKind::Button, P::kTrackColourId, 0, nullptr, DlgRect(8, 11, 40, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Length", DlgRect(52, 13, 26, 9), 0},
    {ControlKind::Edit, P::kLengthId, 0, nullptr, DlgRect(78, 11, 28, 13), 0},
    {ControlKind::Spin, P::kLengthSpinId, 0, nullptr, DlgRect(106, 11, 14, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"minutes", DlgRect(122, 13, 34, 9), 0},
    {ControlKind::Check, P::kShowTrackId, 0, L"Show track", DlgRect(8, 27, 72, 12), 0},
    {ControlKind::Check, P::kShowVarioId, 0, L"Show vario", DlgRect(82, 27, 72, 12), 0},
    {ControlKind::Check, P::kShowVectorId, 0, L"Show current track vector", DlgRect(8, 41, 146, 12),
     0},

    {ControlKind::Group, plat::IDC_STATIC, 0, L"Optimization", DlgRect(2, 58, 156, 42), 0},
    {ControlKind::Button, P::kOptColourId, 0, nullptr, DlgRect(8, 69, 40, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Number of points", DlgRect(50, 71, 68, 9), 0},
    {ControlKind::Edit, P::kLegsId, 0, nullptr, DlgRect(118, 69, 20, 13), 0},
    {ControlKind::Spin, P::kLegsSpinId, 0, nullptr, DlgRect(138, 69, 14, 13), 0},
    {ControlKind::Check, P::kShowOptId, 0, L"Show optimized track", DlgRect(8, 85, 146, 12), 0},

    {ControlKind::Group, plat::IDC_STATIC, 0, L"FAI Area", DlgRect(2, 102, 156, 44), 0},
    {ControlKind::Button, P::kFaiColourId, 0, nullptr, DlgRect(8, 113, 40, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Fill", DlgRect(52, 115, 20, 9), 0},
    {ControlKind::ComboDropList, P::kFaiFillId, 0, nullptr, DlgRect(74, 113, 78, 50), 0},
    {ControlKind::Check, P::kShowFaiId, 0, L"Show area", DlgRect(8, 130, 146, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Flight", 160, 153, kControls};

// Asks for the profile anew on each call, so no pointer is kept while the sheet is open. Null when
// there is no edited profile, which both callers must test.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

// The number fields with a spin: the field's id, the spin's, and the range.
struct SpinField {
    int edit;
    int spin;
    // The upper end only; the lower end is 0 for both fields, in the spin's range as in
    // ReadNumber's clamp.
    int high;
};
// A row here gives a field its range, its arrows and the check on leaving the page. Loading and
// storing its value is separate work in OnInitDialog and OnOK.
constexpr SpinField kSpinFields[] = {
    {P::kLengthId, P::kLengthSpinId, P::kMaxLengthMinutes},
    {P::kLegsId, P::kLegsSpinId, P::kMaxLegs},
};

// Null for an id that is no number field, which is how OnCommand lets the notifications of other
// controls pass on to the base class.
const SpinField* SpinOfEdit(int id) {
    const auto* found = std::find_if(std::begin(kSpinFields), std::end(kSpinFields),
                                     [id](const SpinField& f) { return f.edit == id; });
    return found != std::end(kSpinFields) ? found : nullptr;
}

const SpinField* SpinOfSpin(int id) {
    const auto* found = std::find_if(std::begin(kSpinFields), std::end(kSpinFields),
                                     [id](const SpinField& f) { return f.spin == id; });
    return found != std::end(kSpinFields) ? found : nullptr;
}

} // namespace

int CPageFlight::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageFlight::CPageFlight() : plat::PropertyPage(RegisterTemplate()) {}

CPageFlight::~CPageFlight() {
    // Runs before the members are destroyed, so the three picker objects still exist while the
    // page's window goes.
    Destroy();
}

CColourPicker* CPageFlight::TrackColour() const {
    return m_trackColour.get();
}

CColourPicker* CPageFlight::OptColour() const {
    return m_optColour.get();
}

CColourPicker* CPageFlight::FaiColour() const {
    return m_faiColour.get();
}

bool CPageFlight::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    m_trackColour = std::make_unique<CColourPicker>();
    m_trackColour->SubclassDlgItem(kTrackColourId, *this);
    m_optColour = std::make_unique<CColourPicker>();
    m_optColour->SubclassDlgItem(kOptColourId, *this);
    m_faiColour = std::make_unique<CColourPicker>();
    m_faiColour->SubclassDlgItem(kFaiColourId, *this);
    for (const SpinField& field : kSpinFields) {
        if (auto* spin = GetItem<QSpinBox>(field.spin)) {
            // Has to come before ShowNumber: a QSpinBox starts with the range 0 to 99, and would
            // cut a length of 120 minutes to 99.
            spin->setRange(0, field.high);
            // Only the arrows show, for the stylus: the number is typed into the field beside
            // them, which keeps the focus.
            if (QLineEdit* own = GetSpinBuddy(spin)) {
                own->hide();
            }
            spin->setFocusPolicy(Qt::NoFocus);
        }
    }
    int index = -1;
    ComboFillTable(kFillStyleTable, GetCombo(kFaiFillId), nullptr, index, true);

    CMapProfile* profile = EditedProfile();
    const CSettings* settings = GetAppSettings();
    if (profile == nullptr || settings == nullptr) {
        // m_loaded stays false on this path, so the number fields, which show no stored value
        // here, are not checked on leaving.
        GetCombo(kFaiFillId).SetCurSel(1); // "Transparent"
        return true;
    }
    m_trackColour->SetColour(profile->fltColor.GetBrushColor());
    m_optColour->SetColour(profile->optColor.GetBrushColor());
    m_faiColour->SetColour(profile->faiFill.GetBrushColor());
    SetCheck(kShowTrackId, profile->fltTrack ? 1 : 0);
    SetCheck(kShowVectorId, profile->showCurTrk ? 1 : 0);
    SetCheck(kShowVarioId, profile->fltVario ? 1 : 0);
    SetCheck(kShowOptId, profile->showOpt ? 1 : 0);
    SetCheck(kShowFaiId, profile->showFai ? 1 : 0);
    // Whole minutes: a stored length that is no multiple of a minute shows rounded down.
    ShowNumber(kLengthId, profile->fltLen / 60);
    ShowNumber(kLegsId, settings->system.optLegs);
    // The style is the position in the list, and OnOK stores the position back. Reordering the
    // entries would give saved profiles another fill.
    GetCombo(kFaiFillId).SetCurSel(profile->faiFillStyle);
    m_loaded = true;
    return true;
}

void CPageFlight::ShowNumber(int editId, int value) {
    const SpinField* field = SpinOfEdit(editId);
    if (field == nullptr) {
        return;
    }
    auto* spin = GetItem<QSpinBox>(field->spin);
    if (spin != nullptr) {
        // The spin goes first: should its change be reported through OnCommand, the clamped value
        // lands in the field, and the text written last still replaces it.
        spin->setValue(value);
    }
    // The stored number as it is, even outside the spin's range: leaving the page brings it in.
    SetItemText(field->edit, StrPrintf(L"%d", value));
}

// On failure `value` is left as it was. A number out of range is no failure: 2000 in the length
// field becomes 1440, in the field and the spin as well as in `value`.
bool CPageFlight::ReadNumber(int editId, int& value) {
    const SpinField* field = SpinOfEdit(editId);
    if (field == nullptr) {
        return false;
    }
    std::int32_t typed = 0;
    if (!ReadWholeNumber(GetItemText(editId), typed)) {
        GotoDlgCtrl(editId);
        return false;
    }
    value = std::clamp<std::int32_t>(typed, 0, field->high);
    // A text already in range is left just as typed.
    if (value != typed) {
        ShowNumber(editId, value);
    }
    return true;
}

bool CPageFlight::OnCommand(int id, unsigned code) {
    // The arrows change the spin's own number, which is hidden, so it is copied to the visible
    // field.
    if (const SpinField* field = SpinOfSpin(id); field != nullptr && code == plat::EN_CHANGE) {
        if (const auto* spin = GetItem<QSpinBox>(field->spin)) {
            SetItemText(field->edit, StrPrintf(L"%d", spin->value()));
        }
        return true;
    }
    if (const SpinField* field = SpinOfEdit(id); field != nullptr && code == plat::EN_KILLFOCUS) {
        // A text that is no whole number stays as typed: leaving the page then refuses it.
        std::int32_t typed = 0;
        // The number only decides whether to go on; the helper is given the two controls and not
        // the value.
        if (ReadWholeNumber(GetItemText(id), typed)) {
            SpinEditKillFocus(GetItem<QLineEdit>(field->edit), GetItem<QSpinBox>(field->spin));
        }
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Runs through the fields in table order and stops at the first that does not read, so the focus
// stays on that one. The values themselves are dropped here; OnOK reads them again.
bool CPageFlight::OnKillActive() {
    if (m_loaded) {
        int value = 0;
        for (const SpinField& field : kSpinFields) {
            if (!ReadNumber(field.edit, value)) {
                return false;
            }
        }
    }
    return plat::PropertyPage::OnKillActive();
}

void CPageFlight::OnOK() {
    CMapProfile* profile = EditedProfile();
    CSettings* settings = GetAppSettings();
    // m_loaded also tells that the three pickers were made, so they are used below without a null
    // test.
    if (!m_loaded || profile == nullptr || settings == nullptr) {
        return;
    }
    profile->fltColor.SetColor(m_trackColour->GetColour());
    profile->optColor.SetColor(m_optColour->GetColour());
    profile->faiFill.SetColor(m_faiColour->GetColour());
    profile->fltTrack = GetCheck(kShowTrackId) == 1;
    profile->fltVario = GetCheck(kShowVarioId) == 1;
    profile->showCurTrk = GetCheck(kShowVectorId) == 1;
    profile->showOpt = GetCheck(kShowOptId) == 1;
    profile->showFai = GetCheck(kShowFaiId) == 1;
    // The page let go only with both numbers readable (OnKillActive).
    int minutes = 0;
    if (ReadNumber(kLengthId, minutes)) {
        // The profile counts in seconds: a stored 5430 shows as 90 minutes, and OK writes 5400.
        profile->fltLen = minutes * 60;
    }
    int legs = 0;
    if (ReadNumber(kLegsId, legs)) {
        settings->system.optLegs = legs;
    }
    // With no entry selected the position is negative and the profile keeps its style.
    if (const int style = GetCombo(kFaiFillId).GetCurSel(); style >= 0) {
        profile->faiFillStyle = style;
    }
    // Marked on each OK of a loaded page, without comparing the old and new values.
    MarkSettingsChanged(SettingsChange::kFlight);
}
