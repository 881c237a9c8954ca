/*
 * Builds a settings page from its index in the sheet. Make looks the index up in a table of small
 * factory functions, one per page class, and returns the new page to the caller, who owns it. The
 * functions share one signature so that they fit in one table; only Units and Misc pass the sheet
 * on to their page.
 */
#include "ui/settings/SettingsPages.h"

#include "ui/settings/PageAirspace.h"
#include "ui/settings/PageCommands.h"
#include "ui/settings/PageFiles.h"
#include "ui/settings/PageFlight.h"
#include "ui/settings/PageFonts.h"
#include "ui/settings/PageHardware.h"
#include "ui/settings/PageInput.h"
#include "ui/settings/PageLX1600.h"
#include "ui/settings/PageLX1600Audio.h"
#include "ui/settings/PageLog.h"
#include "ui/settings/PageMap.h"
#include "ui/settings/PageMenu.h"
#include "ui/settings/PageMisc.h"
#include "ui/settings/PageNavboxes.h"
#include "ui/settings/PagePolar.h"
#include "ui/settings/PageSymbols.h"
#include "ui/settings/PageTask.h"
#include "ui/settings/PageUnits.h"
#include "ui/settings/PageWarnings.h"
#include "ui/settings/PageWaypoints.h"

#include <array>

std::unique_ptr<plat::PropertyPage> SettingsPages::Make(int index, SettingsSheetAccess& sheet) {
    // The position in this table is the page's index: 0 gives Map, 7 Warnings, 19 Lx1600Audio.
    // Moving an entry changes which page an index opens. The array has kPageCount places: an entry
    // too many does not compile, but one too few would leave a null pointer at the end, so count
    // and table must change together.
    static constexpr std::array<Maker, kPageCount> kMakers = {
        &Map,      &Airspace, &Waypoints, &Flight,   &Task,   &Navboxes,    &Symbols,
        &Warnings, &Polar,    &Units,     &Fonts,    &Input,  &Commands,    &Menu,
        &Files,    &Log,      &Misc,      &Hardware, &Lx1600, &Lx1600Audio,
    };
    // An index outside the table gives a null pointer, which the caller has to expect.
    if (index < 0 || index >= kPageCount) {
        return nullptr;
    }
    return kMakers[static_cast<std::size_t>(index)](sheet);
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Map(SettingsSheetAccess&) {
    return std::make_unique<CPageMap>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Airspace(SettingsSheetAccess&) {
    return std::make_unique<CPageAirspace>();
}

// The page needs nothing from the sheet here: it finds the map profile itself through
// GetEditedMapProfile.
std::unique_ptr<plat::PropertyPage> SettingsPages::Waypoints(SettingsSheetAccess&) {
    return std::make_unique<CPageWaypoints>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Flight(SettingsSheetAccess&) {
    return std::make_unique<CPageFlight>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Task(SettingsSheetAccess&) {
    return std::make_unique<CPageTask>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Navboxes(SettingsSheetAccess&) {
    return std::make_unique<CPageNavboxes>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Symbols(SettingsSheetAccess&) {
    return std::make_unique<CPageSymbols>();
}

// This page gets its values from the application settings, so the sheet is not passed on.
std::unique_ptr<plat::PropertyPage> SettingsPages::Warnings(SettingsSheetAccess&) {
    return std::make_unique<CPageWarnings>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Polar(SettingsSheetAccess&) {
    return std::make_unique<CPagePolar>();
}

// The chosen units are kept in the sheet until they are applied, so the page needs access to it.
// It holds a reference, not a copy: the sheet must outlive the page.
std::unique_ptr<plat::PropertyPage> SettingsPages::Units(SettingsSheetAccess& sheet) {
    return std::make_unique<CPageUnits>(sheet);
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Fonts(SettingsSheetAccess&) {
    return std::make_unique<CPageFonts>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Input(SettingsSheetAccess&) {
    return std::make_unique<CPageInput>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Commands(SettingsSheetAccess&) {
    return std::make_unique<CPageCommands>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Menu(SettingsSheetAccess&) {
    return std::make_unique<CPageMenu>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Files(SettingsSheetAccess&) {
    return std::make_unique<CPageFiles>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Log(SettingsSheetAccess&) {
    return std::make_unique<CPageLog>();
}

// Besides Units, the only page that is given the sheet.
std::unique_ptr<plat::PropertyPage> SettingsPages::Misc(SettingsSheetAccess& sheet) {
    return std::make_unique<CPageMisc>(sheet);
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Hardware(SettingsSheetAccess&) {
    return std::make_unique<CPageHardware>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Lx1600(SettingsSheetAccess&) {
    return std::make_unique<CPageLX1600>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Lx1600Audio(SettingsSheetAccess&) {
    return std::make_unique<CPageLX1600Audio>();
}
