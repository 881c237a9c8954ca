/*
 * Builds the settings sheet from a fixed table of pages and carries out changes its pages have
 * left with it. The pages that fit the current state are made before the sheet's window base and
 * numbered as tabs; tabOf links table index and tab, with -1 for an absent page. Unit texts and a
 * requested profile copy wait in members until ApplyUnits and ApplyMapPageCopy bring them into the
 * application's settings.
 */
#include "ui/settings/DlgSettings.h"

#include "config/settings/EditedMapProfile.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "core/base/Globals.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/gui/services/ShellTitle.h"
#include "platform/gui/window/Messages.h"
#include "ui/settings/SettingsPages.h"

#include <algorithm>
#include <cwctype>

// MakePages passes its loop index straight to SettingsPages::Make, so both tables must have the
// same length.
static_assert(SettingsPages::kPageCount == CDlgSettings::kPageCount);

namespace {

constexpr int kLx1600Device = 0;

// Folds one character at a time, so texts of different length never match.
bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The first kMapPageCount entries need a map page, and two others need their device selected in
// the hardware object; without that object they are absent too.
bool IsPresentByCondition(int index, int mapPage) {
    if (index < CDlgSettings::kMapPageCount) {
        return mapPage >= 0;
    }
    if (index == CDlgSettings::kPageLx1600 || index == CDlgSettings::kPageLx1600Audio) {
        const auto* hardware = FindGlobal<CZelHardware>(L"Hardware");
        return hardware != nullptr && hardware->GetSelected() == kLx1600Device;
    }
    return true;
}

} // namespace

SettingsSheetPages::SettingsSheetPages() {
    // Zero would be a valid tab, so absence has to be set explicitly.
    tabOf.fill(-1);
}

SettingsSheetPages::SettingsSheetPages(SettingsSheetPages&&) noexcept = default;

SettingsSheetPages& SettingsSheetPages::operator=(SettingsSheetPages&&) noexcept = default;

SettingsSheetPages::~SettingsSheetPages() {
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        it->reset();
    }
}

// A command counts pages from the first one shown. With no map shown, command page 0 therefore
// means table entry kMapPageCount; a negative number passes through as no choice.
int CDlgSettings::FullTableIndex(int commandPage, bool mapShown) {
    if (commandPage < 0 || mapShown) {
        return commandPage;
    }
    return commandPage + kMapPageCount;
}

// Runs while the sheet's bases are still unbuilt, so a page may keep the reference to the sheet
// while being made but must not call through it yet.
SettingsSheetPages CDlgSettings::MakePages(CDlgSettings& sheet, int startPage) {
    SettingsSheetPages present;
    CMapProfile* profile = nullptr;
    int page = -1;
    if (CSettings* settings = GetAppSettings()) {
        settings->GetPageAndMapProfile(page, profile);
    }
    present.mapPage = page >= 0 && profile != nullptr ? page : -1;
    // The map-profile pages read the profile while they are made and shown.
    SetEditedMapProfile(present.mapPage >= 0 ? profile : nullptr);

    int tabs = 0;
    for (int index = 0; index < kPageCount; ++index) {
        present.tabOf[static_cast<std::size_t>(index)] = -1;
        if (!IsPresentByCondition(index, present.mapPage)) {
            continue;
        }
        std::unique_ptr<plat::PropertyPage> made =
            SettingsPages::Make(index, static_cast<SettingsSheetAccess&>(sheet));
        if (made == nullptr) {
            continue;
        }
        present.pages[static_cast<std::size_t>(index)] = std::move(made);
        // Counts the pages actually made, so tabs have no gaps: if the first two entries are
        // absent, the third gets tab 0.
        present.tabOf[static_cast<std::size_t>(index)] = tabs++;
    }

    // An absent page opens the nearest present one before it in the table.
    present.startTab = 0;
    // With tabOf -1, -1, 0, 1, -1, a start page of 4 steps back to entry 3 and opens tab 1; a
    // start page of 1 finds nothing before it and stays at tab 0.
    if (startPage >= 0) {
        for (int index = std::min(startPage, kPageCount - 1); index >= 0; --index) {
            if (present.tabOf[static_cast<std::size_t>(index)] >= 0) {
                present.startTab = present.tabOf[static_cast<std::size_t>(index)];
                break;
            }
        }
    }
    return present;
}

