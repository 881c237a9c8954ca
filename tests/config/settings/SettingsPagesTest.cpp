// The map pages under "MapCS", the map scale's steps, the menu list and the copies of map
// profiles and of whole settings.
#include "config/settings/Settings.h"
#include "config/settings/SettingsTestServices.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/MapSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "core/geo/Units.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Tests how the settings choose a map page, step the zoom, keep the menu list, look up symbols and
// copy themselves. A test changes a CSettings object and then reads its fields, the calls recorded
// in m_services.mapCalls, or the values it writes to an in-memory store. The page number is the
// link between the parts: 0 and 1 are indexes into profiles, while -2 and -1 are pages without a
// map profile. The fixture's members install the services, symbols and global map object before
// the test body builds its settings.
class SettingsPages : public ::testing::Test {
protected:
    // The units are shared state, so they are set before each test; the zoom table below expects
    // metric steps.
    void SetUp() override { SetUnits(UnitConfig::Metric()); }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    // Each scoped helper refers to the member declared just before it. Members are destroyed in
    // reverse order, so the helper lets go before its object dies; keep these pairs in this order.
    test::ScopedSettingsServices m_useServices{m_services};
    DefaultMapProfileSymbols m_symbols;
    ScopedInstall<MapProfileSymbols> m_useSymbols{m_symbols};
    CZelCS m_mapCS{L"MapCS"};
    ScopedGlobal m_mapCSGlobal{m_mapCS};
};

TEST_F(SettingsPages, PagesWrapRoundAndNameTheirProfile) {
    // The pages run from -2 to 1. Anything past an end lands on the opposite end, however far it
    // overshoots: select 5 gives -2 and select -7 gives 1. This is not modulo arithmetic, since 1
    // plus 2^30 modulo the four pages would stay on 1, but -2 is expected.
    const struct {
        int start;
        bool select; // SelectMapProfile(arg), else StepPage(arg)
        int arg;
        int page;
        int profile; // -1: none
    } cases[] = {
        {1, false, +1, -2, -1}, {-2, false, -1, 1, 1},       {0, false, +1, 1, 1},
        {-1, false, +1, 0, 0},  {-2, false, +1, -1, -1},     {0, true, 5, -2, -1},
        {0, true, -7, 1, 1},    {1, true, 0, 0, 0},          {0, true, 2, -2, -1},
        {0, true, -3, 1, 1},    {1, false, 1 << 30, -2, -1}, {-2, false, -(1 << 30), 1, 1},
    };
    CSettings settings(L"Settings");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << (c.select ? " select " : " step ") << c.arg);
        settings.SelectMapProfile(c.start);
        if (c.select) {
            settings.SelectMapProfile(c.arg);
        } else {
            settings.StepPage(c.arg);
        }
        EXPECT_EQ(settings.GetMapProfileIndex(), c.page);
        // A non-null dummy that is not dereferenced. It shows that GetMapProfile writes nullptr on
        // a page without a map rather than leaving the argument alone.
        CMapProfile* profile = reinterpret_cast<CMapProfile*>(1);
        EXPECT_EQ(settings.GetMapProfile(profile), c.profile >= 0);
        EXPECT_EQ(profile, c.profile >= 0 ? &settings.profiles[c.profile] : nullptr);
        // 99 lies outside the page range, so the check below proves that the page is written even
        // when the method returns false.
        int page = 99;
        CMapProfile* both = nullptr;
        EXPECT_EQ(settings.GetPageAndMapProfile(page, both), c.profile >= 0);
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(both, profile);
        // A page without a map falls back to the first profile.
        CMapProfile* orFirst = nullptr;
        EXPECT_TRUE(settings.GetMapProfileOrFirst(orFirst));
        EXPECT_EQ(orFirst, &settings.profiles[c.profile >= 0 ? c.profile : 0]);
    }
    // Without the map window (at start-up) only the page is set.
    EXPECT_TRUE(m_services.mapCalls.empty());
}

TEST_F(SettingsPages, SelectingAPageTellsTheMap) {
    CSettings settings(L"Settings");
    ScopedGlobal live(settings);
    // The plane is reported at the middle of this rectangle: (100 + 120) / 2 = 110 and (200 + 220)
    // / 2 = 210, hence "plane 110,210".
    settings.profiles[1].FindSymbol(CMapSym::kIdAirplane)->SetRect(ScreenRect{100, 200, 120, 220});
    // The recorder writes the mask as a decimal number, so the expected text is built from the
    // hexadecimal value.
    const std::wstring apply = L"apply " + std::to_wstring(0xFFFF557Bu);
    const struct {
        bool drawThread;
        int page;
        // Compared as a whole, so the order counts and an extra call fails the test: the pan comes
        // before the mask, and the redraw comes last.
        std::vector<std::wstring> calls;
    } cases[] = {
        {true, 1, {L"pan", apply, L"plane 110,210", L"redraw"}},
        {true, -1, {apply}}, // no profile: the mask only
        {false, 0, {apply}}, // no draw thread: nothing to redraw with
    };
    m_services.mapWindow = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        m_services.drawThread = c.drawThread;
        // The log grows across calls, so it is emptied to leave just this page's calls.
        m_services.mapCalls.clear();
        settings.SelectMapProfile(c.page);
        EXPECT_EQ(m_services.mapCalls, c.calls);
    }
}

