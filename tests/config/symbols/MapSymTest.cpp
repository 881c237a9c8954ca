#include "config/symbols/MapSym.h"
#include "config/settings/Settings.h"
#include "config/symbols/AirplaneSym.h"
#include "config/symbols/DefaultMapProfileSymbols.h"
#include "config/symbols/DefaultSymbols.h"
#include "config/symbols/DragSym.h"
#include "config/symbols/FileSym.h"
#include "config/symbols/FinalGlideSym.h"
#include "config/symbols/MapProfileSymbols.h"
#include "config/symbols/NavBoxSym.h"
#include "config/symbols/OrientationSym.h"
#include "config/symbols/PolySym.h"
#include "config/symbols/SimArrowSym.h"
#include "config/symbols/StfSym.h"
#include "config/symbols/SymDef.h"
#include "config/symbols/TaskSym.h"
#include "config/symbols/WarnSym.h"
#include "config/symbols/WindSym.h"
#include "config/symbols/ZoomSym.h"
#include "core/base/Installed.h"
#include "core/base/ZelList.h"
#include "core/base/ZelTypedList.h"
#include "support/MemConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

ScreenRect Rect(int l, int t, int r, int b) {
    return ScreenRect{l, t, r, b};
}

bool SameRect(const ScreenRect& a, const ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

const NavBoxUnitNames kUnits{L"m/s", L"m", L"km/h", L"km"};

// ---- the default symbol set of a map profile ----------------------------------------------

struct ExpectedBox {
    const wchar_t* name;
    int id;
    int descriptionId;
    bool visible1;
    bool visible2;
    const wchar_t* value;
    const wchar_t* unit;
};

// The boxes in list order, with the unit names of kUnits.
const std::vector<ExpectedBox> kExpectedBoxes = {
    {L"Vario", 20, 45095, false, false, L"", L"m/s"},
    {L"VarA", 21, 45100, false, false, L"", L"m/s"},
    {L"VarT", 22, 45101, true, true, L"", L"m/s"},
    {L"Netto", 57, 45499, false, false, L"", L""},
    {L"Alt", 23, 45097, false, false, L"", L"m"},
    {L"Gnd", 24, 45098, false, false, L"", L"m"},
    {L"Agl", 25, 45210, true, true, L"", L"m"},
    {L"FL", 26, 45211, false, false, L"", L"m"},
    {L"GS", 27, 45094, false, false, L"", L"km/h"},
    {L"TAS", 28, 45096, false, false, L"", L"km/h"},
    {L"STF", 51, 45343, false, false, L"", L""},
    {L"Trk", 29, 45093, false, false, L"", L"mag"},
    {L"Cur.L/D", 30, 45108, false, true, L"", L""},
    {L"Time", 31, 45214, false, false, L"", L""},
    {L"GPS", 52, 45344, false, false, L"", L""},
    {L"Opt", 32, 45212, true, true, L"", L""},
    {L"Tri", 33, 45213, false, false, L"", L""},
    {L"Dis", 34, 45104, true, true, L"", L"km"},
    {L"Arrival", 35, 45099, false, false, L"", L"m"},
    {L"ReqAlt", 59, 45523, false, false, L"", L"m"},
    {L"Brg", 36, 45103, false, true, L"", L"true"},
    {L"To", 37, 45102, true, true, L"", L"true"},
    {L"ETA", 38, 45105, false, false, L"", L""},
    {L"ETE", 39, 45106, false, false, L"", L""},
    {L"Req.L/D", 40, 45107, false, false, L"", L""},
    {L"Target", 53, 45345, false, false, L"MMMMMM", L""},
    {L"tDis", 42, 45329, false, true, L"", L"km"},
    {L"tArr", 43, 45330, false, false, L"-99999", L"m"},
    {L"tETA", 45, 45332, false, true, L"", L""},
    {L"tETE", 44, 45331, false, false, L"", L""},
    {L"tRemain", 47, 45340, false, false, L"", L""},
    {L"tDelta", 46, 45333, false, false, L"", L""},
    {L"tL/D", 48, 45334, false, true, L"", L""},
    {L"Tsk.Sp", 49, 45341, false, false, L"", L""},
    {L"tReq.Sp", 56, 45498, false, false, L"", L""},
    {L"60'.Sp", 50, 45342, false, false, L"", L""},
    {L"Req.Mc", 55, 45497, false, false, L"", L""},
    {L"Wind", 41, 45209, false, false, L"000\u00B0/000", L""},
    {L"As.Dis", 54, 45346, false, false, L"MMMMMM", L""},
    {L"cWind", 58, 45508, false, false, L"-00/-00", L""},
    {L"Team", 60, 45529, false, false, L"WWWWW", L""},
};

TEST(DefaultMapSymbols, ElevenMapSymbolsInOrderWithTheirKinds) {
    const auto symbols = MakeDefaultMapSymbols(0, kUnits);
    ASSERT_EQ(symbols.size(), 52u);
    ASSERT_EQ(kDefaultMapSymbolCount, 11);

    struct Row {
        const wchar_t* name;
        int id;
        const std::type_info& type;
        int anchor;
        bool visible;
    };
    const std::vector<Row> rows = {
        {L"AirplaneSym", 10, typeid(CAirplaneSym), 0, true},
        {L"FileSym", 11, typeid(CFileSym), 1, true},
        {L"TaskSym", 15, typeid(CTaskSym), 1, true},
        {L"WarnSym", 18, typeid(CWarnSym), 0, true},
        {L"ZoomSym", 16, typeid(CZoomSym), 1, true},
        {L"StfSym", 17, typeid(CStfSym), 0, false},
        {L"SimArrowSym", 1, typeid(CSimArrowSym), 0, false},
        {L"OrientationSym", 12, typeid(COrientationSym), 0, true},
        {L"WindSym", 13, typeid(CWindSym), 0, true},
        {L"DragSym", 2, typeid(CDragSym), 0, false},
        {L"FinalGlideSym", 14, typeid(CFinalGlideSym), 0, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CMapSym& sym = *symbols[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(sym.GetName(), rows[i].name);
        EXPECT_EQ(sym.GetId(), rows[i].id);
        EXPECT_EQ(typeid(sym), rows[i].type);
        EXPECT_EQ(sym.GetAnchor(), rows[i].anchor);
        EXPECT_EQ(sym.IsVisible(), rows[i].visible);
        EXPECT_FALSE(sym.IsPlaced());
        if (const auto* poly = dynamic_cast<const CPolySym*>(&sym)) {
            EXPECT_EQ(poly->GetSymDef(), nullptr); // shapes come with the settings' defaults
        }
    }
    // The symbols that differ from the base defaults.
    EXPECT_FALSE(symbols[0]->IsAutoAnchor());  // aircraft
    EXPECT_FALSE(symbols[2]->IsTransparent()); // task button
    EXPECT_FALSE(symbols[3]->IsTransparent()); // warning bar
    for (int i : {6, 9}) {                     // simulator arrow, drag frame
        EXPECT_FALSE(symbols[static_cast<std::size_t>(i)]->IsPersistent());
        EXPECT_FALSE(symbols[static_cast<std::size_t>(i)]->IsClickable());
        EXPECT_FALSE(symbols[static_cast<std::size_t>(i)]->IsAllowDrag());
    }
}

TEST(DefaultMapSymbols, FortyOneNavBoxesPerProfile) {
    for (int profile : {0, 1}) {
        SCOPED_TRACE(profile);
        const auto symbols = MakeDefaultMapSymbols(profile, kUnits);
        ASSERT_EQ(symbols.size() - kDefaultMapSymbolCount, kExpectedBoxes.size());
        std::set<int> ids;
        for (std::size_t i = 0; i < kExpectedBoxes.size(); ++i) {
            const ExpectedBox& want = kExpectedBoxes[i];
            SCOPED_TRACE(want.name);
            const auto* box =
                dynamic_cast<const CNavBoxSym*>(symbols[kDefaultMapSymbolCount + i].get());
            ASSERT_NE(box, nullptr);
            ids.insert(box->GetId());
            EXPECT_EQ(box->GetName(), want.name);
            EXPECT_EQ(box->GetId(), want.id);
            EXPECT_EQ(box->GetDescriptionId(), want.descriptionId);
            EXPECT_EQ(box->IsVisible(), profile == 0 ? want.visible1 : want.visible2);
            EXPECT_EQ(box->GetValueText(), want.value);
            EXPECT_EQ(box->GetUnitText(), want.unit);
            EXPECT_EQ(box->GetSizeText(), L"");
            EXPECT_EQ(box->GetNumLines(), 3);
            EXPECT_EQ(box->GetAnchor(), CMapSym::kAnchorBottomLeft);
            EXPECT_FALSE(box->IsTransparent());
            EXPECT_EQ(box->GetAlignment(), want.id == 53 ? 0 : 1);
            EXPECT_EQ(box->GetMenuId(), want.id == 60 ? 29031 : 0);
            EXPECT_EQ(box->ColorFill().GetBrushColor(), 0xFFFFFFu);
            EXPECT_EQ(box->ColorTitleFill().GetPenColor(), 0u);
            EXPECT_EQ(box->GetColorFntTitle(), 0xFFFFFFu);
        }
        EXPECT_EQ(ids.size(), 41u);
        EXPECT_EQ(*ids.begin(), 20);
        EXPECT_EQ(*ids.rbegin(), 60);
    }
    const auto first = MakeDefaultMapSymbols(0, kUnits);
    const auto* vario = dynamic_cast<const CNavBoxSym*>(first[kDefaultMapSymbolCount].get());
    ASSERT_NE(vario, nullptr);
    EXPECT_EQ(vario->GetDescription(), L"Vertical speed (Vario)");
}

TEST(DefaultMapSymbols, SettingsHookFillsBothProfiles) {
    DefaultMapProfileSymbols symbols;
    {
        ScopedInstall<MapProfileSymbols> useSymbols{symbols};
        CSettings settings(L"Settings");
        for (int index : {0, 1}) {
            SCOPED_TRACE(index);
            CMapProfile& profile = settings.GetProfile(index);
            ASSERT_EQ(profile.GetSymbolCount(), 52);
            EXPECT_EQ(profile.mapSymbolCount, 11);
            ASSERT_EQ(profile.symOrder.size(), 52u);
            for (std::size_t i = 0; i < profile.symOrder.size(); ++i) {
                EXPECT_EQ(profile.symOrder[i], i);
            }
            const auto* vario = dynamic_cast<const CNavBoxSym*>(profile.FindSymbol(20));
            ASSERT_NE(vario, nullptr);
            EXPECT_EQ(vario->GetUnitText(), settings.units.vario.name);
            const auto* dis = dynamic_cast<const CNavBoxSym*>(profile.FindSymbol(34));
            ASSERT_NE(dis, nullptr);
            EXPECT_EQ(dis->GetUnitText(), settings.units.distance.name);
            const auto* ld = dynamic_cast<const CNavBoxSym*>(profile.FindSymbol(30));
            ASSERT_NE(ld, nullptr);
            EXPECT_EQ(ld->IsVisible(), index == 1);
        }
    }
    EXPECT_FALSE(Installed<MapProfileSymbols>::IsInstalled());
}

// ---- placement ------------------------------------------------------------------------------

TEST(MapSymPlacement, AnchoredCornerFollowsTheWindowSize) {
    CMapSym sym(L"S", 11);
    sym.SetRect(Rect(0, 0, 30, 20));
    sym.SetAnchor(CMapSym::kAnchorBottomRight);
    sym.UpdateAnchorOffsets(240 - 50, 268 - 40, 240, 268);
    EXPECT_EQ(sym.GetAnchorX(), 50);
    EXPECT_EQ(sym.GetAnchorY(), 40);

    sym.AttachToAnchor(240, 268);
    EXPECT_TRUE(SameRect(sym.GetRect(), Rect(190, 228, 220, 248)));
    sym.AttachToAnchor(320, 188);
    EXPECT_TRUE(SameRect(sym.GetRect(), Rect(270, 148, 300, 168)));
    EXPECT_EQ(sym.GetAnchorX(), 50);
    EXPECT_EQ(sym.GetAnchorY(), 40);

    // Anchor 0 keeps the rectangle where it is.
    CMapSym topLeft(L"T", 12);
    topLeft.SetRect(Rect(10, 20, 40, 50));
    topLeft.AttachToAnchor(320, 188);
    EXPECT_TRUE(SameRect(topLeft.GetRect(), Rect(10, 20, 40, 50)));
}

TEST(MapSymPlacement, MoveToKeepsTheSymbolInsideTheWindow) {
    struct Case {
        int x, y;
        ScreenRect want;
    };
    const std::vector<Case> cases = {
        {-10, -10, Rect(0, 0, 30, 20)},       // off the top-left corner
        {100, 50, Rect(100, 50, 130, 70)},    // inside
        {230, 260, Rect(210, 248, 240, 268)}, // sticks out right and below
        {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
         Rect(210, 0, 240, 20)}, // extreme input
    };
    for (const Case& c : cases) {
        CMapSym sym(L"S", 11);
        sym.SetRect(Rect(5, 5, 35, 25));
        sym.MoveTo(c.x, c.y, 240, 268);
        EXPECT_TRUE(SameRect(sym.GetRect(), c.want)) << c.x << "," << c.y;
        EXPECT_EQ(sym.GetAnchorX(), c.want.left);
        EXPECT_EQ(sym.GetAnchorY(), c.want.top);
    }

    // Larger than the window: right and bottom end on the window's edges.
    CMapSym big(L"B", 11);
    big.SetRect(Rect(0, 0, 300, 400));
    big.MoveTo(10, 10, 240, 268);
    EXPECT_TRUE(SameRect(big.GetRect(), Rect(-60, -132, 240, 268)));
    EXPECT_FALSE(big.IsAnchorValid());
}

TEST(MapSymPlacement, DropPicksTheQuarterOnlyWithAutoAnchor) {
    CMapSym sym(L"S", 11);
    sym.SetRect(Rect(0, 0, 20, 10));
    sym.SetAnchorFromPosition(200, 250, 240, 268); // centre in the lower right quarter
    EXPECT_EQ(sym.GetAnchor(), CMapSym::kAnchorBottomRight);
    EXPECT_EQ(sym.GetAnchorX(), 40);
    EXPECT_EQ(sym.GetAnchorY(), 18);

    sym.SetAnchorFromPosition(200, 10, 240, 268);
    EXPECT_EQ(sym.GetAnchor(), CMapSym::kAnchorTopRight);
    sym.SetAnchorFromPosition(10, 250, 240, 268);
    EXPECT_EQ(sym.GetAnchor(), CMapSym::kAnchorBottomLeft);
    // The centre exactly on the middle line stays in the upper/left half.
    sym.SetAnchorFromPosition(110, 129, 240, 268);
    EXPECT_EQ(sym.GetAnchor(), CMapSym::kAnchorTopLeft);

    sym.SetAutoAnchor(false);
    sym.SetAnchorFromPosition(200, 250, 240, 268);
    EXPECT_EQ(sym.GetAnchor(), CMapSym::kAnchorTopLeft); // kept
    EXPECT_EQ(sym.GetAnchorX(), 200);                    // offsets recomputed
    EXPECT_EQ(sym.GetAnchorY(), 250);

    // An anchor outside 0..3 leaves the offsets alone.
    sym.SetAnchor(7);
    sym.UpdateAnchorOffsets(1, 2, 240, 268);
    EXPECT_EQ(sym.GetAnchorX(), 200);
}

TEST(MapSymPlacement, CentreAndSize) {
    CMapSym sym(L"S", 11);
    sym.SetRect(Rect(10, 21, 41, 60));
    ScreenPoint c;
    sym.GetCenter(c);
    EXPECT_EQ(c.x, 25);
    EXPECT_EQ(c.y, 40);
    int w = 0;
    int h = 0;
    sym.GetSize(w, h);
    EXPECT_EQ(w, 31);
    EXPECT_EQ(h, 39);
    EXPECT_FALSE(sym.IsAnchorValid()); // placed, offsets still unset
    sym.MoveTo(10, 21, 240, 268);
    EXPECT_TRUE(sym.IsAnchorValid());
    CMapSym unplaced(L"U", 11);
    EXPECT_TRUE(unplaced.IsAnchorValid());
}

// ---- persistence ----------------------------------------------------------------------------

TEST(MapSymStore, BaseValuesRoundTripUnderTheSymbolKey) {
    test::MemConfig store;
    CNavBoxSym box(L"Vario", 20, L"Vertical speed (Vario)", 45095, false);
    box.SetRect(Rect(3, 200, 63, 240));
    box.SetAnchor(CMapSym::kAnchorBottomRight);
    box.UpdateAnchorOffsets(3, 200, 240, 268);
    box.SetClickable(false);
    box.SetAllowDrag(false);
    box.SetTransparent(true);
    box.SetNumLines(2);
    box.SetMenuId(30118);
    box.SetAlignment(2);
    box.ColorFill().SetColor(0x112233);
    box.ColorTitleFill().SetColor(0x445566);
    box.SetColorFntTitle(0x010101);
    box.SetColorFntLine1(0x020202);
    box.SetColorFntLine2(0x030303);
    ASSERT_TRUE(box.Save(store, L"Symbols1"));

    EXPECT_TRUE(store.Has(L"Symbols1", L"MapSym020_Name"));
    EXPECT_TRUE(store.Has(L"Symbols1", L"MapSym020_Rect"));
    EXPECT_TRUE(store.Has(L"Symbols1", L"MapSym020_ColorTitleFill"));
    EXPECT_FALSE(store.HasContext());

    CNavBoxSym loaded(L"Vario", 20, L"Vertical speed (Vario)", 45095, true);
    loaded.Load(store, L"Symbols1");
    EXPECT_FALSE(store.HasContext());
    EXPECT_TRUE(SameRect(loaded.GetRect(), box.GetRect()));
    EXPECT_EQ(loaded.GetAnchor(), 3);
    EXPECT_EQ(loaded.GetAnchorX(), 237);
    EXPECT_EQ(loaded.GetAnchorY(), 68);
    EXPECT_FALSE(loaded.IsVisible());
    EXPECT_FALSE(loaded.IsClickable());
    EXPECT_FALSE(loaded.IsAllowDrag());
    EXPECT_TRUE(loaded.IsTransparent());
    EXPECT_EQ(loaded.GetNumLines(), 2);
    EXPECT_EQ(loaded.GetMenuId(), 30118);
    EXPECT_EQ(loaded.GetAlignment(), 2);
    // A stored fill colour sets pen and brush.
    EXPECT_EQ(loaded.ColorFill().GetPenColor(), 0x112233u);
    EXPECT_EQ(loaded.ColorFill().GetBrushColor(), 0x112233u);
    EXPECT_EQ(loaded.ColorTitleFill().GetPenColor(), 0x445566u);
    EXPECT_EQ(loaded.GetColorFntTitle(), 0x010101u);
    EXPECT_EQ(loaded.GetColorFntLine1(), 0x020202u);
    EXPECT_EQ(loaded.GetColorFntLine2(), 0x030303u);

    // The stored name is not used: the symbol keeps its own.
    store.PutString(L"Symbols1", L"MapSym020_Name", L"Renamed");
    loaded.Load(store, L"Symbols1");
    EXPECT_EQ(loaded.GetName(), L"Vario");
}

TEST(MapSymStore, BadStoredValuesKeepTheCurrentOnes) {
    test::MemConfig store;
    CNavBoxSym good(L"Alt", 23, L"", 0, true);
    good.SetRect(Rect(1, 2, 30, 40));
    good.SetAnchor(1);
    good.UpdateAnchorOffsets(1, 2, 240, 268);
    ASSERT_TRUE(good.Save(store, L"Symbols2"));

    // A hand-edited or damaged profile.
    store.WriteInt(L"Symbols2", L"MapSym023_Anchor", 9);
    store.WriteInt(L"Symbols2", L"MapSym023_AnchorX", std::numeric_limits<int>::min());
    store.WriteInt(L"Symbols2", L"MapSym023_NumLines", 0);
    store.WriteInt(L"Symbols2", L"MapSym023_Alignment", -1);
    EXPECT_TRUE(store.WriteRect(L"Symbols2", L"MapSym023_Rect", Rect(50, 50, 10, 10))); // inverted

    CNavBoxSym loaded(L"Alt", 23, L"", 0, true);
    loaded.SetRect(Rect(7, 8, 9, 10));
    loaded.Load(store, L"Symbols2");
    EXPECT_TRUE(SameRect(loaded.GetRect(), Rect(7, 8, 9, 10)));
    EXPECT_EQ(loaded.GetAnchor(), CMapSym::kAnchorBottomLeft);
    EXPECT_EQ(loaded.GetAnchorX(), -1);
    EXPECT_EQ(loaded.GetAnchorY(), 2); // the good value is taken
    EXPECT_EQ(loaded.GetNumLines(), 3);
    EXPECT_EQ(loaded.GetAlignment(), 1);

    EXPECT_TRUE(store.WriteRect(L"Symbols2", L"MapSym023_Rect", Rect(0, 0, 40000, 10)));
    loaded.Load(store, L"Symbols2");
    EXPECT_TRUE(SameRect(loaded.GetRect(), Rect(7, 8, 9, 10)));
}

TEST(MapSymStore, NonPersistentSymbolsNeitherWriteNorRead) {
    test::MemConfig store;
    CSimArrowSym arrow(L"SimArrowSym");
    CDragSym drag(L"DragSym");
    EXPECT_TRUE(arrow.Save(store, L"Symbols1"));
    EXPECT_TRUE(drag.Save(store, L"Symbols1"));
    EXPECT_TRUE(store.Keys(L"Symbols1").empty());

    store.WriteBool(L"Symbols1", L"MapSym001_Visible", true);
    store.WriteString(L"Symbols1", L"MapSym001_Name", L"SimArrowSym");
    arrow.Load(store, L"Symbols1");
    EXPECT_FALSE(arrow.IsVisible());
}

TEST(MapSymStore, ReplayTaskAndWarningSymbolsLoadHidden) {
    test::MemConfig store;
    CFileSym file(L"FileSym");
    CTaskSym task(L"TaskSym");
    CWarnSym warn(L"WarnSym");
    ASSERT_TRUE(file.Save(store, L"Symbols1"));
    ASSERT_TRUE(task.Save(store, L"Symbols1"));
    ASSERT_TRUE(warn.Save(store, L"Symbols1"));
    EXPECT_EQ(store.Find(L"Symbols1", L"MapSym011_Visible")->dword, 1u);

    task.SetTaskLabel(L"old");
    task.SetTaskTime(L"12:00:00");
    warn.SetWarnLine1(L"A");
    warn.SetWarnLine2(L"B");
    warn.SetFillColor(0x123456);
    file.Load(store, L"Symbols1");
    task.Load(store, L"Symbols1");
    warn.Load(store, L"Symbols1");
    EXPECT_FALSE(file.IsVisible());
    EXPECT_FALSE(task.IsVisible());
    EXPECT_FALSE(warn.IsVisible());
    EXPECT_EQ(task.GetTaskLabel(), L"Start");
    EXPECT_EQ(task.GetTaskTime(), L"--:--:--");
    EXPECT_EQ(warn.GetWarnLine1(), L"");
    EXPECT_EQ(warn.GetWarnLine2(), L"");
    EXPECT_EQ(warn.GetFillColor(), 0x7FC0FFu);
}

// A small definition set for the look-up by name.
const std::array<SymPoint, 18> kGlider1 = {{{2, 24},
                                            {4, 6},
                                            {42, 6},
                                            {60, 0},
                                            {60, -6},
                                            {4, -6},
                                            {4, -36},
                                            {20, -42},
                                            {20, -45},
                                            {-20, -45},
                                            {-20, -42},
                                            {-4, -36},
                                            {-4, -6},
                                            {-60, -6},
                                            {-60, 0},
                                            {-42, 6},
                                            {-4, 6},
                                            {-2, 24}}};
const std::array<SymPoint, 5> kMarker = {{{0, 70}, {30, -70}, {0, -20}, {-30, -70}, {0, 70}}};

const CSymDef& Glider1() {
    static const CSymDef def(L"Glider 1", 45014, false, 0.33, kGlider1);
    return def;
}
const CSymDef& Marker() {
    static const CSymDef def(L"Marker", 45010, false, 0.24, kMarker);
    return def;
}
const CSymDef* FindTestDef(std::wstring_view name) {
    if (name == L"Glider 1") {
        return &Glider1();
    }
    if (name == L"Marker") {
        return &Marker();
    }
    return nullptr;
}

struct FinderInstalled {
    FinderInstalled() { SetSymDefFinder(&FindTestDef); }
    ~FinderInstalled() { SetSymDefFinder(nullptr); }
};

TEST(MapSymStore, PolygonSymbolStoresFactorAndShapeName) {
    FinderInstalled finder;
    test::MemConfig store;
    CAirplaneSym plane(L"AirplaneSym", &Glider1());
    plane.SetFactor(1.5);
    ASSERT_TRUE(plane.Save(store, L"Symbols1"));
    EXPECT_EQ(store.Find(L"Symbols1", L"MapSym010_SymDef")->text, L"Glider 1");

    CAirplaneSym loaded(L"AirplaneSym", nullptr);
    loaded.Load(store, L"Symbols1");
    EXPECT_DOUBLE_EQ(loaded.GetFactor(), 1.5);
    EXPECT_EQ(loaded.GetSymDef(), &Glider1());
    EXPECT_EQ(loaded.GetScreenPoints().size(), 18u);

    // An unknown shape name and an unusable factor keep the current values.
    store.WriteString(L"Symbols1", L"MapSym010_SymDef", L"Unknown");
    store.WriteDouble(L"Symbols1", L"MapSym010_Factor", std::numeric_limits<double>::quiet_NaN());
    loaded.SetSymDef(&Marker());
    loaded.Load(store, L"Symbols1");
    EXPECT_EQ(loaded.GetSymDef(), &Marker());
    EXPECT_DOUBLE_EQ(loaded.GetFactor(), 1.5);
    store.WriteDouble(L"Symbols1", L"MapSym010_Factor", 1e9);
    loaded.Load(store, L"Symbols1");
    EXPECT_DOUBLE_EQ(loaded.GetFactor(), 1.5);

    // Without a shape the name is stored empty.
    CWindSym wind(L"WindSym", nullptr);
    ASSERT_TRUE(wind.Save(store, L"Symbols1"));
    EXPECT_EQ(store.Find(L"Symbols1", L"MapSym013_SymDef")->text, L"");

    CStfSym stf(L"StfSym");
    stf.SetFactor(2.5);
    ASSERT_TRUE(stf.Save(store, L"Symbols1"));
    CStfSym stfLoaded(L"StfSym");
    stfLoaded.Load(store, L"Symbols1");
    EXPECT_DOUBLE_EQ(stfLoaded.GetFactor(), 2.5);
}

TEST(MapSymStore, WholeDefaultSetRoundTrips) {
    test::MemConfig store;
    auto saved = MakeDefaultMapSymbols(1, kUnits);
    int x = 0;
    for (auto& sym : saved) {
        sym->SetRect(Rect(x, 10, x + 20, 30));
        sym->SetVisible(!sym->IsVisible());
        x += 3;
    }
    for (const auto& sym : saved) {
        ASSERT_TRUE(sym->Save(store, L"Symbols2"));
    }
    auto loaded = MakeDefaultMapSymbols(1, kUnits);
    for (auto& sym : loaded) {
        sym->Load(store, L"Symbols2");
    }
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const CMapSym& a = *saved[i];
        const CMapSym& b = *loaded[i];
        SCOPED_TRACE(a.GetName());
        const int id = a.GetId();
        if (!a.IsPersistent()) {
            EXPECT_FALSE(b.IsPlaced());
            continue;
        }
        EXPECT_TRUE(SameRect(a.GetRect(), b.GetRect()));
        if (id == 11 || id == 15 || id == 18) {
            EXPECT_FALSE(b.IsVisible()); // shown by the map window only
        } else {
            EXPECT_EQ(a.IsVisible(), b.IsVisible());
        }
    }
}

// ---- copies -----------------------------------------------------------------------------------

TEST(MapSymCopy, ClonesKeepTheClassAndEveryField) {
    FinderInstalled finder;
    auto symbols = MakeDefaultMapSymbols(0, kUnits);
    auto* plane = dynamic_cast<CAirplaneSym*>(symbols[0].get());
    ASSERT_NE(plane, nullptr);
    plane->SetSymDef(&Glider1());
    plane->SetFactor(2.0);
    plane->SetAngle(1.0);
    plane->SetRect(Rect(100, 120, 140, 160));
    auto* team = dynamic_cast<CNavBoxSym*>(symbols.back().get());
    ASSERT_NE(team, nullptr);
    team->SetSizeText(L"WWWWWW");
    team->SetNumLines(1);
    team->ColorFill().SetColor(0x00FF00);

    for (const auto& sym : symbols) {
        SCOPED_TRACE(sym->GetName());
        const std::unique_ptr<CMapSym> copy = sym->Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*sym));
        EXPECT_EQ(copy->GetName(), sym->GetName());
        EXPECT_EQ(copy->GetId(), sym->GetId());
        EXPECT_TRUE(SameRect(copy->GetRect(), sym->GetRect()));
        EXPECT_EQ(copy->IsPersistent(), sym->IsPersistent());
        EXPECT_TRUE(copy->IsEqual(sym.get()));
    }
    const auto planeCopy = plane->Clone();
    const auto* p = dynamic_cast<const CAirplaneSym*>(planeCopy.get());
    EXPECT_EQ(p->GetSymDef(), &Glider1());
    EXPECT_DOUBLE_EQ(p->GetFactor(), 2.0);
    EXPECT_DOUBLE_EQ(p->GetAngle(), 1.0);
    EXPECT_NE(&p->GetScreenPoints(), &plane->GetScreenPoints());

    const auto teamCopy = team->Clone();
    const auto* t = dynamic_cast<const CNavBoxSym*>(teamCopy.get());
    EXPECT_EQ(t->GetSizeText(), L"WWWWWW");
    EXPECT_EQ(t->GetValueText(), L"WWWWW");
    EXPECT_EQ(t->GetMenuId(), 29031);
    EXPECT_EQ(t->GetNumLines(), 1);
    EXPECT_EQ(t->GetDescriptionId(), 45529);
    EXPECT_EQ(t->ColorFill().GetBrushColor(), 0x00FF00u);

    CTaskSym task(L"TaskSym");
    task.SetTaskLabel(L"Start");
    task.SetTaskTime(L"10:11:12");
    EXPECT_EQ(dynamic_cast<CTaskSym&>(*task.Clone()).GetTaskTime(), L"10:11:12");
    CWarnSym warn(L"WarnSym");
    warn.SetWarnLine2(L"Airspace");
    warn.SetFillColor(1);
    const auto warnCopy = warn.Clone();
    EXPECT_EQ(dynamic_cast<CWarnSym&>(*warnCopy).GetWarnLine2(), L"Airspace");
    EXPECT_EQ(dynamic_cast<CWarnSym&>(*warnCopy).GetFillColor(), 1u);
}

