/*
 * The tests put navigation boxes as plain screen rectangles into profile 0 of a settings object
 * and check where a box ends up once SetVisible(true) shows it. SetVisible takes neither a profile
 * nor a window size, so the fixture installs the settings and a fake map window for the box code
 * to find. Other tests cover the overlap query, the conditions for a new layout, and what a copy
 * and a stored box carry over.
 */
#include "config/symbols/NavBoxSym.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/symbols/MapSymLinks.h"
#include "config/symbols/WindSym.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "support/MemConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Expected positions follow from this size: an 80 x 40 box fits with its left edge up to 160 and
// its top down to 260.
constexpr int kMapW = 240;
constexpr int kMapH = 300;

// The map window as the tests set it: its size, the task-edit flag, and a layout that gives an
// unplaced box an 80 x 40 rectangle in the bottom-left corner.
class MapLinks : public MapSymLinks {
public:
    bool hasMap = true;
    bool editing = false;
    // Counts successful layouts only, so a test can tell a box that was laid out from one that
    // kept its rectangle.
    int layouts = 0;

    // Without a map the two outputs are left as they were, so a caller may use them only after a
    // true result.
    bool MapWindowSize(int& width, int& height) override {
        if (!hasMap) {
            return false;
        }
        width = kMapW;
        height = kMapH;
        return true;
    }
    bool IsMapTaskEditing() override { return editing; }
    bool LayoutForMapWindow(CMapSym& symbol, const CMapProfile& /*profile*/) override {
        if (!hasMap) {
            return false;
        }
        ++layouts;
        symbol.SetRect(ScreenRect{0, kMapH - 40, 80, kMapH});
        return true;
    }
};

class NavBoxSymTest : public ::testing::Test {
protected:
    // An empty profile matters: a symbol already in it could block a place and shift the expected
    // results.
    NavBoxSymTest() { Profile().ClearSymbols(); }

    CMapProfile& Profile() { return m_settings.GetProfile(0); }

    // A box of the profile at a rectangle (unplaced for an empty one).
    CNavBoxSym& AddBox(int id, const ScreenRect& rect, bool visible) {
        // Visibility goes in through the constructor, so adding a box on top of another moves
        // nothing. Only a later SetVisible(true) starts the search for a free place.
        auto box = std::make_unique<CNavBoxSym>(L"B" + std::to_wstring(id), id, L"", 0, visible);
        box->SetRect(rect);
        // Taken before the move because the profile owns the box afterwards. The reference is good
        // until the profile's symbols are cleared.
        CNavBoxSym& ref = *box;
        Profile().AddSymbol(std::move(box));
        return ref;
    }

    // Declaration order matters: the two guards refer to the objects above them, and reverse
    // destruction withdraws each object before it goes away.
    CSettings m_settings{L"Settings"};
    ScopedGlobal m_useSettings{m_settings};
    MapLinks m_links;
    ScopedInstall<MapSymLinks> m_useLinks{m_links};
};

TEST_F(NavBoxSymTest, FindOverlappingTakesOnlyOtherVisibleBoxesThatNear) {
    CNavBoxSym& self = AddBox(20, ScreenRect{0, 260, 80, 300}, true);
    AddBox(21, ScreenRect{10, 250, 90, 290}, false); // hidden
    auto wind = std::make_unique<CWindSym>(L"WindSym", nullptr);
    wind->SetRect(ScreenRect{5, 255, 40, 290}); // a symbol, not a box
    Profile().AddSymbol(std::move(wind));
    CNavBoxSym& near = AddBox(22, ScreenRect{15, 254, 95, 294}, true);

    // The near box is 15 to the right and 6 up, inside steps of 16 and 8. The wind symbol, 5 away
    // both ways and added earlier, is passed over.
    EXPECT_EQ(self.FindOverlapping(0, 260, 16, 8, Profile()), &near);
    // The distances must be strictly less than the steps.
    EXPECT_EQ(self.FindOverlapping(0, 260, 15, 8, Profile()), nullptr);
    // From top 244 the near box is 10 away vertically, beyond the step of 8. The hidden box is 10
    // and 6 away, inside both steps, and is still not returned.
    EXPECT_EQ(self.FindOverlapping(0, 244, 16, 8, Profile()), nullptr);
    // The box itself never counts, the others do.
    EXPECT_EQ(self.FindOverlapping(0, 260, 1, 1, Profile()), nullptr);
    EXPECT_EQ(near.FindOverlapping(15, 254, 16, 8, Profile()), &self);
}

