/*
 * Edits the paths of the data files and folders as plain text fields. OnInitDialog fills them from
 * the settings, the registry and ProgramFileLinks; the browse buttons change only the text, and
 * OnOK moves it into the settings and the registry. OnOK also notes whether a data file changed
 * and, if so, offers to save unsaved waypoints and tasks under the old file name before it adds
 * the change bit.
 */
#include "ui/settings/PageFiles.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/store/ZelConfig.h"
#include "core/base/Globals.h"
#include "core/codec/TextBasics.h"
#include "core/text/LoadStr.h"
#include "navdata/routes/RteContainer.h"
#include "navdata/waypoints/WpContainer.h"
#include "platform/gui/dialog/DialogTemplate.h"
#include "platform/gui/services/InstalledMessageBoxes.h"
#include "ui/files/DlgFileOpen.h"
#include "ui/files/ProgramFileLinks.h"

#include <string>

namespace {

using plat::ControlKind;
using plat::DlgControl;
using plat::DlgRect;
using P = CPageFiles;

constexpr wchar_t kSeparator = L'/';

// One row of the page: its label, edit and "..." button at y (dialog units).
#define ZEL_FILE_ROW(label, edit, button, y)                                                       \
    {ControlKind::Static, plat::IDC_STATIC, 0, label, DlgRect(4, y, 152, 8), 0},                   \
        {ControlKind::Edit, edit, 0, nullptr, DlgRect(4, (y) + 9, 132, 12), 0}, {                  \
        ControlKind::Button, button, 0, L"...", DlgRect(138, (y) + 9, 18, 12), 0                   \
    }

// The rows are 23 units apart: for y 2 the label ends at 10, the edit runs from 11 to 23, and the
// next row starts at 25. The current profile has no button and is read-only; OnOK does not read
// it.
constexpr DlgControl kControls[] = {
    ZEL_FILE_ROW(L"Terrain", P::kTerrainId, P::kTerrainBrowseId, 2),
    ZEL_FILE_ROW(L"Airspace", P::kAirspaceId, P::kAirspaceBrowseId, 25),
    ZEL_FILE_ROW(L"Waypoints", P::kWaypointsId, P::kWaypointsBrowseId, 48),
    ZEL_FILE_ROW(L"Flight folder", P::kFlightFolderId, P::kFlightFolderBrowseId, 71),
    ZEL_FILE_ROW(L"Settings folder", P::kSettingsFolderId, P::kSettingsFolderBrowseId, 94),
    {ControlKind::Static, plat::IDC_STATIC, 0, L"Current profile", DlgRect(4, 117, 152, 8), 0},
    {ControlKind::Edit, P::kCurrentProfileId, 0, nullptr, DlgRect(4, 126, 152, 12),
     plat::kCtlReadOnly},
};

#undef ZEL_FILE_ROW

constexpr plat::DialogTemplate kTemplate{P::kTemplateId, 0, L"Files", 160, 142, kControls};

// What each "..." button opens the browser with.
struct BrowseRow {
    int button;
    int edit;
    // The string id is tried through LoadStr, with the text in the next field as its fallback.
    unsigned filterId;
    const wchar_t* filter;
    const wchar_t* extension;
    // True for the two rows that choose a folder instead of a file.
    bool folderMode;
};
// OnCommand uses this table to recognise the browse buttons and BrowseFor to set up the browser,
// so a new button needs only its row here and its controls above.
constexpr BrowseRow kBrowseRows[] = {
    {P::kTerrainBrowseId, P::kTerrainId, 45155, L"ZMT Files (*.zmt)|*.zmt|All Files (*.*)|*.*||",
     L"zmt", false},
    {P::kAirspaceBrowseId, P::kAirspaceId, 45156, L"ZMB Files (*.zmb)|*.zmb|All Files (*.*)|*.*||",
     L"zmb", false},
    {P::kWaypointsBrowseId, P::kWaypointsId, 45157,
     L"ZMP Files (*.zmp)|*.zmp|All Files (*.*)|*.*||", L"zmp", false},
    {P::kFlightFolderBrowseId, P::kFlightFolderId, 45081,
     L"IGC Files (*.igc)|*.igc|All Files (*.*)|*.*||", L"igc", true},
    {P::kSettingsFolderBrowseId, P::kSettingsFolderId, 45314,
     L"XML Files (*.xml)|*.xml|All Files (*.*)|*.*||", L"xml", true},
};

constexpr wchar_t kConfigSection[] = L"Config";
constexpr wchar_t kConfigFolderKey[] = L"ConfigFolder";

// May be null; both users check this and then go without the stored settings folder.
CZelConfig* Registry() {
    return FindGlobal<CZelConfig>(L"RegConfig");
}

// Compares the texts without regard to letter case, so Alps.zmt and alps.zmt are the same file.
// Nothing else is evened out: two different spellings of one path count as different.
bool SameFile(const std::wstring& a, const std::wstring& b) {
    return codec::EqualsNoCaseUnicode(a, b);
}

} // namespace

