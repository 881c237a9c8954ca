/*
 * Tests how the map page carries the edited map profile into its controls and back. A test sets
 * values in Profile(), opens the page with RunPage, works the controls in the callback and
 * compares the profile after the sheet has closed. Zooms, colours, terrain shading and the map
 * switch reach the profile with OK. The altitude colours go another way: their own dialog writes
 * them while the sheet is still open, so undoing them takes a snapshot made before the page
 * opened.
 */
#include "ui/settings/PageMap.h"

#include "core/gui/UnitsGui.h"
#include "ui/colours/ColourPicker.h"

#include "SettingsSheetFixture.h"

#include <QComboBox>
#include <climits>
#include <string>

// The map page over the live settings' first map profile, alone in a sheet of the program's
// kind.

namespace {

class PageMapTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CMapProfile& profile = Profile();
        profile.terrainResolution = 1;
        for (int k = 0; k < CMapProfile::kZoomColorCount; ++k) {
            ZoomFillSetting& element = profile.zoomColors[static_cast<std::size_t>(k)];
            element.zoom = 20000.0;
            // Entry 0 gets 0x111111, entry 4 gets 0x555555. The zooms are all equal at the start,
            // so only these colours show whether a button is tied to the right entry.
            element.fill.SetColor(static_cast<Color>(0x111111 * (k + 1)));
        }
        profile.labelZoom = 50000.0;
        profile.showMap = true;
    }
};

// The terrain track bar shows the magnitude; OK stores the new position with the stored sign.
TEST_F(PageMapTest, TerrainShadingKeepsItsSign) {
    struct Case {
        int stored;
        int shown;
        int moved;
        int expected;
    };
    // The shown position is the magnitude limited to 3, so -9 shows 3 and, left there, is stored
    // as -3. Moving from 0 gives a positive value, and moving to 0 drops the sign. INT_MIN has no
    // positive counterpart in an int, so its magnitude can't be had by plain negation.
    const Case cases[] = {
        {-2, 2, 3, -3}, // "Medium" to "High"
        {2, 2, 1, 1},        {0, 0, 3, 3},   {-1, 1, 0, 0},
        {7, 3, 2, 2},        {-9, 3, 3, -3}, // beyond "High" from a damaged profile
        {INT_MIN, 3, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Profile().terrainResolution = c.stored;
        CPageMap page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.GetTrackPos(CPageMap::kTerrainId), c.shown);
            page.SetTrackPos(CPageMap::kTerrainId, c.moved);
            PressOk(sheet);
        });
        EXPECT_EQ(Profile().terrainResolution, c.expected);
    }
}

// Each element's combo and colour button edit its own ZoomColor entry (the screen lists
// highways before railroads; the profile keeps railroads third).
TEST_F(PageMapTest, ElementsStoreZoomAndColourIntoTheirOwnEntry) {
    struct Element {
        int zoomId;
        int entry;
        double zoom;
        Color colour;
    };
    const Element elements[] = {
        {CPageMap::kWaterZoomId, 0, 1000.0, 0xFF0000},
        {CPageMap::kRoadsZoomId, 1, 2000.0, 0x00FF00},
        {CPageMap::kRailroadZoomId, 2, 5000.0, 0x0000FF},
        {CPageMap::kHighwayZoomId, 3, 10000.0, 0x123456},
        {CPageMap::kTownsZoomId, 4, 35000.0, 0x00FFFF},
    };
    CPageMap page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        for (const Element& e : elements) {
            plat::ComboBox combo = page.GetCombo(e.zoomId);
            EXPECT_EQ(combo.GetCurSel(), FindNearestZoomLimit(20000.0));
            ASSERT_NE(page.ColourButton(e.entry), nullptr);
            EXPECT_EQ(page.ColourButton(e.entry)->GetColour(), Color(0x111111 * (e.entry + 1)));
            // The zooms used are rows of the limit table themselves, so the nearest row gives back
            // exactly the same number when OK stores it.
            combo.SetCurSel(FindNearestZoomLimit(e.zoom));
            page.ColourButton(e.entry)->SetColour(e.colour);
        }
        EXPECT_EQ(page.GetCombo(CPageMap::kLabelsZoomId).GetCurSel(),
                  FindNearestZoomLimit(50000.0));
        EXPECT_EQ(page.GetCheck(CPageMap::kShowMapId), 1);
        page.GetCombo(CPageMap::kLabelsZoomId).SetCurSel(FindNearestZoomLimit(100000.0));
        Click(page, CPageMap::kShowMapId);
        PressOk(sheet);
    });
    for (const Element& e : elements) {
        SCOPED_TRACE(e.entry);
        const ZoomFillSetting& stored = Profile().zoomColors[static_cast<std::size_t>(e.entry)];
        EXPECT_DOUBLE_EQ(stored.zoom, e.zoom);
        EXPECT_EQ(stored.fill.GetBrushColor(), e.colour);
        EXPECT_EQ(stored.fill.GetPenColor(), e.colour);
    }
    EXPECT_DOUBLE_EQ(Profile().labelZoom, 100000.0);
    EXPECT_FALSE(Profile().showMap);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kMap);
}

