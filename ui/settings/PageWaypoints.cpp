/*
 * Edits one waypoint kind at a time in a single set of controls that all kinds share. m_kind names
 * the kind whose values are in them: LoadKind copies its entry from the edited map profile into
 * the controls, StoreKind copies them back. Choosing another kind stores the old one before
 * loading the new one, and OK stores the one still shown. m_loaded turns true only once a profile
 * was found and the combos are filled; until then loading and storing do nothing.
 */
#include "ui/settings/PageWaypoints.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/geo/Units.h"
#include "core/gui/ComboTableGui.h"
#include "core/gui/UnitsGui.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "navdata/waypoints/Wp.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "ui/settings/PageFields.h"

#include <cstddef>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageWaypoints;

// The drop lists are taller than the space they take on the page, as is usual in dialog templates,
// where the height of a combo covers its opened list.
constexpr DlgControl kControls[] = {
    {ControlKind::Group, plat::IDC_STATIC, 0, L"Type", DlgRect(2, 0, 156, 116), 0},
    {ControlKind::ComboDropList, P::kKindId, 0, nullptr, DlgRect(8, 11, 144, 120), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Zoom", DlgRect(8, 28, 40, 9), 0},
    {ControlKind::ComboDropList, P::kZoomId, 0, nullptr, DlgRect(50, 26, 102, 80), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"labelOne", DlgRect(8, 41, 70, 9), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"labelTwo", DlgRect(82, 41, 70, 9), 0},
    {ControlKind::ComboDropList, P::kLabelOneId, 0, nullptr, DlgRect(8, 51, 70, 100), 0},
    {ControlKind::ComboDropList, P::kLabelTwoId, 0, nullptr, DlgRect(82, 51, 70, 100), 0},
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Length", DlgRect(8, 68, 40, 9), 0},
    {ControlKind::ComboDropList, P::kLengthId, 0, nullptr, DlgRect(50, 66, 50, 100), 0},
    {ControlKind::Check, P::kColourOneId, 0, L"Colorize labelOne", DlgRect(8, 80, 144, 11), 0},
    {ControlKind::Check, P::kColourTwoId, 0, L"Colorize labelTwo", DlgRect(8, 91, 144, 11), 0},
    {ControlKind::Check, P::kSingleLineId, 0, L"Single line label", DlgRect(8, 102, 144, 11), 0},

    {ControlKind::Static, plat::IDC_STATIC, 0, L"Max.number of visible symbols",
     DlgRect(4, 120, 110, 18), 0},
    {ControlKind::Edit, P::kMaxVisibleId, 0, nullptr, DlgRect(118, 121, 38, 13), 0},
    {ControlKind::Check, P::kShowId, 0, L"Show waypoints", DlgRect(4, 140, 150, 12), 0},
};

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Wpts", 160, 153, kControls};

// IsKind lets 0 to kKindCount - 1 through as an index into waypointSettings, so the count has to
// match the profile's and the waypoint module's. A change of one alone stops the build here.
static_assert(P::kKindCount == CMapProfile::kWaypointStyleCount);
static_assert(P::kKindCount == kWpStyleCount);

// What a label line of a waypoint shows.
constexpr ComboTableRow kLabelKindTable[] = {
    {0, 45470, L"None", 0.0},
    {1, 45471, L"Name", 0.0},
    {2, 45472, L"Code", 0.0},
    {3, 45473, L"Elevation", 0.0},
    {4, 45474, L"Arrival Alt", 0.0},
    {5, 45475, L"Required Alt", 0.0},
    {6, 45476, L"Required Mc", 0.0},
    {7, 45477, L"Required L/D", 0.0},
    {8, 45530, L"Team code", 0.0},
    {9, 45563, L"Frequency", 0.0},
    kComboTableEnd,
};

// Label length in characters, 0 the whole name.
constexpr ComboTableRow kLengthTable[] = {
    {0, 45478, L"Complete", 0.0},
    {1, 0, L"1", 1.0},
    {2, 0, L"2", 2.0},
    {3, 0, L"3", 3.0},
    {4, 0, L"4", 4.0},
    {6, 0, L"6", 6.0},
    {8, 0, L"8", 8.0},
    {12, 0, L"12", 12.0},
    {16, 0, L"16", 16.0},
    kComboTableEnd,
};

// The kind the page showed when the sheet last closed with OK; for the whole run only.
int g_rememberedKind = P::kDefaultKind;

// Asked for anew on each use instead of being kept in a member, so the page holds no pointer to a
// profile between calls. Null when there is none to edit.
CMapProfile* EditedProfile() {
    CMapProfile* profile = nullptr;
    return GetEditedMapProfile(profile) ? profile : nullptr;
}

// Also turns down the -1 that SelectedKind gives for an empty choice.
bool IsKind(int kind) {
    return kind >= 0 && kind < P::kKindCount;
}

// The combo's row of an id; none when the table has no such row (a value from a damaged
// profile shows no choice rather than a wrong one).
void SelectRowOfId(plat::ComboBox combo, const ComboTableRow* table, int id) {
    // Id and row are not the same number: in the length table id 6 stands in row 5, as there is no
    // id 5. The way back goes through ComboItemData.
    combo.SetCurSel(TableIndexOfId(table, id));
}

} // namespace