TEST(MapSymCopy, CopyAcrossClassesTakesOnlyTheBaseFields) {
    CNavBoxSym box(L"Dis", 34, L"Distance to target (Dis)", 45104, true);
    box.SetValueText(L"12.3");
    CFileSym file(L"FileSym");
    file.SetRect(Rect(1, 2, 3, 4));
    box.CopyFrom(file);
    EXPECT_EQ(box.GetName(), L"FileSym");
    EXPECT_EQ(box.GetId(), 11);
    EXPECT_EQ(box.GetValueText(), L"12.3");
    EXPECT_TRUE(SameRect(box.GetRect(), Rect(1, 2, 3, 4)));

    EXPECT_FALSE(box.IsEqual(nullptr));
}

TEST(MapSymCopy, PolygonEqualityToleratesSmallFactorDifferences) {
    CWindSym a(L"WindSym", &Marker());
    CWindSym b(L"WindSym", &Marker());
    a.SetFactor(1.0);
    b.SetFactor(1.0005);
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetFactor(1.002);
    EXPECT_FALSE(a.IsEqual(&b));
    b.SetFactor(1.0);
    b.SetSymDef(&Glider1());
    EXPECT_FALSE(a.IsEqual(&b));
    b.SetSymDef(&Marker());
    b.SetVisible(false);
    EXPECT_FALSE(a.IsEqual(&b));
}

