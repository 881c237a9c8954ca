#pragma once

#include "ui/base/ZelPropSheet.h"
#include "ui/settings/SettingsSheetAccess.h"

#include <array>
#include <memory>
#include <string>

namespace plat {
class PropertyPage;
}

// The settings sheet: up to twenty pages, each editing one area of the live settings
// "Settings" directly. The frame snapshots the settings into "DlgSettings" before it opens the
// sheet and copies them back on Cancel; on OK every page that was shown stores its values and
// adds its change bit, and the frame applies the gathered mask once (ApplyUnits first,
// ApplyMapPageCopy after).
//
// Which pages are present: the map-profile pages (kPageMap to kPageSymbols) only while the
// current page of the map window shows a map (System/Page 0 or 1); the LX 1600 pages only when
// the instrument "Hardware" exists with the LX 1600 device selected; and only the pages that
// this build of the program has (SettingsPages.h makes them: a page not built yet is left
// out). The tabs keep table order.
//
// The start page counts in the full table (kPageMap ... kPageLx1600Audio), whatever page the
// map window shows; negative opens the first page present. A page of the table that is not
// present opens the nearest present page before it in the table (the first present page when
// there is none before it). The frame's command counts its parameter from the Warnings page
// on a page without a map: add kMapPageCount to it there (FullTableIndex).
//
// The pages of a settings sheet that are present, by table index, and the tab each has (-1
// for none). A base of the sheet: the pages are made before the sheet's window and go after it.
struct SettingsSheetPages {
    static constexpr int kCount = 20;
    SettingsSheetPages();
    SettingsSheetPages(SettingsSheetPages&&) noexcept;
    SettingsSheetPages& operator=(SettingsSheetPages&&) noexcept;
    // In reverse table order.
    ~SettingsSheetPages();

    std::array<std::unique_ptr<plat::PropertyPage>, kCount> pages;
    std::array<int, kCount> tabOf{};
    int mapPage = -1;
    int startTab = 0;
};

// While the sheet exists, the map-profile pages edit the profile of the current map page
// (SetEditedMapProfile); it is cleared again when the sheet goes. User-interface thread only.
// The access comes first among the bases: the pages are made (and keep it) before the sheet's
// window.
class CDlgSettings : public SettingsSheetAccess, private SettingsSheetPages, public CZelPropSheet {
public:
    static constexpr int kPageCount = SettingsSheetPages::kCount;
    static constexpr int kPageMap = 0;
    static constexpr int kPageAirspace = 1;
    static constexpr int kPageWaypoints = 2;
    static constexpr int kPageFlight = 3;
    static constexpr int kPageTask = 4;
    static constexpr int kPageNavboxes = 5;
    static constexpr int kPageSymbols = 6;
    static constexpr int kPageWarnings = 7;
    static constexpr int kPagePolar = 8;
    static constexpr int kPageUnits = 9;
    static constexpr int kPageFonts = 10;
    static constexpr int kPageInput = 11;
    static constexpr int kPageCommands = 12;
    static constexpr int kPageMenu = 13;
    static constexpr int kPageFiles = 14;
    static constexpr int kPageLog = 15;
    static constexpr int kPageMisc = 16;
    static constexpr int kPageHardware = 17;
    static constexpr int kPageLx1600 = 18;
    static constexpr int kPageLx1600Audio = 19;
    // The pages that edit the profile of the current map page, the first pages of the table.
    static constexpr int kMapPageCount = 7;

    static constexpr wchar_t kHelpKey[] = L"settings";
    static constexpr int kTitleId = 45237;
    static constexpr int kMapWordId = 45085;

    CDlgSettings(std::wstring title, plat::Window* parent, int startPage);
    ~CDlgSettings() override;
    CDlgSettings(const CDlgSettings&) = delete;
    CDlgSettings& operator=(const CDlgSettings&) = delete;

    // The start page as the frame's settings command counts it (from the Warnings page on a
    // page without a map) in the full table; negative stays negative.
    static int FullTableIndex(int commandPage, bool mapShown);

    // After OK, before the change mask is applied: when the Units page stored its choice
    // (change bit 0x2000), the unit texts and the UTC offset become the settings' units; a
    // changed altitude unit empties the wind store. Nothing otherwise.
    void ApplyUnits();
    // After the change mask was applied: copies the map profile the Misc page asked for onto
    // the other one (its symbols replaced), once.
    void ApplyMapPageCopy();
    // Notes a copy of one map profile (0 or 1) onto the other and closes the sheet as with OK.
    void RequestMapPageCopy(int source, int target) override;
    int CopySource() const { return m_copySource; }
    int CopyTarget() const { return m_copyTarget; }

    // The unit texts and the UTC offset (hours; below -99 automatic) the Units page moves in
    // and out; empty until it does.
    std::wstring& UnitTextAt(UnitText which) override { return m_unitTexts[which]; }
    const std::wstring& UnitTextAt(UnitText which) const { return m_unitTexts[which]; }
    double& UtcOffsetHours() override { return m_utcOffsetHours; }

    // The page of a table index; null when it is not present.
    plat::PropertyPage* PageAt(int tableIndex) const;
    // The table index of a present page's tab position; -1 for a bad position.
    int TableIndexOfTab(int tab) const;
    // The tab position of a table index; -1 when that page is not present.
    int TabOfTableIndex(int tableIndex) const;
    // The map page (0 or 1) the sheet was made on; negative on a page without a map.
    int MapPage() const override { return mapPage; }
    // The tab the sheet opens on.
    int StartTab() const { return startTab; }

protected:
    bool OnInitDialog() override;

private:
    static SettingsSheetPages MakePages(CDlgSettings& sheet, int startPage);

    std::array<std::wstring, kUnitTextCount> m_unitTexts;
    double m_utcOffsetHours = -100.0;
    int m_copySource = -1;
    int m_copyTarget = -1;
};
