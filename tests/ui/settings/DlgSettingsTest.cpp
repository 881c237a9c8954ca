#include "ui/settings/DlgSettings.h"

#include "config/settings/SettingsApplyLinks.h"
#include "config/symbols/MapSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/SymDef.h"
#include "core/base/Fallbacks.h"
#include "live/computer/WindContainer.h"
#include "live/devices/ZelHardware.h"
#include "platform/gui/services/ShellTitle.h"
#include "ui/settings/PageWarnings.h"
#include "ui/settings/SettingsSheetFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The settings sheet offscreen on the live settings: which pages it holds, where it opens,
// what OK gathers and what the frame's Cancel puts back.

namespace {

using S = CDlgSettings;

// The settings applied after the sheet, as the program would see them: one call per applied
// mask.
struct RecordingApplyLinks : SettingsApplyLinks {
    bool ApplicationExists() override { return true; }
    bool MapWindowExists() override { return true; }
    bool ReaderThreadExists() override { return false; }
    bool DrawThreadExists() override { return false; }
    void RelayoutSymbols(std::uint32_t mask) override { applied.push_back(mask); }
    void UpdateCommandBar() override {}
    void LayoutNavBoxes(int /*profileIndex*/) override {}
    std::vector<std::uint32_t> applied;
};

class DlgSettingsTest : public test::SettingsSheetFixture {
protected:
    // The tab titles of a sheet, in order.
    static std::vector<std::wstring> Titles(const S& sheet) {
        std::vector<std::wstring> titles;
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            titles.push_back(sheet.GetPage(i)->Title());
        }
        return titles;
    }
    // The frame's steps after OK.
    static void ApplyAsTheFrame(S& sheet) {
        sheet.ApplyUnits();
        ApplyPendingSettings();
        sheet.ApplyMapPageCopy();
    }

    RecordingApplyLinks links;
    ScopedInstall<SettingsApplyLinks> useLinks{links};
};

// The tab of every page, in table order.
const std::vector<std::wstring> kAllTitles = {
    L"Map",      L"Airspace", L"Wpts",  L"Flight",   L"Task",   L"Navboxes", L"Symbols",
    L"Warnings", L"Polar",    L"Units", L"Fonts",    L"Input",  L"Commands", L"Menu",
    L"Files",    L"Log",      L"Misc",  L"Hardware", L"LX1600", L"LX1600(2)"};
// The tabs of a sheet: the map-profile pages with a map, the LX 1600 pages with that device.
std::vector<std::wstring> TitlesFor(bool map, bool lx1600) {
    std::vector<std::wstring> titles;
    for (int index = 0; index < S::kPageCount; ++index) {
        const bool present =
            (map || index >= S::kMapPageCount) && (lx1600 || index < S::kPageLx1600);
        if (present) {
            titles.push_back(kAllTitles[static_cast<std::size_t>(index)]);
        }
    }
    return titles;
}

// The map-profile pages only over a map, every other page always (the LX 1600 pages aside);
// no page is left to a fall-back.
TEST_F(DlgSettingsTest, ThePagesFollowTheMapPage) {
    for (const int mapPage : {0, 1, -1, -2}) {
        SetMapPage(mapPage);
        ForgetReachedFallbacks();
        const S sheet(L"Settings", &parent, 0);
        EXPECT_EQ(Titles(sheet), TitlesFor(mapPage >= 0, false)) << mapPage;
        EXPECT_EQ(sheet.GetPageCount(), mapPage >= 0 ? 18 : 11);
        EXPECT_EQ(sheet.MapPage(), mapPage >= 0 ? mapPage : -1);
        EXPECT_TRUE(ReachedFallbacks().empty());
        for (int index = 0; index < S::kPageCount; ++index) {
            const int tab = sheet.TabOfTableIndex(index);
            if (tab >= 0) {
                EXPECT_EQ(sheet.TableIndexOfTab(tab), index);
                EXPECT_EQ(sheet.GetPage(tab), sheet.PageAt(index));
            } else {
                EXPECT_EQ(sheet.PageAt(index), nullptr);
            }
        }
        CMapProfile* edited = nullptr;
        EXPECT_EQ(GetEditedMapProfile(edited), mapPage >= 0);
        EXPECT_EQ(edited, mapPage >= 0 ? &settings.GetProfile(mapPage) : nullptr);
    }
    CMapProfile* edited = nullptr;
    EXPECT_FALSE(GetEditedMapProfile(edited)); // the last sheet has gone
}