// ---- polygon symbols ----------------------------------------------------------------------

TEST(PolySym, PointsAreRecomputedOnlyBeyondTheTolerances) {
    CAirplaneSym plane(L"AirplaneSym", &Glider1());
    plane.SetRect(Rect(100, 100, 140, 140));
    EXPECT_TRUE(plane.TransformPoints());
    EXPECT_FALSE(plane.TransformPoints());
    plane.SetFactor(1.0 + 0.0000005);
    EXPECT_FALSE(plane.TransformPoints());
    plane.SetFactor(1.001);
    EXPECT_TRUE(plane.TransformPoints());
    plane.SetAngle(0.5e-6);
    EXPECT_FALSE(plane.TransformPoints());
    plane.SetAngle(2e-6);
    EXPECT_TRUE(plane.TransformPoints());
    plane.MoveTo(100, 100, 240, 268); // same place, but a move always recomputes
    EXPECT_TRUE(plane.TransformPoints());
    plane.SetRect(Rect(101, 100, 141, 140));
    EXPECT_TRUE(plane.TransformPoints());

    CPolySym shapeless(L"P", 12, nullptr);
    EXPECT_FALSE(shapeless.TransformPoints());
    EXPECT_EQ(shapeless.Radius(), 0);
    EXPECT_DOUBLE_EQ(shapeless.GetDisplayScale(), 1.0);
}