// The steps are a fifth of the box's size, here 16 and 8. At left 0 the distance to the other box
// is 0; at 16 it is no longer less than 16, so one step is enough although the boxes still
// overlap.
TEST_F(NavBoxSymTest, ABoxShownStepsRightOffTheBoxItWouldHide) {
    AddBox(20, ScreenRect{0, 260, 80, 300}, true);
    CNavBoxSym& shown = AddBox(21, ScreenRect{0, 260, 80, 300}, false);
    shown.SetVisible(true);
    EXPECT_TRUE(shown.IsVisible());
    // A fifth of its width to the right is enough for the search.
    EXPECT_EQ(shown.GetRect().left, 16);
    EXPECT_EQ(shown.GetRect().top, 260);
    EXPECT_EQ(shown.GetWidth(), 80);
    EXPECT_EQ(m_links.layouts, 0); // placed boxes keep their size
}

TEST_F(NavBoxSymTest, AtTheRightEdgeTheSearchGoesBackLeftAndUp) {
    // Boxes at every step of the bottom row.
    for (int x = 160; x <= 224; x += 16) {
        // The ids run from 40 to 44, apart from the 20 of the box to be shown.
        AddBox(30 + x / 16, ScreenRect{x, 260, x + 80, 300}, true);
    }
    CNavBoxSym& shown = AddBox(20, ScreenRect{160, 260, 240, 300}, false);
    shown.SetVisible(true);
    // 160 hidden by a box, 176 passes the right edge: back to 0, 8 up (a fifth of 40).
    EXPECT_EQ(shown.GetRect().left, 0);
    EXPECT_EQ(shown.GetRect().top, 252);
    EXPECT_EQ(shown.GetAnchor(), CMapSym::kAnchorBottomLeft);
    // The anchor distance is measured up from the window's bottom edge, so it has to follow the
    // move: 300 - 252 = 48.
    EXPECT_EQ(shown.GetAnchorY(), kMapH - 252);
}

// An empty rectangle marks a box as unplaced. The fake layout supplies {0, 260, 80, 300}, and with
// no other box there the search leaves it in place.
TEST_F(NavBoxSymTest, AnUnplacedBoxIsLaidOutBeforeItIsPlaced) {
    CNavBoxSym& shown = AddBox(20, ScreenRect{}, false);
    shown.SetVisible(true);
    EXPECT_EQ(m_links.layouts, 1);
    EXPECT_EQ(shown.GetRect().left, 0);
    EXPECT_EQ(shown.GetRect().bottom, kMapH);
}