TEST_F(SettingsPages, ZoomStepsThroughThePlainSteps) {
    // A step starts from the step nearest to the current distance: 36000 counts as 35000, so +1
    // gives 50000. At either end the distance stays exactly as it was and is not rounded to a
    // step, as 999000 shows.
    const struct {
        int page;
        double from; // metres
        int direction;
        double to;
        bool applied;
    } cases[] = {
        {0, 35000, +1, 50000, true},    {0, 35000, -1, 20000, true},
        {0, 36000, +1, 50000, true}, // the nearest step is the start
        {0, 200000, +1, 500000, true},  {0, 2000, -1, 1000, true},
        {0, 999000, +1, 999000, false}, // the largest
        {0, 100, -1, 100, false},       // the smallest; "Target" is no step
        {0, 50000, 0, 35000, true},     // 0 goes smaller
        {-1, 35000, +1, 35000, false},  // no map profile
    };
    CSettings settings(L"Settings");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.direction);
        settings.SelectMapProfile(c.page);
        CMapProfile& profile = settings.profiles[0];
        profile.screenDist = c.from;
        // A marker that differs from the 0 an applied step writes, so a refused step can be seen
        // to leave the field alone.
        profile.zoomKind = 3;
        // Emptied after the page is selected, so the check below sees the calls of StepZoom alone.
        m_services.mapCalls.clear();
        settings.StepZoom(c.direction);
        EXPECT_DOUBLE_EQ(profile.screenDist, c.to);
        EXPECT_EQ(profile.zoomKind, c.applied ? 0 : 3);
        EXPECT_EQ(m_services.mapCalls,
                  c.applied ? std::vector<std::wstring>{L"apply 1"} : std::vector<std::wstring>{});
    }
}

TEST_F(SettingsPages, MenuCommandsAndNavItems) {
    CSettings settings(L"Settings");
    // The command is already in the middle of the list, so adding it must neither repeat it nor
    // move it. In the second half it is absent and goes to the end.
    settings.system.menu = {1, 29031, 3};
    settings.AddMenuCommand(29031);
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{1, 29031, 3}));
    settings.system.menu = {1, 3};
    settings.AddMenuCommand(29031);
    EXPECT_EQ(settings.system.menu, (std::vector<std::int32_t>{1, 3, 29031}));

    // A missing profile gives nullptr, the same answer as an id that the profile lacks.
    EXPECT_EQ(CSettings::FindNavItem(CMapSym::kIdAirplane, nullptr), nullptr);
    EXPECT_EQ(CSettings::FindNavItem(37, &settings.profiles[0])->GetName(), L"To");
    EXPECT_EQ(CSettings::FindNavItem(CMapSym::kIdAirplane, &settings.profiles[1]),
              settings.profiles[1].GetSymbol(0));
    EXPECT_EQ(CSettings::FindNavItem(99, &settings.profiles[0]), nullptr);
}

// The whole of a profile as its store holds it: two profiles are the same when they store the
// same values.
std::vector<std::pair<std::wstring, std::wstring>> Stored(const CSettings& settings, int index) {
    test::MemConfig store;
    // The suffix is "1" whichever index is given. Both profiles then use the same group names and
    // their lists can be compared directly.
    EXPECT_TRUE(settings.WriteMapProfile(store, settings.profiles[index], L"1"));
    std::vector<std::pair<std::wstring, std::wstring>> values;
    for (const wchar_t* group : {L"Map1", L"Fonts1", L"MapPaint1", L"Flight1", L"Task1", L"Points1",
                                 L"Airspace1", L"Symbols1"}) {
        for (const std::wstring& key : store.Keys(group)) {
            const test::MemConfig::Value* v = store.Find(group, key);
            // Text, number and bytes are joined into one string, so a difference in any of them
            // shows. Text "A" with number 5 and no bytes becomes "A|5|".
            values.emplace_back(std::wstring(group) + L"/" + key,
                                v->text + L"|" + std::to_wstring(v->dword) + L"|" +
                                    std::wstring(v->bytes.begin(), v->bytes.end()));
        }
    }
    return values;
}