TEST(PolySym, NoseTurnsWithTheAngle) {
    CAirplaneSym plane(L"AirplaneSym", &Glider1());
    plane.SetRect(Rect(100, 100, 140, 140)); // centre (120, 120)
    plane.SetAngle(kPi / 2);                 // track 90 degrees, map north up
    plane.TransformPoints();
    const auto& pts = plane.GetScreenPoints();
    EXPECT_GT(pts[0].x, 120);
    EXPECT_GT(pts[17].x, 120);
    EXPECT_NEAR(pts[0].y, 120, 1);

    plane.SetAngle(0.0);
    plane.TransformPoints();
    EXPECT_LT(plane.GetScreenPoints()[0].y, 120); // nose up on the screen
    // 60 units x 0.33 (screen factor 1): radius 20.
    EXPECT_EQ(plane.Radius(), 20);

    COrientationSym north(L"OrientationSym", &Marker());
    north.SetRect(Rect(0, 0, 40, 40));
    north.SetAngle(2 * kPi - kPi / 2); // map angle pi/2: the arrow points left
    north.TransformPoints();
    EXPECT_LT(north.GetScreenPoints()[0].x, 20);
}

TEST(PolySym, FinalGlideTextSideAndCentre) {
    CFinalGlideSym bar(L"FinalGlideSym", nullptr);
    bar.SetRect(Rect(0, 0, 40, 60));
    bar.MoveTo(10, 100, 240, 268);
    EXPECT_FALSE(bar.IsTextOnLeft());
    bar.MoveTo(150, 100, 240, 268);
    EXPECT_TRUE(bar.IsTextOnLeft());
    bar.SetBarWidth(10);
    ScreenPoint c;
    bar.GetCenter(c);
    EXPECT_EQ(c.x, 190 - 6);
    EXPECT_EQ(c.y, 130);

    CWindSym wind(L"WindSym", nullptr);
    wind.SetRect(Rect(5, 5, 45, 65));
    wind.SetArrowRadius(20);
    wind.GetCenter(c);
    EXPECT_EQ(c.x, 25);
    EXPECT_EQ(c.y, 25);
}

