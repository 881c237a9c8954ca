#pragma once

#include <memory>

class CDlgSettings;
namespace plat {
class PropertyPage;
}

// Makes the pages of the settings sheet, one function per page of its table (the order of
// CDlgSettings::kPageMap ... kPageLx1600Audio). A page this build does not have yet is made
// as none: its function is a fall-back that notes itself (core/base/Fallbacks.h), and the
// sheet leaves the page out. The sheet is given to every page maker; the Units and Misc pages
// keep it to reach its unit texts, UTC offset and map-page copy.
//
// User-interface thread only.
struct SettingsPages {
    using Maker = std::unique_ptr<plat::PropertyPage> (*)(CDlgSettings& sheet);
    static constexpr int kPageCount = 20;

    // The page of a table index; none for an index out of the table or a page not built.
    static std::unique_ptr<plat::PropertyPage> Make(int index, CDlgSettings& sheet);

    static std::unique_ptr<plat::PropertyPage> Map(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Airspace(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Waypoints(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Flight(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Task(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Navboxes(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Symbols(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Warnings(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Polar(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Units(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Fonts(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Input(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Commands(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Menu(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Files(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Log(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Misc(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Hardware(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Lx1600(CDlgSettings& sheet);
    static std::unique_ptr<plat::PropertyPage> Lx1600Audio(CDlgSettings& sheet);
};