int CPageWaypoints::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

int CPageWaypoints::RememberedKind() {
    return g_rememberedKind;
}

void CPageWaypoints::ResetRememberedKind() {
    g_rememberedKind = kDefaultKind;
}

CPageWaypoints::CPageWaypoints() : plat::PropertyPage(RegisterTemplate()) {}

CPageWaypoints::~CPageWaypoints() {
    Destroy();
}

bool CPageWaypoints::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    // Set before the profile is looked up, so ShownKind and OnOK have a valid kind even when there
    // is nothing to edit.
    m_kind = IsKind(g_rememberedKind) ? g_rememberedKind : kDefaultKind;
    CMapProfile* profile = EditedProfile();
    if (profile == nullptr) {
        return true; // nothing to edit: the controls stay empty
    }
    // Required by the fill functions but not used afterwards: the selections are made separately,
    // the kind's just below and the others in LoadKind.
    int index = -1;
    ComboFillTable(WaypointStyleTable, GetCombo(kKindId), nullptr, index, true);
    GetCombo(kKindId).SetCurSel(TableIndexOfId(WaypointStyleTable, m_kind));
    const LabelStyleValue& shown = profile->waypointSettings[static_cast<std::size_t>(m_kind)];
    ComboFillZoomLimits(GetCombo(kZoomId), shown.zoom, index, true);
    ComboFillTable(kLabelKindTable, GetCombo(kLabelOneId), nullptr, index, true);
    ComboFillTable(kLabelKindTable, GetCombo(kLabelTwoId), nullptr, index, true);
    ComboFillTable(kLengthTable, GetCombo(kLengthId), nullptr, index, true);

    SetItemText(kMaxVisibleId, StrPrintf(L"%d", profile->waypointMaxVisible));
    SetCheck(kShowId, profile->showWp ? 1 : 0);
    // Must come before LoadKind, which returns at once while the flag is false.
    m_loaded = true;
    LoadKind(m_kind);
    return true;
}

// Gives the style id of the selected row, not the row number, or -1 when no row is selected.
int CPageWaypoints::SelectedKind() const {
    const plat::ComboBox combo = GetCombo(kKindId);
    const int selected = combo.GetCurSel();
    return selected >= 0 ? ComboItemData(WaypointStyleTable, combo, selected) : -1;
}

