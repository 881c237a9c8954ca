/*
 * Lets the user switch nine map layers on or off in the current map profile. The button ids are
 * consecutive, so OnInitDialog and OnOK both walk from kMapId to kTerrainId and use ShowFlag to
 * find the profile field behind each button. Terrain has no flag of its own: ShowFlag answers null
 * for it, and both loops then use the sign of terrainResolution. Nothing in the profile changes
 * before OnOK, which fetches the profile again, writes it and then announces the change.
 */
#include "ui/flight/DlgDisplayOptions.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Installed.h"
#include "core/gui/ControlHelpers.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/base/HoverButton.h"

#include <QFont>
#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

using D = CDlgDisplayOptions;

// Three rows of three large buttons.
constexpr int kLeft[3] = {2, 53, 104};
constexpr int kTop[3] = {2, 50, 98};
// With gaps of 2 the columns step by 49 + 2 = 51 (2, 53, 104) and the rows by 46 + 2 = 48 (2, 50,
// 98). The template size follows from the same numbers: 104 + 49 + 2 = 155 and 98 + 46 + 2 = 146.
// A change to one of them has to be carried through to all.
constexpr int kWidth = 49;
constexpr int kHeight = 46;

constexpr DlgControl kControls[] = {
    {ControlKind::Check, D::kMapId, 0, L"Map", DlgRect(kLeft[0], kTop[0], kWidth, kHeight), 0},
    {ControlKind::Check, D::kAirspaceId, 0, L"Air- space",
     DlgRect(kLeft[1], kTop[0], kWidth, kHeight), 0},
    {ControlKind::Check, D::kWaypointsId, 0, L"Way- points",
     DlgRect(kLeft[2], kTop[0], kWidth, kHeight), 0},
    {ControlKind::Check, D::kTaskId, 0, L"Task", DlgRect(kLeft[0], kTop[1], kWidth, kHeight), 0},
    {ControlKind::Check, D::kNavBoxesId, 0, L"Nav- boxes",
     DlgRect(kLeft[1], kTop[1], kWidth, kHeight), 0},
    {ControlKind::Check, D::kTrackId, 0, L"Track", DlgRect(kLeft[2], kTop[1], kWidth, kHeight), 0},
    {ControlKind::Check, D::kOptimizationId, 0, L"Optimi- zation",
     DlgRect(kLeft[0], kTop[2], kWidth, kHeight), 0},
    {ControlKind::Check, D::kFaiAreaId, 0, L"FAI Area", DlgRect(kLeft[1], kTop[2], kWidth, kHeight),
     0},
    {ControlKind::Check, D::kTerrainId, 0, L"Terrain", DlgRect(kLeft[2], kTop[2], kWidth, kHeight),
     0},
};

constexpr plat::DialogTemplate kTemplate{D::kTemplateId, 0, L"Display options", 155, 146,
                                         kControls};

bool IsLayerButton(int id) {
    // Relies on the ids running without a gap from 1071 to 1079; a layer with an id outside this
    // range would be neither built, shown nor stored.
    return id >= D::kMapId && id <= D::kTerrainId;
}

// The font twice as high (the width follows the face).
QFont DoubleFont(QFont font) {
    // A QFont is sized either in pixels or in points, and the unused one reads as -1. So 12 pixels
    // become 24, or else 9 points become 18.
    if (font.pixelSize() > 0) {
        font.setPixelSize(font.pixelSize() * 2);
    } else if (font.pointSizeF() > 0.0) {
        font.setPointSizeF(font.pointSizeF() * 2.0);
    }
    return font;
}

CMapProfile* CurrentProfile() {
    CSettings* settings = GetAppSettings();
    CMapProfile* profile = nullptr;
    // Callers have to test for null: it stands for missing settings as well as for settings
    // without a current map profile.
    if (settings == nullptr || !settings->GetMapProfile(profile)) {
        return nullptr;
    }
    return profile;
}

