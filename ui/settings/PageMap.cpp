/*
 * Loads the edited map profile into a track bar, zoom combos and colour buttons, and stores them
 * back on OK. A single element index ties together the control ids, the colour pickers and the
 * profile's zoom colours, so their orders must agree. OnInitDialog creates the pickers and sets a
 * flag once a profile has been shown, and OnOK writes the controls back only with that flag set.
 * Altitude colours take a separate path: they are edited on a copy and written to the profile
 * straight after their dialog, without waiting for OnOK.
 */
#include "ui/settings/PageMap.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/gui/UnitsGui.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/colours/ColourPicker.h"
#include "ui/colours/DlgColors.h"

#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;

// Rows of the map elements, top to bottom: zoom combo y, label.
constexpr int kElementTop = 40;
constexpr int kElementStep = 15;
// Row 0 lies at 40 and row 3 at 40 + 3 * 15 = 85. Row 5, the labels, starts at 115, which leaves
// room above the check box at 134.
constexpr int ElementY(int row) {
    return kElementTop + row * kElementStep;
}

constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Terrain", DlgRect(2, 0, 156, 38), 0},
    {ControlKind::TrackBar, CPageMap::kTerrainId, 0, nullptr, DlgRect(8, 10, 144, 14), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Off", DlgRect(6, 25, 30, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Low", DlgRect(50, 25, 30, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Medium", DlgRect(88, 25, 36, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"High", DlgRect(128, 25, 26, 9), plat::kCtlRight},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Water", DlgRect(4, ElementY(0) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kWaterZoomId, 0, nullptr,
     DlgRect(46, ElementY(0), 70, 80), 0},
    {ControlKind::Button, CPageMap::kWaterColourId, 0, nullptr, DlgRect(120, ElementY(0), 36, 13),
     0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Roads", DlgRect(4, ElementY(1) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kRoadsZoomId, 0, nullptr,
     DlgRect(46, ElementY(1), 70, 80), 0},
    {ControlKind::Button, CPageMap::kRoadsColourId, 0, nullptr, DlgRect(120, ElementY(1), 36, 13),
     0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Highway", DlgRect(4, ElementY(2) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kHighwayZoomId, 0, nullptr,
     DlgRect(46, ElementY(2), 70, 80), 0},
    {ControlKind::Button, CPageMap::kHighwayColourId, 0, nullptr, DlgRect(120, ElementY(2), 36, 13),
     0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Railroad", DlgRect(4, ElementY(3) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kRailroadZoomId, 0, nullptr,
     DlgRect(46, ElementY(3), 70, 80), 0},
    {ControlKind::Button, CPageMap::kRailroadColourId, 0, nullptr,
     DlgRect(120, ElementY(3), 36, 13), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Towns", DlgRect(4, ElementY(4) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kTownsZoomId, 0, nullptr,
     DlgRect(46, ElementY(4), 70, 80), 0},
    {ControlKind::Button, CPageMap::kTownsColourId, 0, nullptr, DlgRect(120, ElementY(4), 36, 13),
     0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Labels", DlgRect(4, ElementY(5) + 2, 40, 9), 0},
    {ControlKind::ComboDropList, CPageMap::kLabelsZoomId, 0, nullptr,
     DlgRect(46, ElementY(5), 70, 80), 0},

    {ControlKind::Check, CPageMap::kShowMapId, 0, L"Show map", DlgRect(4, 134, 70, 12), 0},
    {ControlKind::Button, CPageMap::kAltColorsId, 0, L"Alt. colors...", DlgRect(84, 132, 72, 14),
     0},
};

constexpr plat::DialogTemplate kTemplate{CPageMap::kTemplateId, 0, L"Map", 160, 153, kControls};

// Zoom combo and colour button of each element, in the order of ZoomColor1 .. ZoomColor5.
struct ElementIds {
    int zoom;
    int colour;
};
// The index here is also the index into m_colours and zoomColors. It differs from the order on the
// page, where highways come above railroads: railroads are index 2 here but row 3 there.
// Reordering these rows to match the page would swap the two elements' settings.
constexpr ElementIds kElements[CPageMap::kElementCount] = {
    {CPageMap::kWaterZoomId, CPageMap::kWaterColourId},
    {CPageMap::kRoadsZoomId, CPageMap::kRoadsColourId},
    {CPageMap::kRailroadZoomId, CPageMap::kRailroadColourId},
    {CPageMap::kHighwayZoomId, CPageMap::kHighwayColourId},
    {CPageMap::kTownsZoomId, CPageMap::kTownsColourId},
};
// The loops run over m_colours.size() and index zoomColors with the same k, so both need the same
// length.
static_assert(CPageMap::kElementCount == CMapProfile::kZoomColorCount);

// Folds the success flag and the pointer into one result, so callers need a single null test. The
// profile is looked up anew on each use, not kept in the page.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

} // namespace

int CPageMap::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageMap::CPageMap() : plat::PropertyPage(RegisterTemplate()) {}

CPageMap::~CPageMap() {
    // Members are destroyed after this body, so the pickers still exist while the windows they
    // subclass are torn down.
    Destroy();
}

CColourPicker* CPageMap::ColourButton(int element) const {
    // The sign has to be tested before the cast, which would turn -1 into a huge index.
    if (element < 0 || element >= kElementCount) {
        return nullptr;
    }
    return m_colours[static_cast<std::size_t>(element)].get();
}

bool CPageMap::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    // The range is set before the position below, so that positions up to 3 are valid when
    // SetTrackPos runs.
    SetTrackRange(kTerrainId, 0, kTerrainMax);
    // The pickers are made before the profile is looked up, so the colour buttons work as pickers
    // even when there is no profile to show.
    for (std::size_t k = 0; k < m_colours.size(); ++k) {
        m_colours[k] = std::make_unique<CColourPicker>();
        m_colours[k]->SubclassDlgItem(kElements[k].colour, *this);
    }
    CMapProfile* profile = EditedProfile();
    if (profile == nullptr) {
        return true;
    }
    // The page edits the magnitude; a negative stored value keeps its sign.
    const int stored = profile->terrainResolution;
    m_terrainNegative = stored < 0;
    // A stored -2 shows as 2, and -7 shows as 3. Testing the lower bound first also avoids
    // negating the smallest int, which would overflow.
    const int magnitude = stored < -kTerrainMax ? kTerrainMax : (stored < 0 ? -stored : stored);
    SetTrackPos(kTerrainId, magnitude);

    for (std::size_t k = 0; k < m_colours.size(); ++k) {
        const ZoomFillSetting& element = profile->zoomColors[k];
        int index = -1;
        // The first fill builds the labels in the distance unit now in use; the rest reuse them.
        ComboFillZoomLimits(GetCombo(kElements[k].zoom), element.zoom, index, k == 0);
        m_colours[k]->SetColour(element.fill.GetBrushColor());
    }
    int index = -1;
    ComboFillZoomLimits(GetCombo(kLabelsZoomId), profile->labelZoom, index, false);
    SetCheck(kShowMapId, profile->showMap ? 1 : 0);
    // Set last, once the controls hold profile values. The early return above leaves it false, and
    // OnOK then does not overwrite a profile with empty controls.
    m_loaded = true;
    return true;
}