TEST_F(SettingsPages, MapProfileCopiesEveryValueAndTheSymbols) {
    CSettings settings(L"Settings");
    CMapProfile& source = settings.profiles[1];
    // These values set the source apart from the other profile, so that equality after the copy
    // comes from copying and not from shared defaults.
    source.screenDist = 12345;
    source.symWind = L"Big";
    source.altClr.CopyFrom(CSettings::BuiltInScheme(2));
    source.FindSymbol(37)->SetRect(ScreenRect{1, 2, 41, 22});
    // A symbol whose class cannot make copies, between the map symbols, with its place in the
    // drawing order: it is left out, and the order follows the symbols that were copied.
    class Plain : public CMapSym {
    public:
        Plain() : CMapSym(L"Plain", 99) {}
        // A null instance marks the class as one that cannot be copied.
        std::unique_ptr<CMapSym> CreateInstance() const override { return nullptr; }
    };
    CSettings bare(L"Bare");
    bare.ClearMapSymbols(bare.profiles[0]);
    CMapProfile& odd = bare.profiles[0];
    // AddSymbol takes ownership, so the list gets clones while the source profile keeps its own
    // symbols.
    odd.AddSymbol(source.GetSymbol(0)->Clone());
    odd.AddSymbol(std::make_unique<Plain>());
    odd.AddSymbol(source.GetSymbol(1)->Clone());
    // The entries are positions in the symbol list. Leaving out position 1 moves position 2 down
    // to 1, so {2, 1, 0} becomes {1, 0} in the copy and the map symbol count falls from 3 to 2.
    odd.symOrder = {2, 1, 0};
    odd.mapSymbolCount = 3;

    settings.ClearMapSymbols(settings.profiles[0]);
    CSettings::CopyMapProfile(settings.profiles[0], source);
    EXPECT_EQ(Stored(settings, 0), Stored(settings, 1));
    EXPECT_EQ(settings.profiles[0].GetSymbolCount(), source.GetSymbolCount());
    EXPECT_EQ(settings.profiles[0].symOrder, source.symOrder);
    EXPECT_EQ(settings.profiles[0].mapSymbolCount, 11);
    EXPECT_EQ(settings.profiles[0].FindSymbol(37)->GetRect().right, 41);
    EXPECT_NE(settings.profiles[0].FindSymbol(37), source.FindSymbol(37)); // copies
    EXPECT_EQ(settings.profiles[0].AltitudeColor(50 * 7), source.AltitudeColor(50 * 7));

    CSettings target(L"Target");
    target.ClearMapSymbols(target.profiles[0]);
    CSettings::CopyMapProfile(target.profiles[0], odd);
    // A fatal check, because the next line reads position 1.
    ASSERT_EQ(target.profiles[0].GetSymbolCount(), 2);
    // This symbol stood at position 2 in the odd profile, behind the one left out.
    EXPECT_EQ(target.profiles[0].GetSymbol(1)->GetId(), source.GetSymbol(1)->GetId());
    EXPECT_EQ(target.profiles[0].symOrder, (std::vector<std::uint16_t>{1, 0}));
    EXPECT_EQ(target.profiles[0].mapSymbolCount, 2);
}

TEST_F(SettingsPages, SettingsCopyIsTheSourceTwiceOver) {
    CSettings source(L"Settings");
    source.system.dialogTimeout = 4321;
    source.system.menu = {5, 6};
    source.SelectMapProfile(1);
    source.flightProps.mc = 2.5;
    source.loger.pilot.Add(L"A");
    source.loger.pilot.Add(L"B");
    source.hardware.lx1600Setting[7] = 0x5A;
    source.profiles[0].screenDist = 7000;
    // Differs from the automatic setting, so the check at the end can tell that it was not copied.
    source.utcOffsetSetting = 1.0 / 24.0;
    source.helpFile = L"file:other.htm";
    source.ports.Add(L"COM9:");

    CSettings copy(L"DlgSettings");
    copy.CopyFrom(source);
    copy.CopyFrom(source); // twice: no list grows
    test::MemConfig a;
    test::MemConfig b;
    ASSERT_TRUE(source.WriteGroups(a));
    ASSERT_TRUE(copy.WriteGroups(b));
    for (const wchar_t* group :
         {L"System", L"Units", L"FlightProps", L"Loger", L"Hardware", L"Map1", L"Symbols2"}) {
        SCOPED_TRACE(std::string(group, group + std::wcslen(group)));
        // The keys must match before the values are read, because the loop dereferences what Find
        // returns for each key in both stores.
        ASSERT_EQ(a.Keys(group), b.Keys(group));
        for (const std::wstring& key : a.Keys(group)) {
            EXPECT_EQ(a.Find(group, key)->text, b.Find(group, key)->text);
            EXPECT_EQ(a.Find(group, key)->dword, b.Find(group, key)->dword);
            EXPECT_EQ(a.Find(group, key)->bytes, b.Find(group, key)->bytes);
        }
    }
    // Two names and not four: the second copy replaced the list instead of adding to it.
    EXPECT_EQ(copy.loger.pilot.GetData(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(copy.GetMapProfileIndex(), 1);
    EXPECT_EQ(copy.profiles[0].GetSymbolCount(), source.profiles[0].GetSymbolCount());
    // Not copied: the UTC offset setting (automatic), the help reference, the port list.
    EXPECT_EQ(copy.utcOffsetSetting, CSettings::kUtcOffsetAutomatic);
    EXPECT_NE(copy.helpFile, source.helpFile);
    EXPECT_EQ(copy.ports.GetCount(), 0);

    // ClearLists empties what CopyFrom refills.
    copy.ClearLists();
    EXPECT_TRUE(copy.system.menu.empty());
    EXPECT_EQ(copy.profiles[1].GetSymbolCount(), 0);
}

} // namespace
