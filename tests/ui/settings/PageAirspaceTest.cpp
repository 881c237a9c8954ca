// ctest-labels: locale
#include "ui/settings/PageAirspace.h"

#include "core/gui/UnitsGui.h"
#include "ui/colours/ColourPicker.h"

#include "SettingsSheetFixture.h"

#include <QComboBox>
#include <QSpinBox>
#include <array>
#include <string>

// The airspace page over the live settings' first map profile, alone in a sheet of the
// program's kind.

namespace {

// The tests start from the profile values written in SetUp, drive a page inside the callback given
// to RunPage, and read the outcome through Entry() and Profile(). The page edits that same
// profile, so a check inside the callback sees what has been stored so far, and a check after
// RunPage sees what closing the sheet left behind.
class PageAirspaceTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, so that the values below are written over whatever it sets
        // up.
        test::SettingsSheetFixture::SetUp();
        // Distinct values per type, so that a mixed-up index shows.
        for (int t = 0; t < CPageAirspace::kTypeCount; ++t) {
            ZoomFillStyleSetting& entry = Profile().airspaceSettings[static_cast<std::size_t>(t)];
            entry.zoom = 20000.0;
            // Fill styles repeat every three types: type 2 gets 2 and type 3 is back at 0, so the
            // fill alone does not identify a type.
            entry.fillStyle = t % 3;
            // The colour does identify the type: type 0 gets 0x010101 and type 3 gets 0x040404.
            // The three channels are equal, so the expected values do not depend on their order.
            entry.fill.SetColor(static_cast<Color>(0x010101 * (t + 1)));
            // Widths run from 1 to 5 and then repeat, so type 3 gets 4 and type 5 gets 1 again.
            // They stay inside the 1 to 10 the width field accepts.
            entry.fill.Pen().SetWidth(1 + t % 5);
        }
        // Starts as true because OK on the page is expected to turn it off; from false that would
        // not show.
        Profile().useFileColor = true;
        Profile().showAirspace = true;
        Profile().hideOffAirspace = false;
        // Differs from the 20000 of the types, so that swapping the two zoom combos would show.
        Profile().airspaceLabelZoom = 50000.0;
    }

    // Returns a reference into the live profile and not a copy, so a call made while the page is
    // open reads what a type switch has just stored.
    const ZoomFillStyleSetting& Entry(int type) {
        return Profile().airspaceSettings[static_cast<std::size_t>(type)];
    }

    // The pilot picks a type in the combo.
    static void ChooseType(CPageAirspace& page, int type) {
        QComboBox* combo = page.GetCombo(CPageAirspace::kTypeId).Qt();
        // A failed assertion here leaves just this helper; the calling test goes on to its next
        // line.
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(type);
        // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the
        // helper emits it itself. The index is set first, so that a handler reading the combo
        // finds the new type.
        Q_EMIT combo->activated(type);
        QCoreApplication::processEvents();
    }
};

// Type 0 is the one shown at the start, so SetUp's formulas give the expected values: fill 0 % 3 =
// 0, width 1 + 0 % 5 = 1 and colour 0x010101.
TEST_F(PageAirspaceTest, ShowsTheFirstTypeAndTheCommonValues) {
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox types = page.GetCombo(CPageAirspace::kTypeId);
        ASSERT_EQ(types.GetCount(), CPageAirspace::kTypeCount);
        EXPECT_EQ(types.GetLBText(0), L"Class A");
        EXPECT_EQ(types.GetLBText(6), L"Control zone");
        EXPECT_EQ(types.GetLBText(14), L"Other");
        EXPECT_EQ(types.GetCurSel(), 0);
        EXPECT_EQ(page.ShownType(), 0);
        const plat::ComboBox fills = page.GetCombo(CPageAirspace::kFillId);
        ASSERT_EQ(fills.GetCount(), 3);
        EXPECT_EQ(fills.GetLBText(1), L"Transparent");
        EXPECT_EQ(fills.GetCurSel(), 0);
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"1");
        ASSERT_NE(page.ColourButton(), nullptr);
        EXPECT_EQ(page.ColourButton()->GetColour(), Color{0x010101});
        // The expected row comes from the same lookup for the stored metres, so the test does not
        // depend on where a limit stands in the list.
        EXPECT_EQ(page.GetCombo(CPageAirspace::kZoomId).GetCurSel(), FindNearestZoomLimit(20000));
        EXPECT_EQ(page.GetCombo(CPageAirspace::kLabelsZoomId).GetCurSel(),
                  FindNearestZoomLimit(50000));
        EXPECT_EQ(page.GetCheck(CPageAirspace::kShowAirspaceId), 1);
        EXPECT_EQ(page.GetCheck(CPageAirspace::kHideInactiveId), 0);
    });
}