TEST(PolySym, AirplaneBecomingVisibleBlinksOn) {
    CAirplaneSym plane;
    EXPECT_EQ(plane.GetId(), 10);
    plane.SetBlink(false);
    plane.SetVisible(false);
    EXPECT_FALSE(plane.GetBlink());
    plane.SetVisible(true);
    EXPECT_TRUE(plane.GetBlink());
}

// ---- other symbols ------------------------------------------------------------------------

TEST(OtherSyms, SimulatorArrowCourseAndRectangle) {
    CSimArrowSym arrow(L"SimArrowSym");
    double course = 0;
    double speed = 0;
    arrow.SetArrowValues(1.0, 6.0, 30.0);
    arrow.GetArrowResult(course, speed);
    EXPECT_NEAR(course, 7.0 - 2 * kPi, 1e-12);
    EXPECT_DOUBLE_EQ(speed, 30.0);
    arrow.SetArrowValues(0.0, -0.5, 0.0);
    arrow.GetArrowResult(course, speed);
    EXPECT_DOUBLE_EQ(course, -0.5);
    arrow.SetArrowValues(1e300, 0.0, 0.0); // a huge value does not loop for long
    arrow.GetArrowResult(course, speed);
    EXPECT_LE(course, 2 * kPi);

    arrow.SetTextHeight(10);
    arrow.SetArrowStart(100, 50);
    arrow.SetArrowEnd(40, 80);
    EXPECT_TRUE(SameRect(arrow.GetRect(), Rect(40 - 13, 50 - 13, 100 + 13, 80 + 13)));
}