void CPageWaypoints::LoadKind(int kind) {
    CMapProfile* profile = EditedProfile();
    if (!m_loaded || profile == nullptr || !IsKind(kind)) {
        return;
    }
    const LabelStyleValue& entry = profile->waypointSettings[static_cast<std::size_t>(kind)];
    // The combo offers fixed limits only, so a stored zoom between two of them shows as the
    // nearest. StoreKind takes the zoom from the combo, not from the earlier entry.
    GetCombo(kZoomId).SetCurSel(FindNearestZoomLimit(entry.zoom));
    SelectRowOfId(GetCombo(kLabelOneId), kLabelKindTable, entry.label1);
    SelectRowOfId(GetCombo(kLabelTwoId), kLabelKindTable, entry.label2);
    SelectRowOfId(GetCombo(kLengthId), kLengthTable, entry.len);
    SetCheck(kColourOneId, entry.col1 ? 1 : 0);
    SetCheck(kColourTwoId, entry.col2 ? 1 : 0);
    SetCheck(kSingleLineId, entry.singleLine ? 1 : 0);
}

// Writes straight into the edited profile. It takes the kind as an argument because OnCommand
// calls it while the combo already shows the next kind.
void CPageWaypoints::StoreKind(int kind) {
    CMapProfile* profile = EditedProfile();
    if (!m_loaded || profile == nullptr || !IsKind(kind)) {
        return;
    }
    LabelStyleValue& entry = profile->waypointSettings[static_cast<std::size_t>(kind)];
    entry.zoom = GetComboZoomLimit(GetCombo(kZoomId));
    // A combo without a choice (the stored id was none of the table's) keeps the stored id.
    const auto readId = [this](int id, const ComboTableRow* table, std::int32_t& value) {
        const plat::ComboBox combo = GetCombo(id);
        if (const int selected = combo.GetCurSel(); selected >= 0) {
            value = ComboItemData(table, combo, selected);
        }
    };
    // For example, a stored label1 of 12 has no row in the label table, so its combo shows nothing
    // and 12 stays in the profile.
    readId(kLengthId, kLengthTable, entry.len);
    readId(kLabelOneId, kLabelKindTable, entry.label1);
    readId(kLabelTwoId, kLabelKindTable, entry.label2);
    entry.col1 = GetCheck(kColourOneId) == 1;
    entry.col2 = GetCheck(kColourTwoId) == 1;
    entry.singleLine = GetCheck(kSingleLineId) == 1;
}

bool CPageWaypoints::OnCommand(int id, unsigned code) {
    if (id == kKindId && code == plat::CBN_SELCHANGE) {
        const int kind = SelectedKind();
        // Choosing the shown kind again changes nothing, so edits still in the controls are not
        // overwritten by a reload.
        if (IsKind(kind) && kind != m_kind) {
            // The order matters: going from kind 1 to kind 4, the controls are first saved to
            // entry 1, then m_kind becomes 4 and entry 4 is loaded. Loading first would overwrite
            // the edits of kind 1.
            StoreKind(m_kind);
            m_kind = kind;
            LoadKind(kind);
        }
        return true;
    }
    return plat::PropertyPage::OnCommand(id, code);
}

bool CPageWaypoints::OnKillActive() {
    // Without a profile the field was never filled, so it is not checked and does not hold the
    // user on the page.
    if (m_loaded) {
        std::int32_t count = 0;
        if (!ReadWholeNumber(GetItemText(kMaxVisibleId), count)) {
            GotoDlgCtrl(kMaxVisibleId);
            return false;
        }
    }
    return plat::PropertyPage::OnKillActive();
}

void CPageWaypoints::OnOK() {
    // Only the shown kind is left to store; the other kinds visited were stored when the choice
    // moved on.
    StoreKind(m_kind);
    g_rememberedKind = m_kind;
    if (CMapProfile* profile = EditedProfile(); m_loaded && profile != nullptr) {
        profile->showWp = GetCheck(kShowId) == 1;
        std::int32_t count = 0;
        // A text that does not read leaves the earlier maximum in the profile, while the other
        // values are still stored.
        if (ReadWholeNumber(GetItemText(kMaxVisibleId), count)) {
            profile->waypointMaxVisible = count;
        }
    }
    // Comes last, after the profile has its new values.
    MarkSettingsChanged(SettingsChange::kWaypoints);
}