// Follows one edited type through the page: switching away stores it, switching back loads it
// again, and OK leaves it stored. Class D is visited in between without an edit and has to come
// out unchanged.
TEST_F(PageAirspaceTest, ChangedTypeKeepsItsValuesAcrossTypeSwitches) {
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        ChooseType(page, 2); // Class C
        EXPECT_EQ(page.ShownType(), 2);
        // SetUp gave type 2 the fill 2 % 3 = 2 and the width 1 + 2 % 5 = 3.
        EXPECT_EQ(page.GetCombo(CPageAirspace::kFillId).GetCurSel(), 2);
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"3");

        page.GetCombo(CPageAirspace::kFillId).SetCurSel(0);
        page.ColourButton()->SetColour(0x0000FF);
        SetText(page, CPageAirspace::kWidthId, L"7");
        ChooseType(page, 3); // Class D shows its own values
        EXPECT_EQ(page.ShownType(), 3);
        // Class D's own fill is 3 % 3 = 0, the same row just picked for Class C, so it is the
        // colour and the width below that tell the two types apart.
        EXPECT_EQ(page.GetCombo(CPageAirspace::kFillId).GetCurSel(), 0);
        EXPECT_EQ(page.ColourButton()->GetColour(), Color{0x040404});
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"4");
        // The switch stored Class C in the live profile already.
        EXPECT_EQ(Entry(2).fillStyle, 0);
        // The page has one colour button, and its colour goes to both the brush and the pen.
        EXPECT_EQ(Entry(2).fill.GetBrushColor(), Color{0x0000FF});
        EXPECT_EQ(Entry(2).fill.GetPenColor(), Color{0x0000FF});
        // The single width field likewise fills both pen dimensions.
        EXPECT_EQ(Entry(2).fill.Pen().GetLogPen().widthX, 7);
        EXPECT_EQ(Entry(2).fill.Pen().GetLogPen().widthY, 7);

        ChooseType(page, 2);
        EXPECT_EQ(page.GetCombo(CPageAirspace::kFillId).GetCurSel(), 0);
        EXPECT_EQ(page.ColourButton()->GetColour(), Color{0x0000FF});
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"7");
        PressOk(sheet);
    });
    EXPECT_EQ(Entry(2).fillStyle, 0);
    EXPECT_EQ(Entry(3).fillStyle, 0); // Class D as it was
    EXPECT_EQ(Entry(3).fill.GetBrushColor(), Color{0x040404});
}

// A type switch changes the live profile; the sheet's Cancel (the frame restoring its
// snapshot) takes that back.
TEST_F(PageAirspaceTest, SheetCancelUndoesTypesStoredBySwitching) {
    // This is a copy of the whole array, since auto drops the reference; the comparison at the end
    // needs the values from before the switches.
    const auto before = Profile().airspaceSettings;
    // The snapshot has to be taken before the page runs, because the type switches below already
    // write to the profile.
    TakeSnapshot();
    CPageAirspace page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        ChooseType(page, 2);
        page.GetCombo(CPageAirspace::kFillId).SetCurSel(1);
        // Leaving type 2 is what stores its new fill; the next line checks that it reached the
        // profile before Cancel.
        ChooseType(page, 0);
        EXPECT_EQ(Entry(2).fillStyle, 1);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, plat::IDCANCEL);
    RestoreSnapshot();
    EXPECT_TRUE(Profile().airspaceSettings == before);
    EXPECT_TRUE(Profile().useFileColor);
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

// OK counts as a change of the airspace settings even when no control was touched: the file
// colours go off and kAirspace is reported, while the values shown are written back as they were.
TEST_F(PageAirspaceTest, OkWithoutChangeTurnsTheFileColoursOff) {
    CPageAirspace page;
    EXPECT_EQ(RunPage(page, [&](CZelPropSheet& sheet) { PressOk(sheet); }), plat::IDOK);
    EXPECT_FALSE(Profile().useFileColor);
    EXPECT_TRUE(Profile().showAirspace);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kAirspace);
    EXPECT_EQ(Entry(0).fill.GetBrushColor(), Color{0x010101});
}