bool CPageMap::OnCommand(int id, unsigned code) {
    if (id == kAltColorsId && code == plat::BN_CLICKED) {
        EditAltitudeColours();
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

void CPageMap::EditAltitudeColours() {
    CMapProfile* profile = EditedProfile();
    if (profile == nullptr) {
        return;
    }
    // The dialog works on this copy, so leaving it with anything but OK leaves the profile
    // untouched.
    CColorScheme scheme;
    scheme.CopyFrom(profile->altClr);
    CDlgColors dialog(this, &scheme);
    if (dialog.DoModal() != plat::IDOK) {
        return;
    }
    // Live at once, so that the map behind the sheet shows it; the sheet's Cancel restores
    // the profile from its snapshot.
    profile->altClr.CopyFrom(dialog.GetScheme());
    // The fills are derived from altClr and would keep the old colours if they were not rebuilt
    // after the copy.
    profile->UpdateAltitudeFills();
}

void CPageMap::OnOK() {
    CMapProfile* profile = EditedProfile();
    if (m_loaded && profile != nullptr) {
        const int position = GetTrackPos(kTerrainId);
        // A negative position is no usable setting, so the stored terrain value is kept.
        if (position >= 0) {
            // With a stored -2, moving the bar to 3 writes -3. Position 0 has no sign, so it is
            // stored as plain 0.
            profile->terrainResolution = m_terrainNegative ? -position : position;
        }
        // Mirrors the loading loop in OnInitDialog; k must select the same element in all three
        // arrays.
        for (std::size_t k = 0; k < m_colours.size(); ++k) {
            ZoomFillSetting& element = profile->zoomColors[k];
            element.zoom = GetComboZoomLimit(GetCombo(kElements[k].zoom));
            element.fill.SetColor(m_colours[k]->GetColour());
        }
        profile->labelZoom = GetComboZoomLimit(GetCombo(kLabelsZoomId));
        profile->showMap = GetCheck(kShowMapId) == 1;
    }
    // Also covers altitude colours, which EditAltitudeColours writes without marking a change
    // itself.
    MarkSettingsChanged(SettingsChange::kMap);
}
