#include "ui/settings/SettingsPages.h"

#include "core/base/Fallbacks.h"
#include "ui/settings/PageAirspace.h"
#include "ui/settings/PageFlight.h"
#include "ui/settings/PageMap.h"
#include "ui/settings/PageNavboxes.h"
#include "ui/settings/PagePolar.h"
#include "ui/settings/PageSymbols.h"
#include "ui/settings/PageTask.h"
#include "ui/settings/PageWarnings.h"
#include "ui/settings/PageWaypoints.h"

#include <array>

std::unique_ptr<plat::PropertyPage> SettingsPages::Make(int index, CDlgSettings& sheet) {
    static constexpr std::array<Maker, kPageCount> kMakers = {
        &Map,      &Airspace, &Waypoints, &Flight,   &Task,   &Navboxes,    &Symbols,
        &Warnings, &Polar,    &Units,     &Fonts,    &Input,  &Commands,    &Menu,
        &Files,    &Log,      &Misc,      &Hardware, &Lx1600, &Lx1600Audio,
    };
    if (index < 0 || index >= kPageCount) {
        return nullptr;
    }
    return kMakers[static_cast<std::size_t>(index)](sheet);
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Map(CDlgSettings&) {
    return std::make_unique<CPageMap>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Airspace(CDlgSettings&) {
    return std::make_unique<CPageAirspace>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Waypoints(CDlgSettings&) {
    return std::make_unique<CPageWaypoints>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Flight(CDlgSettings&) {
    return std::make_unique<CPageFlight>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Task(CDlgSettings&) {
    return std::make_unique<CPageTask>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Navboxes(CDlgSettings&) {
    return std::make_unique<CPageNavboxes>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Symbols(CDlgSettings&) {
    return std::make_unique<CPageSymbols>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Warnings(CDlgSettings&) {
    return std::make_unique<CPageWarnings>();
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Polar(CDlgSettings&) {
    return std::make_unique<CPagePolar>();
}

// The pages below are not built yet: the sheet goes without them.

std::unique_ptr<plat::PropertyPage> SettingsPages::Units(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Fonts(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Input(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Commands(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Menu(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Files(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Log(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Misc(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Hardware(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Lx1600(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}

std::unique_ptr<plat::PropertyPage> SettingsPages::Lx1600Audio(CDlgSettings&) {
    ZEL_FALLBACK_REACHED();
    return nullptr;
}