int CPageFiles::RegisterTemplate() {
    plat::RegisterDialogTemplate(kTemplate);
    return kTemplateId;
}

CPageFiles::CPageFiles() : plat::PropertyPage(RegisterTemplate()) {}

// Takes the page's window down while this object is still a complete CPageFiles.
CPageFiles::~CPageFiles() {
    Destroy();
}

// Compares the three data files only; a changed flight folder does not count as a difference.
bool CPageFiles::DataFilesDiffer(const CSettings& now, const CSettings& before) {
    return !SameFile(now.system.fileAirspace, before.system.fileAirspace) ||
           !SameFile(now.system.fileTerrain, before.system.fileTerrain) ||
           !SameFile(now.system.fileWaypoints, before.system.fileWaypoints);
}

// Without settings the first four fields are left unfilled, but the settings folder and the
// current profile are still shown.
bool CPageFiles::OnInitDialog() {
    plat::PropertyPage::OnInitDialog();
    ProgramFileLinks& links = Installed<ProgramFileLinks>::Get();
    const std::wstring profileFolder = links.ProfileFolder();
    if (const CSettings* settings = GetAppSettings()) {
        SetItemText(kTerrainId, settings->system.fileTerrain);
        SetItemText(kAirspaceId, settings->system.fileAirspace);
        SetItemText(kWaypointsId, settings->system.fileWaypoints);
        SetItemText(kFlightFolderId, settings->system.folderFlights);
    }
    std::wstring configFolder;
    if (CZelConfig* registry = Registry()) {
        configFolder = registry->GetString(kConfigSection, kConfigFolderKey, std::wstring());
    }
    // When the registry has no folder, the field shows the profile folder in use. OnOK writes
    // whatever the field holds, so that folder then becomes the stored one.
    SetItemText(kSettingsFolderId, configFolder.empty() ? profileFolder : configFolder);
    std::wstring current = profileFolder;
    // Adds the separator only where it is missing: both /data and /data/ lead to /data/ before the
    // file name. An empty folder gets none, so the file name stands alone.
    if (!current.empty() && current.back() != kSeparator) {
        current += kSeparator;
    }
    SetItemText(kCurrentProfileId, current + links.ProfileFile());
    return true;
}

// Any notification from a browse button ends here, but only a click opens the browser.
bool CPageFiles::OnCommand(int id, unsigned code) {
    for (const BrowseRow& row : kBrowseRows) {
        if (row.button == id) {
            if (code == plat::BN_CLICKED) {
                BrowseFor(id);
            }
            return true;
        }
    }
    return plat::PropertyPage::OnCommand(id, code);
}