// Zooms are stored in metres whatever the unit. 7000 m is about 4.35 miles, so the nearest row
// reads 5ml in US units and 5km in metric; 10 miles are 10 * 1609.344 = 16093.44 m.
TEST_F(PageMapTest, ZoomLabelsFollowTheDistanceUnit) {
    struct Case {
        bool us;
        const wchar_t* shown; // the row nearest to 7 km
        const wchar_t* ten;
        double tenMetres;
    };
    const Case cases[] = {
        {false, L"5km", L"10km", 10000.0},
        {true, L"5ml", L"10ml", 16093.44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us ? "US" : "metric");
        UseUnits(c.us);
        Profile().zoomColors[0].zoom = 7000.0;
        CPageMap page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            for (const int id : {CPageMap::kWaterZoomId, CPageMap::kTownsZoomId}) {
                // Every combo was filled after the labels were built in this unit.
                EXPECT_GE(page.GetCombo(id).FindStringExact(-1, c.ten), 0) << id;
            }
            plat::ComboBox water = page.GetCombo(CPageMap::kWaterZoomId);
            EXPECT_EQ(water.GetLBText(water.GetCurSel()), c.shown);
            // The row is picked by its label, not its index, so the metres stored afterwards show
            // that label and value belong together.
            water.SetCurSel(water.FindStringExact(-1, c.ten));
            PressOk(sheet);
        });
        EXPECT_NEAR(Profile().zoomColors[0].zoom, c.tenMetres, 0.1);
    }
}

// "Alt. colors..." ends with OK: the scheme and the altitude fills change at once; the sheet's
// Cancel (the frame restoring its snapshot) brings both back.
TEST_F(PageMapTest, AltitudeColoursAreLiveUntilTheSheetIsCancelled) {
    CColorScheme saved;
    saved.SetName(L"Saved");
    for (int i = 0; i < CColorScheme::kColorCount; ++i) {
        saved.SetColor(i, static_cast<Color>(0x0000FF + 0x000400 * i));
    }
    settings.colorSchemes.RemoveAll();
    settings.colorSchemes.Add(saved);
    const CColorScheme before = [&] {
        CColorScheme copy;
        copy.CopyFrom(Profile().altClr);
        return copy;
    }();
    const auto fillsBefore = Profile().altitudeFills;
    ASSERT_FALSE(before.Equals(saved));
    // Taken after the saved scheme is in the settings and before the page opens, so it holds the
    // profile's old scheme and fills.
    TakeSnapshot();

    CPageMap page;
    bool changedLive = false;
    bool fillsLive = false;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The answer to the dialog is set up before the click, because Click() returns only once
        // the modal dialog has closed. The sheet may be modal itself, so the wait is for a modal
        // widget other than the sheet.
        test::When([&] { return QApplication::activeModalWidget() != sheet.Widget(); },
                   [&] {
                       QWidget* colours = QApplication::activeModalWidget();
                       auto* combo = colours->findChild<QComboBox*>();
                       ASSERT_NE(combo, nullptr);
                       ASSERT_EQ(combo->count(), 1);
                       combo->setCurrentIndex(0);
                       // setCurrentIndex() does not emit activated(), which Qt keeps for a choice
                       // by the user, so it is sent by hand.
                       Q_EMIT combo->activated(0);
                       QCoreApplication::processEvents();
                       EXPECT_TRUE(test::Click(colours, "OK"));
                   });
        Click(page, CPageMap::kAltColorsId);
        // Checked between the dialog's OK and the sheet's end, so a change seen here did not wait
        // for the sheet. Fill 0 belongs to altitude 0 and fill 99 to 99 * 50 = 4950.
        changedLive = Profile().altClr.Equals(saved);
        fillsLive = Profile().altitudeFills[0].GetBrushColor() == Profile().AltitudeColor(0.0) &&
                    Profile().altitudeFills[0].GetBrushColor() == saved.GetColor(0) &&
                    Profile().altitudeFills[99].GetPenColor() == Profile().AltitudeColor(99 * 50.0);
        PressCancel(sheet);
    });
    EXPECT_TRUE(changedLive);
    EXPECT_TRUE(fillsLive);
    RestoreSnapshot();
    EXPECT_TRUE(Profile().altClr.Equals(before));
    EXPECT_TRUE(Profile().altitudeFills == fillsBefore);
}

// No snapshot is restored here, so equality at the end shows that cancelling the dialog itself
// leaves scheme and fills alone.
TEST_F(PageMapTest, AltitudeColoursCancelledChangeNothing) {
    const auto fillsBefore = Profile().altitudeFills;
    CColorScheme before;
    before.CopyFrom(Profile().altClr);
    CPageMap page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        test::When([&] { return QApplication::activeModalWidget() != sheet.Widget(); },
                   [&] { EXPECT_TRUE(test::Click(QApplication::activeModalWidget(), "Cancel")); });
        Click(page, CPageMap::kAltColorsId);
        PressCancel(sheet);
    });
    EXPECT_TRUE(Profile().altClr.Equals(before));
    EXPECT_TRUE(Profile().altitudeFills == fillsBefore);
}

// Profile() still returns the fixture's own profile, seeded in SetUp(), so it can show that OK
// wrote nothing: the bar moved to 3 leaves terrainResolution at 1.
TEST_F(PageMapTest, WithoutProfileTheControlsStayEmpty) {
    SetEditedMapProfile(nullptr);
    CPageMap page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(page.GetCombo(CPageMap::kWaterZoomId).GetCount(), 0);
        EXPECT_EQ(page.GetTrackPos(CPageMap::kTerrainId), 0);
        page.SetTrackPos(CPageMap::kTerrainId, 3);
        Click(page, CPageMap::kAltColorsId); // no profile: no dialog
        PressOk(sheet);
    });
    EXPECT_EQ(Profile().terrainResolution, 1);
    EXPECT_DOUBLE_EQ(Profile().zoomColors[0].zoom, 20000.0);
    EXPECT_TRUE(Profile().showMap);
}

TEST_F(PageMapTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        Profile().terrainResolution = -2;
        CPageMap page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageMap_") + screen.tag);
        });
    });
}

} // namespace