// The labels zoom and the two check boxes belong to the profile as a whole, whereas kZoomId
// belongs to the type shown, here type 0. OK has to store both kinds.
TEST_F(PageAirspaceTest, CommonValuesAreStoredOnOk) {
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        page.GetCombo(CPageAirspace::kLabelsZoomId).SetCurSel(FindNearestZoomLimit(10000));
        page.GetCombo(CPageAirspace::kZoomId).SetCurSel(FindNearestZoomLimit(200000));
        // A click toggles the box, so show goes from true to false, and hide, on the next line,
        // from false to true.
        Click(page, CPageAirspace::kShowAirspaceId);
        Click(page, CPageAirspace::kHideInactiveId);
        PressOk(sheet);
    });
    EXPECT_DOUBLE_EQ(Profile().airspaceLabelZoom, 10000.0);
    EXPECT_DOUBLE_EQ(Entry(0).zoom, 200000.0);
    EXPECT_FALSE(Profile().showAirspace);
    EXPECT_TRUE(Profile().hideOffAirspace);
}

TEST_F(PageAirspaceTest, TypedWidthOutsideTheSpinRangeIsClampedWhenTheFieldIsLeft) {
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The field needs the focus first, because it is losing it, two lines down, that clamps 25
        // to 10.
        Focus(page, CPageAirspace::kWidthId);
        SetText(page, CPageAirspace::kWidthId, L"25");
        Focus(page, CPageAirspace::kZoomId);
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"10");
        // The arrows step from there and show their position in the field.
        auto* spin = page.GetItem<QSpinBox>(CPageAirspace::kWidthSpinId);
        ASSERT_NE(spin, nullptr);
        // The spin already stands at its upper end, so the step up leaves 10; the two steps down
        // then give 9 and 8, and 8 is what OK stores.
        spin->stepUp();
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"10");
        spin->stepDown();
        spin->stepDown();
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"8");
        PressOk(sheet);
    });
    EXPECT_EQ(Entry(0).fill.Pen().GetLogPen().widthX, 8);
}

// Every width as typed, left with OK at once: a number is held to 1 .. 10; anything that does
// not read keeps the sheet open on the field and stores nothing of the page.
TEST_F(PageAirspaceTest, WidthValidation) {
    struct Case {
        const wchar_t* typed;
        bool stored;
        int width;
    };
    // Numbers out of range move to the nearer end, so 25 gives 10 and -3 gives 1. Blanks around
    // the number and a plus sign are accepted. The last entry is too large for a 32-bit int and
    // counts as unreadable instead of being clamped to 10.
    const Case cases[] = {
        {L"7", true, 7},    {L"1", true, 1},    {L"10", true, 10},          {L"25", true, 10},
        {L"0", true, 1},    {L"-3", true, 1},   {L" 4 ", true, 4},          {L"+5", true, 5},
        {L"", false, 0},    {L"abc", false, 0}, {L"2.5", false, 0},         {L"2,5", false, 0},
        {L"3px", false, 0}, {L"1e1", false, 0}, {L"99999999999", false, 0},
    };
    // The pen width has no distance unit, so the same table has to hold under both settings.
    for (const bool us : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (us ? "US " : "metric ")
                                            << std::string(c.typed, c.typed + wcslen(c.typed)));
            UseUnits(us);
            ClearSettingsChanges();
            // These values are set again in each round because a stored case leaves both flags
            // false and another width behind.
            Profile().useFileColor = true;
            Profile().showAirspace = true;
            // No case in the table stores a 2, so a width of 2 afterwards means that nothing was
            // written.
            Profile().airspaceSettings[0].fill.Pen().SetWidth(2);
            CPageAirspace page;
            int focus = -1;
            const int result = RunPage(page, [&](CZelPropSheet& sheet) {
                // This second edit is valid by itself. With an unreadable width it must not be
                // stored either, which shows that the page checks before it writes.
                Click(page, CPageAirspace::kShowAirspaceId);
                SetText(page, CPageAirspace::kWidthId, c.typed);
                PressOk(sheet);
                // Read inside the callback, while the page still exists; after a refused OK the
                // focus should be on the width field.
                focus = FocusedId(page);
            });
            // A refused OK does not end the sheet, so the run finishes as IDCANCEL instead of
            // IDOK.
            EXPECT_EQ(result, c.stored ? plat::IDOK : plat::IDCANCEL);
            if (c.stored) {
                EXPECT_EQ(Entry(0).fill.Pen().GetLogPen().widthX, c.width);
                EXPECT_FALSE(Profile().showAirspace);
                EXPECT_FALSE(Profile().useFileColor);
                EXPECT_EQ(GetSettingsChanges(), SettingsChange::kAirspace);
            } else {
                EXPECT_EQ(focus, CPageAirspace::kWidthId);
                EXPECT_EQ(Entry(0).fill.Pen().GetLogPen().widthX, 2);
                EXPECT_TRUE(Profile().showAirspace);
                EXPECT_TRUE(Profile().useFileColor);
                EXPECT_EQ(GetSettingsChanges(), 0u);
            }
        }
    }
}

