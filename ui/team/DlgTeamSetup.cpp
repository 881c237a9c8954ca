/*
 * Edits the team's reference point and code key as text and writes them to the settings in one go.
 * OnInitDialog turns the stored values into text, SelectPoint can overwrite the two coordinate
 * fields from a picked point, and OnOK parses whatever the fields then hold. Until OK succeeds the
 * settings stay untouched, so a picked point can still be dropped with Cancel.
 */
#include "ui/team/DlgTeamSetup.h"

#include "config/settings/Settings.h"
#include "core/geo/Units.h"
#include "core/gui/FontHelpers.h"
#include "core/text/Format.h"
#include "core/types/Unknown.h"
#include "navdata/target/TargetData.h"
#include "navdata/target/TeamPoint.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/waypoints/DlgGoto.h"

#include <QWidget>
#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgTeamSetup;

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Reference", DlgRect(2, 0, 156, 108), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Longitude", DlgRect(8, 11, 80, 10), 0},
    {ControlKind::Edit, D::kLongitudeId, 0, nullptr, DlgRect(8, 22, 144, 20), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Latitude", DlgRect(8, 45, 80, 10), 0},
    {ControlKind::Edit, D::kLatitudeId, 0, nullptr, DlgRect(8, 56, 144, 20), 0},
    {ControlKind::Button, D::kSelectId, 0, L"Select", DlgRect(92, 83, 60, 18), 0},
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Encryption key", DlgRect(2, 112, 156, 36), 0},
    {ControlKind::Edit, D::kKeyId, 0, nullptr, DlgRect(8, 123, 80, 20), 0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Team setup", 160, 167, kControls};

// A coordinate of a field: radians; false, the field focused, when it does not read, shows the
// unknown marker or holds no digit at all (the parser reads such a text as 0, a reference
// point the pilot never gave).
bool ReadCoordinate(CDlgTeamSetup& dialog, int id, bool latitude, double& value) {
    // The value is written even when the text is refused, so callers must go by the result. A
    // typed "0" passes, as it holds a digit; an empty field does not.
    const std::wstring text = dialog.GetItemText(id);
    bool err = false;
    value = latitude ? ParseLatitude(text, err) : ParseLongitude(text, err);
    if (err || IsUnknown(value) || text.find_first_of(L"0123456789") == std::wstring::npos) {
        dialog.GotoDlgCtrl(id);
        return false;
    }
    return true;
}

} // namespace

int CDlgTeamSetup::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

// Unlike the team dialog this one does not call SetTimeout(0), so the time-out stays as the base
// class sets it.
CDlgTeamSetup::CDlgTeamSetup(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"teamsetup") {}

// Destroyed here and not left to the base class, so that the window goes while this class's
// members and overrides still exist.
CDlgTeamSetup::~CDlgTeamSetup() {
    Destroy();
}

bool CDlgTeamSetup::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    if (const QWidget* reference = GetDlgItem(kLongitudeId)) {
        const QFont large = ScaleFont(reference->font(), 7, 4);
        for (const int id : {kLongitudeId, kLatitudeId, kKeyId}) {
            if (QWidget* edit = GetDlgItem(id)) {
                edit->setFont(large);
            }
        }
    }
    const CSettings* settings = GetAppSettings();
    // Without settings both coordinates are unknown, and ReadCoordinate refuses the marker shown
    // for that, so OK cannot pass until real values are entered.
    const double lon = settings != nullptr ? settings->team.origLon : UnknownValue;
    const double lat = settings != nullptr ? settings->team.origLat : UnknownValue;
    const std::int32_t key = settings != nullptr ? settings->team.pwd : 0;
    SetItemText(kLongitudeId, FormatLongitude(lon));
    SetItemText(kLatitudeId, FormatLatitude(lat));
    // Zero means no key and is shown as an empty field; OnOK turns an empty field back into zero.
    SetItemText(kKeyId, key != 0 ? CTeamPoint::EncodeNumber(key, 0) : std::wstring());
    return true;
}

void CDlgTeamSetup::SelectPoint() {
    m_childOpen = true;
    CTargetData chosen;
    {
        // The selected point may be a member of the picker, so it must be used inside this block,
        // before the picker is destroyed.
        CDlgGoto picker(this, CDlgGoto::kPick);
        if (picker.DoModal() == plat::IDOK) {
            if (const CTargetPoint* point = picker.GetSelectedPoint()) {
                chosen.SetFrom(*point, /*addToHistory=*/false);
            }
        }
    }
    m_childOpen = false;
    // After a cancelled pick the point has no known position and the fields keep their text. Both
    // coordinates must be known, so that a new longitude is never paired with an old latitude.
    if (IsKnown(chosen.lat) && IsKnown(chosen.lon)) {
        SetItemText(kLongitudeId, FormatLongitude(chosen.lon));
        SetItemText(kLatitudeId, FormatLatitude(chosen.lat));
    }
}

bool CDlgTeamSetup::OnCommand(int id, unsigned code) {
    if (id == kSelectId && code == plat::BN_CLICKED) {
        // A second click while the picker is open is taken but does nothing, so pickers cannot
        // stack up.
        if (!m_childOpen) {
            SelectPoint();
        }
        return true;
    }
    return CTimeoutDialog::OnCommand(id, code);
}

void CDlgTeamSetup::OnOK() {
    double lon = UnknownValue;
    double lat = UnknownValue;
    // The test stops at the first field that fails, so the focus stays on the longitude when both
    // are bad.
    if (!ReadCoordinate(*this, kLongitudeId, false, lon) ||
        !ReadCoordinate(*this, kLatitudeId, true, lat)) {
        return;
    }
    std::wstring keyText = GetItemText(kKeyId);
    // Cleaned before the test for empty, so a text without a single usable character counts as no
    // key and not as an error. Four base-36 digits give 36^4 = 1679616 combinations, well within
    // 32 bits.
    CTeamPoint::CleanCode(keyText, kKeyLength);
    std::int32_t key = 0;
    if (!keyText.empty()) {
        key = CTeamPoint::DecodeNumber(keyText, 0);
        if (IsUnknown(key)) {
            GotoDlgCtrl(kKeyId);
            return;
        }
    }
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        // Nowhere to keep them: the dialog ends as cancelled.
        EndDialog(plat::IDCANCEL);
        return;
    }
    // All three values have been read by now, so a bad key cannot leave a new reference point
    // stored beside the old key.
    settings->team.origLon = lon;
    settings->team.origLat = lat;
    settings->team.pwd = key;
    EndDialog(plat::IDOK);
}