TEST(OtherSyms, DragFrameRemembersItsOrigin) {
    CDragSym drag(L"DragSym");
    drag.BeginDrag(Rect(1, 2, 3, 4), ScreenPoint{5, 6});
    ScreenRect r;
    ScreenPoint p;
    drag.GetDragOrigin(r, p);
    EXPECT_TRUE(SameRect(r, Rect(1, 2, 3, 4)));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(drag.GetDragPoint().y, 6);
    const auto copy = drag.Clone();
    dynamic_cast<CDragSym&>(*copy).GetDragOrigin(r, p);
    EXPECT_EQ(p.y, 6);
}

// ---- shape definitions ----------------------------------------------------------------------

TEST(SymDefs, FindIgnoresCaseAndFallsBackToTheFirst) {
    CSymDefSet set(L"Airplanes");
    EXPECT_EQ(FindSymDef(set, L"Glider 1", false), nullptr); // empty set
    set.Add(const_cast<CSymDef*>(&Glider1()));
    set.Add(new CSymDef(L"Big", 0, true, 0.5, kMarker));
    EXPECT_EQ(FindSymDef(set, L"big", true)->GetName(), L"Big");
    EXPECT_EQ(FindSymDef(set, L"GLIDER 1", true), &Glider1());
    EXPECT_EQ(FindSymDef(set, L"Unknown", true), nullptr);
    EXPECT_EQ(FindSymDef(set, L"Unknown", false), &Glider1());
    EXPECT_EQ(Glider1().GetDisplayName(), L"Glider 1");
    EXPECT_EQ(set.At(1)->GetNumPoints(), 5);

    // The owned definition is deleted (the sanitizer run would see a leak otherwise), the
    // built-in one only removed.
    DeleteSymDefs(set);
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(Glider1().GetNumPoints(), 18);
}

TEST(SymDefs, LookupByNameNeedsAnInstalledFinder) {
    EXPECT_EQ(FindAnySymDef(L"Marker"), nullptr);
    {
        FinderInstalled finder;
        EXPECT_EQ(FindAnySymDef(L"Marker"), &Marker());
        EXPECT_EQ(FindAnySymDef(L""), nullptr);
    }
    EXPECT_EQ(FindAnySymDef(L"Marker"), nullptr);
}

} // namespace