// The LX 1600 pages are there only while the instrument is the LX 1600; automatic, with no
// device found, they are left out.
TEST_F(DlgSettingsTest, TheLx1600PagesNeedTheLx1600) {
    for (const int hwIndex : {0, CZelHardware::kAutomatic, 3}) {
        settings.hardware.hwIndex = hwIndex;
        CZelHardware hardware;
        const ScopedGlobal hardwareGlobal{hardware};
        ForgetReachedFallbacks();
        const S sheet(L"Settings", &parent, 0);
        EXPECT_TRUE(ReachedFallbacks().empty());
        EXPECT_EQ(Titles(sheet), TitlesFor(true, hwIndex == 0)) << hwIndex;
    }
}

// The frame counts its page from the Warnings page where no map is shown; a page that is not
// present (the LX 1600 pages without that device) opens the nearest page before it. Only the
// page opened is made.
TEST_F(DlgSettingsTest, TheStartPageMapsOntoThePagesPresent) {
    struct Case {
        int mapPage;
        int commandPage; // as the frame's settings command gives it
        int opened;      // table index
    };
    for (const Case c :
         {Case{-1, 2, S::kPageUnits}, // Units from the statistics page
          Case{-1, 0, S::kPageWarnings}, Case{-2, 1, S::kPagePolar}, Case{-1, -1, S::kPageWarnings},
          Case{0, 9, S::kPageUnits}, Case{0, 3, S::kPageFlight}, Case{1, 7, S::kPageWarnings},
          Case{0, -1, S::kPageMap}, Case{0, 19, S::kPageHardware}, Case{1, 400, S::kPageHardware},
          Case{0, 12, S::kPageCommands}}) {
        SetMapPage(c.mapPage);
        S sheet(L"Settings", &parent, S::FullTableIndex(c.commandPage, c.mapPage >= 0));
        const int opened = c.opened;
        const int result = Run(sheet, [&] {
            ASSERT_NE(sheet.GetActivePage(), nullptr);
            EXPECT_EQ(sheet.GetActivePage()->Title(), kAllTitles[static_cast<std::size_t>(opened)])
                << c.mapPage << " " << c.commandPage;
            EXPECT_EQ(sheet.TableIndexOfTab(sheet.GetActiveIndex()), opened);
            for (int tab = 0; tab < sheet.GetPageCount(); ++tab) {
                EXPECT_EQ(sheet.GetPage(tab)->IsCreated(), tab == sheet.GetActiveIndex());
            }
            PressCancel(sheet);
        });
        EXPECT_EQ(result, plat::IDCANCEL);
    }
}

TEST_F(DlgSettingsTest, TheTitleNamesTheMapPage) {
    struct Case {
        int mapPage;
        const wchar_t* title;
    };
    plat::SetShellTitle(&parent, L"mZelmar");
    for (const Case c : {Case{0, L"Settings (Map 1)"}, Case{1, L"Settings (Map 2)"},
                         Case{-1, L"Settings"}, Case{-2, L"Settings"}}) {
        SetMapPage(c.mapPage);
        S sheet(L"Settings", &parent, S::kPageWarnings);
        Run(sheet, [&] {
            EXPECT_EQ(plat::GetShellTitle(), c.title);
            PressCancel(sheet);
        });
        EXPECT_EQ(plat::GetShellTitle(), L"mZelmar");
    }
}