// Each case puts the box exactly onto a visible one, where a search would shift it to left 16.
// Staying at 0 shows that none ran, while the box still becomes visible.
TEST_F(NavBoxSymTest, NothingMovesWithoutMapWindowWhileEditingOrWhenAlreadyShown) {
    struct Case {
        const char* name;
        bool hasMap;
        bool editing;
        bool wasVisible;
    };
    const Case cases[] = {
        {"no map window", false, false, false},
        {"task editing on the map", true, true, false},
        {"already visible", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile().ClearSymbols();
        m_links.hasMap = c.hasMap;
        m_links.editing = c.editing;
        AddBox(20, ScreenRect{0, 260, 80, 300}, true);
        CNavBoxSym& shown = AddBox(21, ScreenRect{0, 260, 80, 300}, c.wasVisible);
        shown.SetVisible(true);
        EXPECT_TRUE(shown.IsVisible());
        EXPECT_EQ(shown.GetRect().left, 0);
        EXPECT_EQ(shown.GetRect().top, 260);
    }
}

// The boxes are 200 wide, so the step is 40 and only lefts 0 and 40 fit into 240. The next row
// would start at -8, so the search gives up and the box keeps its old place.
TEST_F(NavBoxSymTest, TheSearchStopsAtTheTopEdge) {
    // Both places of the top row are taken: the next row would lie above the window.
    AddBox(20, ScreenRect{0, 0, 200, 40}, true);
    AddBox(21, ScreenRect{40, 0, 240, 40}, true);
    CNavBoxSym& shown = AddBox(22, ScreenRect{0, 0, 200, 40}, false);
    shown.SetVisible(true);
    EXPECT_EQ(shown.GetRect().left, 0);
    EXPECT_EQ(shown.GetRect().top, 0);
}

// The step is also the distance limit: left 0 is taken since 0 < 1, left 1 is free since 1 is not.
TEST_F(NavBoxSymTest, BoxesNarrowerThanFivePixelsStillMoveOn) {
    // A fifth of 3 pixels is 0: the search steps a pixel instead of standing still.
    AddBox(20, ScreenRect{0, 297, 3, 300}, true);
    CNavBoxSym& shown = AddBox(21, ScreenRect{0, 297, 3, 300}, false);
    shown.SetVisible(true);
    EXPECT_EQ(shown.GetRect().left, 1);
    EXPECT_EQ(shown.GetRect().top, 297);
}

TEST_F(NavBoxSymTest, ANewLayoutFollowsTheNavBoxBitAndChangedNavBoxFonts) {
    CNavBoxSym& box = AddBox(20, ScreenRect{0, 260, 80, 300}, true);
    // Without a snapshot any fonts change counts.
    EXPECT_TRUE(box.NeedsReset(SettingsChange::kFonts, Profile(), 0));
    EXPECT_TRUE(box.NeedsReset(SettingsChange::kNavBoxes, Profile(), 0));
    EXPECT_FALSE(box.NeedsReset(SettingsChange::kZoom | SettingsChange::kAirspace, Profile(), 0));

    // A fresh settings object has the same default fonts, so once it is installed as the snapshot
    // the fonts bit alone no longer asks for a layout.
    CSettings snapshot{L"DlgSettings"};
    ScopedGlobal useSnapshot{snapshot};
    EXPECT_FALSE(box.NeedsReset(SettingsChange::kFonts, Profile(), 0));

    struct Case {
        const char* name;
        int font;
        bool colourOnly;
        bool expected;
    };
    const Case cases[] = {
        {"title font", CMapProfile::kFontNavBoxTitle, false, true},
        {"value font", CMapProfile::kFontNavBoxLine1, false, true},
        {"unit font", CMapProfile::kFontNavBoxLine2, false, true},
        {"unit font colour only", CMapProfile::kFontNavBoxLine2, true, false},
        {"symbols font", CMapProfile::kFontSymbols, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFontDesc& font = Profile().fonts[static_cast<std::size_t>(c.font)];
        const FontValue before = font.GetValue();
        if (c.colourOnly) {
            // Flipping eight bits changes the colour whatever it was before.
            font.SetColor(font.GetColor() ^ 0x0000FF);
        } else {
            LogFontValue changed = font.GetLogFont();
            // Doubling a height of 0 would change nothing, so 0 becomes -20 instead.
            changed.height = changed.height == 0 ? -20 : changed.height * 2;
            font.SetLogFont(changed);
        }
        EXPECT_EQ(box.NeedsReset(SettingsChange::kFonts, Profile(), 0), c.expected);
        // The other profile of the snapshot is not compared.
        EXPECT_FALSE(box.NeedsReset(SettingsChange::kFonts, m_settings.GetProfile(1), 1));
        // Put back so that the next case differs from the snapshot in one font only.
        font.SetValue(before);
    }
}

TEST_F(NavBoxSymTest, CopiesCarryTextsAndTheKeptValueWhichIsNeverStored) {
    CNavBoxSym box(L"Tri", 33, L"Triangle distance (Tri)", 45213, true);
    box.SetValueText(L"312");
    box.SetUnitText(L"km");
    box.SetSizeText(L"LINE1");
    box.SetKeptValue(312000.0);
    box.SetNumLines(2);
    box.SetMenuId(29031);
    box.SetAlignment(CNavBoxSym::kAlignRight);
    box.ColorFill().SetColor(0x123456);

    const std::unique_ptr<CMapSym> copy = box.Clone();
    // The clone comes back as the base type; the cast checks that it is still a navigation box
    // before its own fields are read.
    const auto* clone = dynamic_cast<const CNavBoxSym*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetValueText(), L"312");
    EXPECT_EQ(clone->GetUnitText(), L"km");
    EXPECT_EQ(clone->GetSizeText(), L"LINE1");
    EXPECT_EQ(clone->GetKeptValue(), 312000.0);
    EXPECT_EQ(clone->GetNumLines(), 2);
    EXPECT_EQ(clone->GetMenuId(), 29031);
    EXPECT_EQ(clone->GetAlignment(), CNavBoxSym::kAlignRight);
    EXPECT_EQ(clone->ColorFill().GetPenColor(), 0x123456u);
    EXPECT_EQ(clone->GetDescriptionId(), 45213);

    test::MemConfig store;
    ASSERT_TRUE(box.Save(store, L"Symbols1"));
    CNavBoxSym loaded(L"Tri", 33, L"Triangle distance (Tri)", 45213, true);
    loaded.Load(store, L"Symbols1");
    // Saving succeeded, yet the kept value comes back as unknown and the value text empty: both
    // live only in memory and pass on through Clone alone.
    EXPECT_TRUE(IsUnknown(loaded.GetKeptValue()));
    EXPECT_TRUE(loaded.GetValueText().empty());
}

} // namespace