TEST_F(PageAirspaceTest, WidthThatDoesNotReadKeepsTheTypeShown) {
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet&) {
        SetText(page, CPageAirspace::kWidthId, L"x");
        ChooseType(page, 4);
        EXPECT_EQ(page.ShownType(), 0);
        // ChooseType had already moved the combo to 4, so the page has to set it back to the type
        // whose values are still shown.
        EXPECT_EQ(page.GetCombo(CPageAirspace::kTypeId).GetCurSel(), 0);
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"x");
        EXPECT_EQ(FocusedId(page), CPageAirspace::kWidthId);
    });
    EXPECT_EQ(Entry(0).fill.Pen().GetLogPen().widthX, 1);
}

// The zoom combos label the limits in the distance unit and store metres.
TEST_F(PageAirspaceTest, ZoomLimitsInEitherDistanceUnit) {
    struct Case {
        bool us;
        double stored;
        const wchar_t* shown;
        double tenUnits; // metres of the "10" row
    };
    // 7000 m is not a row: in kilometres it lies 2000 m from 5 and 3000 m from 10, so 5km is
    // shown. In miles, 5 is about 8047 m and again the nearest. Ten miles are 10 * 1609.344 =
    // 16093.44 m.
    const Case cases[] = {
        {false, 7000.0, L"5km", 10000.0},
        {true, 7000.0, L"5ml", 16093.44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us ? "US" : "metric");
        // The unit has to be set before the page is created, since the combo rows carry it in
        // their text.
        UseUnits(c.us);
        Profile().airspaceSettings[0].zoom = c.stored;
        CPageAirspace page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            plat::ComboBox zoom = page.GetCombo(CPageAirspace::kZoomId);
            EXPECT_EQ(zoom.GetLBText(zoom.GetCurSel()), c.shown);
            const int ten = zoom.FindStringExact(-1, c.us ? L"10ml" : L"10km");
            ASSERT_GE(ten, 0);
            zoom.SetCurSel(ten);
            PressOk(sheet);
        });
        EXPECT_NEAR(Entry(0).zoom, c.tenUnits, 0.1);
    }
}

TEST_F(PageAirspaceTest, WithoutProfileNothingIsShownOrStored) {
    // The page gets no profile to edit, while the fixture's Profile() can still be read to show
    // that it was left alone.
    SetEditedMapProfile(nullptr);
    const auto before = Profile().airspaceSettings;
    CPageAirspace page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(page.GetCombo(CPageAirspace::kLabelsZoomId).GetCount(), 0);
        EXPECT_EQ(Text(page, CPageAirspace::kWidthId), L"");
        // The switch and the OK would normally both store, so both are tried without a profile.
        ChooseType(page, 5);
        PressOk(sheet);
    });
    EXPECT_TRUE(Profile().airspaceSettings == before);
    EXPECT_TRUE(Profile().useFileColor);
}

TEST_F(PageAirspaceTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        CPageAirspace page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            // Type 2 gives the picture a fill, width and colour that differ from those the page
            // opens with.
            ChooseType(page, 2);
            Snapshot(sheet, std::string("PageAirspace_") + screen.tag);
        });
    });
}

} // namespace