// Opens the browser on the text now in the row's edit. The chosen path replaces only that text, so
// the setting keeps its old value until OnOK; a cancelled browser changes nothing.
void CPageFiles::BrowseFor(int buttonId) {
    for (const BrowseRow& row : kBrowseRows) {
        if (row.button != buttonId) {
            continue;
        }
        CDlgFileOpen browser(this, GetItemText(row.edit), LoadStr(row.filterId, row.filter),
                             row.extension, row.folderMode, false);
        if (browser.DoModal() == plat::IDOK) {
            SetItemText(row.edit, browser.GetPath());
        }
        return;
    }
}

void CPageFiles::OnOK() {
    // Reset first, so the flag speaks only of this OK and not of an earlier one.
    m_dataChanged = false;
    CSettings* settings = GetAppSettings();
    // Without settings nothing is stored, the registry is not written and no change bit is added.
    if (settings == nullptr) {
        return;
    }
    CSettings::SystemGroup& s = settings->system;
    // The waypoint file the pilot's unsaved edits belong to.
    const std::wstring previousWaypoints = s.fileWaypoints;
    // Holds a reference, so the loop assigns directly into the settings. That is why the previous
    // waypoint name is copied before the loop: afterwards the setting may already name the new
    // file.
    struct DataFile {
        int edit;
        std::wstring& setting;
    };
    for (const DataFile& file :
         {DataFile{kAirspaceId, s.fileAirspace}, DataFile{kTerrainId, s.fileTerrain},
          DataFile{kWaypointsId, s.fileWaypoints}}) {
        const std::wstring text = GetItemText(file.edit);
        // A text that differs only in letter case is not taken over: the setting keeps its old
        // spelling and the flag stays unset.
        if (!SameFile(text, file.setting)) {
            file.setting = text;
            m_dataChanged = true;
        }
    }
    // The flight folder is stored with a closing separator, so /flights becomes /flights/ and
    // /flights/ stays as it is. The empty test must come first, because back() may not be called
    // on an empty string.
    std::wstring flights = GetItemText(kFlightFolderId);
    if (flights.empty() || flights.back() != kSeparator) {
        flights += kSeparator;
    }
    s.folderFlights = flights;
    // The profile folder belongs to the registry, not to the profile: it is written now.
    if (CZelConfig* registry = Registry()) {
        (void)registry->WriteString(kConfigSection, kConfigFolderKey,
                                    GetItemText(kSettingsFolderId));
    }
    // Asked before the change bit is added, while the containers still hold the edits. The old
    // path is passed because those edits belong to the old file, even if the pilot has just chosen
    // another one.
    if (m_dataChanged) {
        OfferToSaveWaypoints(previousWaypoints);
    }
    // Added whether or not a data file changed; m_dataChanged is what tells the two cases apart.
    MarkSettingsChanged(SettingsChange::kDataFiles);
}

// Changed tasks alone are enough to ask, but saving goes through the waypoint container, so
// without one there is no question. A failed save is reported and OnOK still goes on.
void CPageFiles::OfferToSaveWaypoints(const std::wstring& path) {
    auto* waypoints = FindGlobal<CWpContainer>(L"WpContainer");
    const auto* routes = FindGlobal<CRteContainer>(L"RteContainer");
    const bool unsaved = (waypoints != nullptr && waypoints->IsModified()) ||
                         (routes != nullptr && routes->IsModified());
    if (!unsaved || waypoints == nullptr) {
        return;
    }
    const int answer = plat::ShowMessageBox(LoadStr(kSaveQuestionId, L"Save waypoints and tasks?"),
                                            std::wstring(), plat::MB_YESNO | plat::MB_ICONQUESTION);
    if (answer != plat::IDYES) {
        return;
    }
    int error = 0;
    if (!waypoints->Save(path, error)) {
        plat::ShowMessageBox(CWpContainer::FileErrorText(error, path), std::wstring(),
                             plat::MB_OK | plat::MB_ICONSTOP);
    }
}
