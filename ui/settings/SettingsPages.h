#pragma once

#include <memory>

class SettingsSheetAccess;
namespace plat {
class PropertyPage;
}

// Makes the pages of the settings sheet, one function per page of its table (the order of
// CDlgSettings::kPageMap ... kPageLx1600Audio). The sheet is given to every page maker as what
// its pages may reach of it (SettingsSheetAccess): the Units and Misc pages keep it.
//
// User-interface thread only.
struct SettingsPages {
    using Maker = std::unique_ptr<plat::PropertyPage> (*)(SettingsSheetAccess& sheet);
    static constexpr int kPageCount = 20;

    // The page of a table index; none for an index out of the table or a page not built.
    static std::unique_ptr<plat::PropertyPage> Make(int index, SettingsSheetAccess& sheet);

    static std::unique_ptr<plat::PropertyPage> Map(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Airspace(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Waypoints(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Flight(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Task(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Navboxes(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Symbols(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Warnings(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Polar(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Units(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Fonts(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Input(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Commands(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Menu(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Files(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Log(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Misc(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Hardware(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Lx1600(SettingsSheetAccess& sheet);
    static std::unique_ptr<plat::PropertyPage> Lx1600Audio(SettingsSheetAccess& sheet);
};