// The show flags of a profile by button; terrain apart (its value's sign).
bool* ShowFlag(CMapProfile& profile, int id) {
    switch (id) {
    case D::kMapId:
        return &profile.showMap;
    case D::kAirspaceId:
        return &profile.showAirspace;
    case D::kWaypointsId:
        return &profile.showWp;
    case D::kTaskId:
        return &profile.showTask;
    case D::kNavBoxesId:
        return &profile.showNavBoxes;
    case D::kTrackId:
        return &profile.fltTrack;
    case D::kOptimizationId:
        return &profile.showOpt;
    case D::kFaiAreaId:
        return &profile.showFai;
    default:
        // The callers take null to mean terrain. An id added to the button range without a case
        // here would read and write the terrain resolution.
        return nullptr;
    }
}

} // namespace

int CDlgDisplayOptions::RegisterTemplate() {
    // Returns the id so that the constructor can register the template within the argument list of
    // its base class, before the base is built with that id. It must stay static, as no object
    // exists yet at that point.
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CDlgDisplayOptions::CDlgDisplayOptions(plat::Window* parent)
    : CTimeoutDialog(RegisterTemplate(), parent, L"displayoptions") {
    SetFullScreen(false);
    SetTimeoutCommand(plat::IDOK);
}

CDlgDisplayOptions::~CDlgDisplayOptions() {
    // The window goes first, while this class is still whole and its overrides can be reached.
    Destroy();
}

CHoverButton* CDlgDisplayOptions::Button(int id) const {
    // The cast gives null both for a missing item and for one of another type, so callers need a
    // single test.
    return IsLayerButton(id) ? dynamic_cast<CHoverButton*>(GetDlgItem(id)) : nullptr;
}

QWidget* CDlgDisplayOptions::CreateControl(const plat::DlgControl& row, QWidget* parent) {
    // The template describes plain check controls; building them as CHoverButton here is what
    // makes the cast in Button succeed.
    return IsLayerButton(row.id) ? CHoverButton::MakeControl(row, parent) : nullptr;
}

bool CDlgDisplayOptions::OnInitDialog() {
    CTimeoutDialog::OnInitDialog();
    QFont font;
    // The size comes from the map button before the loop changes any font, so all nine buttons
    // share one doubled font.
    if (const CHoverButton* model = Button(kMapId)) {
        font = DoubleFont(model->font());
    }
    CMapProfile* profile = CurrentProfile();
    for (int id = kMapId; id <= kTerrainId; ++id) {
        CHoverButton* button = Button(id);
        if (button == nullptr) {
            continue;
        }
        button->setFont(font);
        SetDefaultButtonColours(*button);
        bool shown = false;
        if (profile != nullptr) {
            const bool* flag = ShowFlag(*profile, id);
            // For terrain the sign decides: a resolution of 3 shows the button checked, -3
            // unchecked.
            shown = flag != nullptr ? *flag : profile->terrainResolution >= 0;
        }
        button->SetCheck(shown, false);
        button->update();
    }
    return true;
}

void CDlgDisplayOptions::OnOK() {
    // Without a profile the loop is skipped, but the dialog still applies the change and closes.
    if (CMapProfile* profile = CurrentProfile()) {
        for (int id = kMapId; id <= kTerrainId; ++id) {
            const CHoverButton* button = Button(id);
            if (button == nullptr) {
                continue;
            }
            if (bool* flag = ShowFlag(*profile, id)) {
                *flag = button->GetCheck();
            } else {
                // The sign says whether terrain is shown; the magnitude is its resolution.
                const int value = profile->terrainResolution;
                // The smallest int has no positive counterpart, so std::abs would overflow on it;
                // the largest int takes its place.
                const int magnitude = value == std::numeric_limits<int>::min()
                                          ? std::numeric_limits<int>::max()
                                          : std::abs(value);
                // Keeps the resolution while hidden: 3 becomes -3 when unchecked, and -3 becomes 3
                // again when checked.
                profile->terrainResolution = button->GetCheck() ? magnitude : -magnitude;
            }
        }
    }
    // Comes after the loop so that the change is applied with all nine values in place, and once
    // instead of per button.
    Installed<SettingsServices>::Get().ApplySettingsChange(kChangeMask);
    EndDialog(plat::IDOK);
}