// SettingsSheetPages has to be built first, since startTab is passed on to CZelPropSheet. Pages
// are added in table order, which is what makes the numbers in tabOf right; `pages` keeps
// ownership.
CDlgSettings::CDlgSettings(std::wstring title, plat::Window* parent, int startPage)
    : SettingsSheetPages(MakePages(*this, startPage)),
      CZelPropSheet(false, std::move(title), parent, startTab, kHelpKey) {
    SetMenuBarId(kDefaultMenuBar);
    for (const auto& page : pages) {
        if (page != nullptr) {
            AddPage(page.get());
        }
    }
}

CDlgSettings::~CDlgSettings() {
    // The window goes first, while its pages and the edited profile are still there.
    Destroy();
    SetEditedMapProfile(nullptr);
    // The pages go after the sheet's base (SettingsSheetPages), which still lets them go.
}

plat::PropertyPage* CDlgSettings::PageAt(int tableIndex) const {
    if (tableIndex < 0 || tableIndex >= kPageCount) {
        return nullptr;
    }
    return pages[static_cast<std::size_t>(tableIndex)].get();
}

int CDlgSettings::TableIndexOfTab(int tab) const {
    // Without this test, -1 would match the first absent page.
    if (tab < 0) {
        return -1;
    }
    for (int index = 0; index < kPageCount; ++index) {
        if (tabOf[static_cast<std::size_t>(index)] == tab) {
            return index;
        }
    }
    return -1;
}

int CDlgSettings::TabOfTableIndex(int tableIndex) const {
    if (tableIndex < 0 || tableIndex >= kPageCount) {
        return -1;
    }
    return tabOf[static_cast<std::size_t>(tableIndex)];
}

bool CDlgSettings::OnInitDialog() {
    CZelPropSheet::OnInitDialog();
    const std::wstring title = GetWindowText();
    // mapPage counts from 0 and the title from 1, so page 0 reads "(Map 1)".
    if (mapPage < 0) {
        plat::SetShellTitle(this, StrPrintf(L"%s", title));
    } else {
        plat::SetShellTitle(
            this, StrPrintf(L"%s (%s %d)", title, LoadStr(kMapWordId, L"Map"), mapPage + 1));
    }
    return true;
}

// Does nothing unless the unit change flag is set. An offset below -99 hours stands for automatic;
// otherwise 6 hours become 0.25 days.
void CDlgSettings::ApplyUnits() {
    if ((GetSettingsChanges() & SettingsChange::kUnits) == 0) {
        return;
    }
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return;
    }
    UnitConfig& units = settings->units;
    // Compared before the new name overwrites the old one; afterwards the two would always be
    // equal.
    const bool altitudeChanged =
        !SameTextIgnoringCase(units.altitude.name, m_unitTexts[kUnitAltitude]);
    units.distance.name = m_unitTexts[kUnitDistance];
    units.altitude.name = m_unitTexts[kUnitAltitude];
    units.speed.name = m_unitTexts[kUnitSpeed];
    units.vario.name = m_unitTexts[kUnitVertSpeed];
    units.xcSpeed.name = m_unitTexts[kUnitXcSpeed];
    units.pressure.name = m_unitTexts[kUnitPressure];
    units.wingLoad.name = m_unitTexts[kUnitLoad];
    units.latLonMask = m_unitTexts[kUnitLatLonMask];
    // The sheet holds hours, the settings days.
    settings->utcOffsetSetting =
        m_utcOffsetHours < -99.0 ? CSettings::kUtcOffsetAutomatic : m_utcOffsetHours / 24.0;
    // Both updates come after the new texts and offset are stored, so that they work from those.
    settings->UpdateUnits();
    settings->UpdateUtcOffset();
    if (altitudeChanged) {
        // The layers are kept by altitude steps of the old unit.
        if (auto* wind = FindGlobal<CWindContainer>(L"WindContainer")) {
            wind->Reset();
        }
    }
}

// Notes the pair, then posts an OK command, which is handled later from the message queue and not
// inside this call.
void CDlgSettings::RequestMapPageCopy(int source, int target) {
    m_copySource = source;
    m_copyTarget = target;
    Post(plat::WM_COMMAND, plat::MakeWParam(plat::IDOK, 0), 0);
}

void CDlgSettings::ApplyMapPageCopy() {
    const int source = m_copySource;
    const int target = m_copyTarget;
    // Cleared before any check, so a request is used up even when refused, and a second call finds
    // -1 and returns.
    m_copySource = -1;
    m_copyTarget = -1;
    // A profile copied onto itself would only lose its symbols: only the other profile is a
    // target.
    if (source < 0 || source > 1 || target < 0 || target > 1 || source == target) {
        return;
    }
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return;
    }
    CMapProfile& to = settings->GetProfile(target);
    settings->ClearMapSymbols(to);
    CSettings::CopyMapProfile(to, settings->GetProfile(source));
}