// OK gathers the bits of the pages shown, whatever was changed, and nothing is applied until
// the frame applies the mask once; pages never shown add nothing.
TEST_F(DlgSettingsTest, OkGathersOneMaskOfThePagesShownAndAppliesNothingItself) {
    TakeSnapshot();
    S sheet(L"Settings", &parent, S::kPageWarnings);
    const int result = Run(sheet, [&] {
        ASSERT_TRUE(sheet.SetActivePage(sheet.TabOfTableIndex(S::kPagePolar)));
        ASSERT_TRUE(sheet.SetActivePage(sheet.TabOfTableIndex(S::kPageMap)));
        ASSERT_TRUE(sheet.SetActivePage(sheet.TabOfTableIndex(S::kPageWarnings)));
        SetText(*sheet.GetActivePage(), CPageWarnings::kAsAltitudeId, L"250");
        PressOk(sheet);
    });
    ASSERT_EQ(result, plat::IDOK);
    EXPECT_TRUE(links.applied.empty());
    const std::uint32_t expected =
        SettingsChange::kWarnings | SettingsChange::kPolar | SettingsChange::kMap;
    EXPECT_EQ(GetSettingsChanges(), expected);
    EXPECT_DOUBLE_EQ(settings.warnings.asWarnMeAlt, 250.0);

    ApplyAsTheFrame(sheet);
    EXPECT_EQ(links.applied, std::vector<std::uint32_t>{expected});
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

// The sheet's unit texts are empty until the Units page fills them: without its bit the units
// stay; with it they become the settings' units, and a new altitude unit empties the winds.
TEST_F(DlgSettingsTest, UnitsChangeOnlyAfterTheUnitsPageStoredThem) {
    CWindContainer wind{L"WindContainer"};
    const ScopedGlobal windGlobal{wind};
    const auto layerKnown = [&] { return wind.GetLayer(3).time > 0.0; };
    wind.SetLayer(3, WindLayer{45000.0, 300.0, 0.5, 4.0, 1.0, 2.0});
    ASSERT_TRUE(layerKnown());

    S sheet(L"Settings", &parent, S::kPageWarnings);
    Run(sheet, [&] { PressOk(sheet); });
    EXPECT_TRUE(sheet.UnitTextAt(S::kUnitAltitude).empty());
    ApplyAsTheFrame(sheet);
    EXPECT_EQ(settings.units.altitude.name, L"m");
    EXPECT_EQ(settings.units.distance.name, L"km");
    EXPECT_TRUE(layerKnown());

    const UnitConfig us = UnitConfig::UsCustomary();
    const wchar_t* texts[] = {us.distance.name.c_str(), us.altitude.name.c_str(),
                              us.speed.name.c_str(),    us.vario.name.c_str(),
                              us.xcSpeed.name.c_str(),  us.pressure.name.c_str(),
                              us.wingLoad.name.c_str(), L"DDMM.mmm"};
    for (int i = 0; i < S::kUnitTextCount; ++i) {
        sheet.UnitTextAt(static_cast<S::UnitText>(i)) = texts[i];
    }
    sheet.UtcOffsetHours() = 2.0;
    MarkSettingsChanged(SettingsChange::kUnits);
    sheet.ApplyUnits();
    EXPECT_EQ(settings.units.altitude.name, us.altitude.name);
    EXPECT_EQ(settings.units.distance.name, us.distance.name);
    EXPECT_EQ(settings.units.latLonMask, L"DDMM.mmm");
    EXPECT_DOUBLE_EQ(Units()->altitude.factor, us.altitude.factor);
    EXPECT_DOUBLE_EQ(settings.utcOffsetSetting, 2.0 / 24.0);
    EXPECT_FALSE(layerKnown());
}

// A copy of one map page onto the other closes the sheet as OK and happens once, after the
// mask; a copy of a page onto itself is refused (it would only lose its symbols).
TEST_F(DlgSettingsTest, AMapPageCopyClosesTheSheetAndReplacesTheOtherProfile) {
    CMapProfile& first = settings.GetProfile(0);
    CMapProfile& second = settings.GetProfile(1);
    first.showAirspace = false;
    second.showAirspace = true;
    const int symbols = first.GetSymbolCount();
    ASSERT_GT(symbols, 0);
    second.ClearSymbols();

    for (const int target : {0, 1}) {
        S sheet(L"Settings", &parent, S::kPageWarnings);
        const int result = Run(sheet, [&] {
            sheet.RequestMapPageCopy(0, target);
            QTest::qWait(0);
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(sheet.CopySource(), 0);
        EXPECT_EQ(sheet.CopyTarget(), target);
        ApplyAsTheFrame(sheet);
        EXPECT_EQ(sheet.CopySource(), -1);
        EXPECT_EQ(first.GetSymbolCount(), symbols) << target;
    }
    EXPECT_FALSE(second.showAirspace);
    EXPECT_EQ(second.GetSymbolCount(), symbols);
    EXPECT_EQ(second.symOrder.size(), first.symOrder.size());
}

// What the pages change in the live settings while the sheet is open, Cancel (the frame
// copying the snapshot back) puts back: map symbols with their flags, sizes and shapes,
// airspace type entries, the altitude colours and fills, the colour schemes, user polars,
// fonts and the serial port text.
TEST_F(DlgSettingsTest, CancelPutsBackWhatThePagesChangedEarly) {
    CMapProfile& profile = Profile();
    settings.userPolars.polars = {1, 2, 3};
    settings.colorSchemes.Add(CSettings::BuiltInScheme(0));
    // A shape for the first polygon symbol, as the program's shapes give it.
    constexpr SymPoint kArrow[] = {{0, 70}, {30, -70}, {0, -20}, {-30, -70}, {0, 70}};
    static const CSymDef arrow(L"Arrow", 0, false, 0.5, kArrow);
    CPolySym* shape = nullptr;
    for (int i = 0; i < profile.GetSymbolCount() && shape == nullptr; ++i) {
        shape = dynamic_cast<CPolySym*>(profile.GetSymbol(i));
    }
    ASSERT_NE(shape, nullptr);
    shape->SetSymDef(&arrow);
    settings.serialReader.comParams = L"COM1: 9600";
    // Before: copies of everything the test changes.
    std::vector<std::unique_ptr<CMapSym>> symbols;
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        symbols.push_back(profile.GetSymbol(i)->Clone());
    }
    const std::vector<std::uint16_t> order = profile.symOrder;
    const ZoomFillStyleSetting airspace = profile.airspaceSettings[3];
    CColorScheme altClr;
    altClr.CopyFrom(profile.altClr);
    const auto fills = profile.altitudeFills;
    const int schemes = settings.colorSchemes.GetSize();
    ASSERT_GT(schemes, 0);
    CColorScheme firstScheme;
    firstScheme.CopyFrom(*settings.colorSchemes.GetAt(0));
    const CFontDesc mapFont = profile.fonts[CMapProfile::kFontMap];
    const CFontDesc statFont = settings.fonts.statSmall;
    const std::vector<std::uint8_t> polars = settings.userPolars.polars;
    const std::int32_t polarLen = settings.userPolars.polarLen;
    const std::wstring port = settings.serialReader.comParams;

    TakeSnapshot();
    S sheet(L"Settings", &parent, S::kPageWarnings);
    const int result = Run(sheet, [&] {
        // The snapshot holds copies: the live symbols are changed in place.
        shape = nullptr;
        for (int i = 0; i < profile.GetSymbolCount() && shape == nullptr; ++i) {
            shape = dynamic_cast<CPolySym*>(profile.GetSymbol(i));
        }
        ASSERT_NE(shape, nullptr);
        ASSERT_EQ(shape->GetSymDef(), &arrow);
        shape->SetFactor(3.5);
        shape->SetSymDef(nullptr);
        CMapSym* first = profile.GetSymbol(0);
        first->SetVisible(!first->IsVisible());
        first->SetTransparent(!first->IsTransparent());
        first->SetRect(ScreenRect{1, 2, 90, 80});
        profile.symOrder.pop_back();

        profile.airspaceSettings[3].fill.SetColor(0x00123456);
        profile.airspaceSettings[3].fillStyle = (airspace.fillStyle + 1) % 3;
        profile.airspaceSettings[3].zoom = airspace.zoom + 1000.0;
        profile.altClr.SetColor(5, 0x0000FF00);
        profile.UpdateAltitudeFills();
        settings.colorSchemes.GetAt(0)->SetColor(2, 0x00FF00FF);
        settings.colorSchemes.Add(firstScheme);
        profile.fonts[CMapProfile::kFontMap].SetColor(0x000000FF);
        settings.fonts.statSmall.SetColor(0x0000FF00);
        settings.userPolars.polars.assign(40, 7);
        settings.userPolars.polarLen = 40;
        settings.serialReader.comParams = L"COM9: 4800";
        PressCancel(sheet);
    });
    ASSERT_EQ(result, plat::IDCANCEL);
    RestoreSnapshot();

    ASSERT_EQ(profile.GetSymbolCount(), static_cast<int>(symbols.size()));
    for (int i = 0; i < profile.GetSymbolCount(); ++i) {
        EXPECT_TRUE(profile.GetSymbol(i)->IsEqual(symbols[static_cast<std::size_t>(i)].get())) << i;
        EXPECT_EQ(profile.GetSymbol(i)->IsVisible(),
                  symbols[static_cast<std::size_t>(i)]->IsVisible());
        EXPECT_EQ(profile.GetSymbol(i)->GetRect(), symbols[static_cast<std::size_t>(i)]->GetRect());
        if (const auto* shape = dynamic_cast<const CPolySym*>(profile.GetSymbol(i))) {
            const auto* before =
                dynamic_cast<const CPolySym*>(symbols[static_cast<std::size_t>(i)].get());
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(shape->GetSymDef(), before->GetSymDef()) << i;
            EXPECT_DOUBLE_EQ(shape->GetFactor(), before->GetFactor()) << i;
        }
    }
    EXPECT_EQ(profile.symOrder, order);
    EXPECT_EQ(profile.airspaceSettings[3].fill, airspace.fill);
    EXPECT_EQ(profile.airspaceSettings[3].fillStyle, airspace.fillStyle);
    EXPECT_EQ(profile.airspaceSettings[3].zoom, airspace.zoom);
    EXPECT_TRUE(profile.altClr.Equals(altClr));
    for (std::size_t k = 0; k < fills.size(); ++k) {
        EXPECT_EQ(profile.altitudeFills[k], fills[k]) << k;
    }
    ASSERT_EQ(settings.colorSchemes.GetSize(), schemes);
    EXPECT_TRUE(settings.colorSchemes.GetAt(0)->Equals(firstScheme));
    EXPECT_EQ(profile.fonts[CMapProfile::kFontMap], mapFont);
    EXPECT_EQ(settings.fonts.statSmall, statFont);
    EXPECT_EQ(settings.userPolars.polars, polars);
    EXPECT_EQ(settings.userPolars.polarLen, polarLen);
    EXPECT_EQ(settings.serialReader.comParams, port);
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

} // namespace
