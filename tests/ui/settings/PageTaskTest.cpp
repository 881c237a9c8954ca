// ctest-labels: locale
#include "ui/settings/PageTask.h"

#include "core/geo/Units.h"
#include "navdata/task/ObsZone.h"
#include "ui/colours/ColourPicker.h"

#include "SettingsSheetFixture.h"

#include <QComboBox>
#include <cmath>
#include <string>

// The task-zone page over the live settings' default zones and first map profile, alone in a
// sheet of the program's kind.

namespace {

using P = CPageTask;

// The zones hold their angles in radians while the page shows degrees: multiply by this to fill a
// zone, divide by it to read one back.
constexpr double kDeg = kRadiansPerDegree;
const std::wstring kInvalid = L"Invalid entry on page [Task]!";

// Gives the three default zones and the first profile known values, with helpers to work the
// page's controls and to read the message boxes that were shown.
class PageTaskTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        // The zones differ in style, radii and angles, so a value loaded from or stored into the
        // wrong zone shows up. Radii are whole metres and angles are given in degrees.
        SetZone(settings.taskOptions.ozStart, CObsZone::kStyleFixed, 3000, 0, 90.0, 0.0, 45.5);
        SetZone(settings.taskOptions.ozPoint, CObsZone::kStyleSymmetric, 500, 0, 180.0, 0.0, 0.0);
        SetZone(settings.taskOptions.ozFinish, CObsZone::kStyleNext, 1000, 200, 45.0, 180.0, 0.0);
        // Must follow SetZone, which clears the flag. Tests that need the fields governed by Line
        // only have to switch it off again.
        settings.taskOptions.ozStart.line = true;
        CMapProfile& profile = Profile();
        profile.taskColor.SetColor(0x0000FF);
        profile.ozFill.SetColor(0x00FFFF);
        // This style and the flag below differ from what the page shows without a profile, row 1
        // and an empty box, so the two cases can be told apart.
        profile.ozFillStyle = 2;
        profile.showTask = true;
    }

    static void SetZone(CObsZone& zone, int style, int r1, int r2, double a1, double a2,
                        double a12) {
        zone.style = style;
        zone.r1 = r1;
        zone.r2 = r2;
        zone.a1 = a1 * kDeg;
        zone.a2 = a2 * kDeg;
        zone.a12 = a12 * kDeg;
        zone.line = false;
        // Starts as false so that a test can see a zone being stored: storing sets it to true.
        zone.useDefaults = false;
    }

    static void Choose(P& page, int id, int index) {
        // A failed ASSERT leaves only this helper, and the calling test goes on with the old
        // selection.
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(id), index));
    }
    static bool Enabled(const P& page, int id) { return page.GetDlgItem(id)->isEnabled(); }
    std::size_t Boxes() const { return boxes.ShownBoxes().size(); }
    // Needs at least one box, since back() on an empty list is undefined; callers assert the count
    // first.
    const std::wstring& LastBox() const { return boxes.ShownBoxes().back().text; }
};

TEST_F(PageTaskTest, OpensOnTheStartZone) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox types = page.GetCombo(P::kTypeId);
        ASSERT_EQ(types.GetCount(), 3);
        EXPECT_EQ(types.GetLBText(0), L"Start");
        EXPECT_EQ(types.GetLBText(1), L"Point");
        EXPECT_EQ(types.GetLBText(2), L"Finish");
        EXPECT_EQ(types.GetCurSel(), 0);
        EXPECT_EQ(page.ShownType(), P::kStart);
        EXPECT_EQ(page.GetCombo(P::kDirectionId).GetCount(), 5);
        EXPECT_EQ(page.GetCombo(P::kDirectionId).GetCurSel(), 0); // Fixed
        // An angle shows a decimal only when it has one, 45.5 here but plain 90 below, while a
        // distance keeps two: 3000 metres become 3.00km.
        EXPECT_EQ(Text(page, P::kAngle12Id), L"45.5\u00B0");
        EXPECT_EQ(Text(page, P::kRadius1Id), L"3.00km");
        EXPECT_EQ(Text(page, P::kAngle1Id), L"90\u00B0");
        EXPECT_EQ(Text(page, P::kRadius2Id), L"0.00km");
        EXPECT_EQ(Text(page, P::kAngle2Id), L"0\u00B0");
        EXPECT_EQ(page.GetCombo(P::kAngle1Id).GetCount(), 4);
        EXPECT_EQ(page.GetCheck(P::kLineOnlyId), 1);
        // Stops here if the colour control is missing, since the next line goes through the
        // pointer.
        ASSERT_NE(page.ZoneColour(), nullptr);
        EXPECT_EQ(page.ZoneColour()->GetColour(), Color{0x00FFFF});
        EXPECT_EQ(page.TaskColour()->GetColour(), Color{0x0000FF});
        EXPECT_EQ(page.GetCombo(P::kZoneFillId).GetCurSel(), 2);
        EXPECT_EQ(page.GetCheck(P::kShowTaskId), 1);
    });
}

TEST_F(PageTaskTest, DirectionAndLineOnlyEnableTheFieldsTheyGovern) {
    // SetUp leaves Line only on for the start zone; with it off, the fields below begin enabled.
    settings.taskOptions.ozStart.line = false;
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // The fields and labels that Line only governs. The first radius is left out because it
        // stays in use for a line, and the 12 angle because it follows the direction.
        const int lineFields[] = {P::kAngle1Id,       P::kAngle1LabelId, P::kRadius2Id,
                                  P::kRadius2LabelId, P::kAngle2Id,      P::kAngle2LabelId};
        EXPECT_TRUE(Enabled(page, P::kAngle12Id));
        // The two rules are tried one at a time and then together, to show that neither undoes the
        // other: the direction acts on the 12 angle alone, and Line only on the listed fields
        // alone.
        Choose(page, P::kDirectionId, 1); // Symmetric
        EXPECT_FALSE(Enabled(page, P::kAngle12Id));
        EXPECT_FALSE(Enabled(page, P::kAngle12LabelId));
        for (const int id : lineFields) {
            EXPECT_TRUE(Enabled(page, id)) << id;
        }
        Click(page, P::kLineOnlyId);
        for (const int id : lineFields) {
            EXPECT_FALSE(Enabled(page, id)) << id;
        }
        EXPECT_TRUE(Enabled(page, P::kRadius1Id));
        Choose(page, P::kDirectionId, 0); // Fixed
        EXPECT_TRUE(Enabled(page, P::kAngle12Id));
        Click(page, P::kLineOnlyId);
        for (const int id : lineFields) {
            EXPECT_TRUE(Enabled(page, id)) << id;
        }
        // A zone loaded applies both rules: the point zone is symmetric.
        Choose(page, P::kTypeId, 1);
        EXPECT_FALSE(Enabled(page, P::kAngle12Id));
    });
}

TEST_F(PageTaskTest, SwitchingTheTypeStoresTheZoneShownAndLoadsTheNext) {
    // The two zones get opposite flags, so the check box has to change when the finish zone is
    // loaded.
    settings.taskOptions.ozStart.line = false;
    settings.taskOptions.ozFinish.line = true;
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // A plain number is read in the distance unit, kilometres here, so 5 is stored as 5000
        // metres.
        SetText(page, P::kRadius1Id, L"5");
        SetText(page, P::kAngle1Id, L"45");
        Choose(page, P::kDirectionId, 3); // Previous
        // Nothing has been confirmed with OK at this point: choosing another type is itself what
        // writes the edited start zone into the live settings and then fills the fields from the
        // finish zone.
        Choose(page, P::kTypeId, 2);      // Finish
        EXPECT_EQ(page.ShownType(), P::kFinish);
        const CObsZone& start = settings.taskOptions.ozStart;
        EXPECT_EQ(start.r1, 5000);
        EXPECT_NEAR(start.a1, 45.0 * kDeg, 1e-12);
        EXPECT_EQ(start.style, CObsZone::kStylePrevious);
        EXPECT_FALSE(start.line);
        EXPECT_TRUE(start.useDefaults);
        EXPECT_EQ(Text(page, P::kRadius1Id), L"1.00km");
        EXPECT_EQ(Text(page, P::kRadius2Id), L"0.20km");
        EXPECT_EQ(Text(page, P::kAngle2Id), L"180\u00B0");
        EXPECT_EQ(page.GetCombo(P::kDirectionId).GetCurSel(), 2); // Next
        EXPECT_EQ(page.GetCheck(P::kLineOnlyId), 1);
        // A field that Line only disables keeps the zone's value, whatever it holds.
        SetText(page, P::kAngle2Id, L"oops");
        // Leaving the finish zone stores it. The unreadable text sits in a disabled field, so it
        // is skipped: the angle stays at 180 degrees, no box appears and the switch goes through.
        Choose(page, P::kTypeId, 0);
        EXPECT_EQ(page.ShownType(), P::kStart);
        EXPECT_NEAR(settings.taskOptions.ozFinish.a2, 180.0 * kDeg, 1e-12);
        EXPECT_EQ(Boxes(), 0u);
    });
}

TEST_F(PageTaskTest, ABadRadiusKeepsTheTypeAndShowsTheMessage) {
    settings.taskOptions.ozStart.line = false;
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // The three edits lie on both sides of the failure. The fields are read in the order 12
        // angle, first radius, first angle, and reading stops at the first bad one.
        SetText(page, P::kAngle12Id, L"10");
        SetText(page, P::kRadius1Id, L"abc");
        SetText(page, P::kAngle1Id, L"30");
        Choose(page, P::kTypeId, 1); // Point
        ASSERT_EQ(Boxes(), 1u);
        EXPECT_EQ(LastBox(), kInvalid);
        // The combo box had already moved to Point when the store failed, so the page has to set
        // it back to match the zone it still shows.
        EXPECT_EQ(page.GetCombo(P::kTypeId).GetCurSel(), 0);
        EXPECT_EQ(page.ShownType(), P::kStart);
        EXPECT_EQ(Text(page, P::kRadius1Id), L"abc");
        EXPECT_EQ(FocusedId(page), P::kRadius1Id);
        // The angle before the bad field reached the zone, the one after it not.
        const CObsZone& start = settings.taskOptions.ozStart;
        EXPECT_NEAR(start.a12, 10.0 * kDeg, 1e-12);
        EXPECT_EQ(start.r1, 3000);
        EXPECT_NEAR(start.a1, 90.0 * kDeg, 1e-12);
        // Put right, the switch goes through.
        SetText(page, P::kRadius1Id, L"2");
        // The zone is read from the start again. The 30 degrees typed before the failure are still
        // in their field and are stored this time, and a box count still at 1 means no new
        // message.
        Choose(page, P::kTypeId, 1);
        EXPECT_EQ(Boxes(), 1u);
        EXPECT_EQ(page.ShownType(), P::kPoint);
        EXPECT_EQ(start.r1, 2000);
        EXPECT_NEAR(start.a1, 30.0 * kDeg, 1e-12);
    });
}

// What a radius or angle field stores into the start zone, by unit system; refused texts show
// the message on OK, store none of the display values and add no change bit.
TEST_F(PageTaskTest, FieldsReadInTheUnitTheyNameOrTheDistanceUnit) {
    struct Case {
        bool us;
        int field;
        const wchar_t* typed;
        bool reads;
        // For a refused text this is the value the zone had before, as set at the start of each
        // pass.
        double stored; // metres or degrees
    };
    // A unit in the text wins over the unit system: 3 km gives 3000 in both. Without one, 2 in the
    // second system are miles, 3218.7 metres, stored as 3219, and 1000 ft are 304.8, stored as
    // 305. The angle cases mark the upper limits: the 12 angle takes 360 but not 361, the first
    // angle takes 180 but not 200.
    const Case cases[] = {
        {false, P::kRadius1Id, L"3 km", true, 3000},
        {false, P::kRadius1Id, L"2.5", true, 2500},
        {false, P::kRadius1Id, L"500m", true, 500},
        {false, P::kRadius1Id, L"1 nm", true, 1853},
        {false, P::kRadius1Id, L"1.0004", true, 1000}, // whole metres
        {false, P::kRadius1Id, L"abc", false, 3000},
        {false, P::kRadius1Id, L"-1", false, 3000},
        {true, P::kRadius1Id, L"3 km", true, 3000},
        {true, P::kRadius1Id, L"2", true, 3219}, // statute miles
        {true, P::kRadius1Id, L"1000 ft", true, 305},
        {true, P::kRadius2Id, L"0.5", true, 805},
        {true, P::kRadius2Id, L"x", false, 0},
        {false, P::kAngle12Id, L"90.5", true, 90.5},
        {false, P::kAngle12Id, L"360", true, 360},
        {false, P::kAngle12Id, L"361", false, 45.5},
        {false, P::kAngle1Id, L"22.5\u00B0", true, 22.5},
        {false, P::kAngle1Id, L"180", true, 180},
        {false, P::kAngle1Id, L"200", false, 90},
        {false, P::kAngle2Id, L"--", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        UseUnits(c.us);
        // Undoes what the case before stored. It also clears Line only, without which the second
        // radius and angle would be disabled and their texts not read.
        SetZone(settings.taskOptions.ozStart, CObsZone::kStyleFixed, 3000, 0, 90.0, 0.0, 45.5);
        Profile().showTask = true;
        // Boxes and change bits add up over the loop, so both are cleared to make the counts below
        // belong to this case alone.
        boxes.Clear();
        ClearSettingsChanges();
        P page;
        // The run ends with IDOK for refused texts too, so the result does not tell the two groups
        // apart; the box, the profile flag and the change bits do.
        EXPECT_EQ(RunPage(page,
                          [&](CZelPropSheet& sheet) {
                              // Serves as a marker for the display values: the profile's flag
                              // turns false only if the page got as far as storing them.
                              Click(page, P::kShowTaskId); // off
                              SetText(page, c.field, c.typed);
                              PressOk(sheet);
                          }),
                  plat::IDOK);
        const CObsZone& zone = settings.taskOptions.ozStart;
        double stored = 0.0;
        switch (c.field) {
        case P::kRadius1Id:
            stored = zone.r1;
            break;
        case P::kRadius2Id:
            stored = zone.r2;
            break;
        case P::kAngle12Id:
            stored = zone.a12 / kDeg;
            break;
        case P::kAngle1Id:
            stored = zone.a1 / kDeg;
            break;
        default:
            stored = zone.a2 / kDeg;
            break;
        }
        // The tolerance covers the way from degrees to radians and back; the radii are whole
        // numbers and match exactly.
        EXPECT_NEAR(stored, c.stored, 1e-9);
        if (c.reads) {
            EXPECT_EQ(Boxes(), 0u);
            EXPECT_FALSE(Profile().showTask);
            EXPECT_TRUE(zone.useDefaults);
            EXPECT_EQ(GetSettingsChanges(), SettingsChange::kTaskOptions);
        } else {
            ASSERT_EQ(Boxes(), 1u);
            EXPECT_EQ(LastBox(), kInvalid);
            EXPECT_TRUE(Profile().showTask);
            EXPECT_EQ(GetSettingsChanges(), 0u);
        }
    }
}

// Switching the type writes the zone left into the live settings; the sheet's Cancel puts the
// snapshot back, zones included.
TEST_F(PageTaskTest, CancelAfterATypeSwitchLeavesTheZonesAsTheyWere) {
    // Taken before the page opens, because the type switch below writes into the live zones well
    // before the sheet is closed.
    TakeSnapshot();
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          SetText(page, P::kRadius1Id, L"9");
                          Choose(page, P::kDirectionId, 4);
                          Choose(page, P::kTypeId, 1);
                          // Shows that the zone really was changed, so the checks after the
                          // restore prove something.
                          EXPECT_EQ(settings.taskOptions.ozStart.r1, 9000);
                          PressCancel(sheet);
                      }),
              plat::IDCANCEL);
    RestoreSnapshot();
    const CObsZone& start = settings.taskOptions.ozStart;
    EXPECT_EQ(start.r1, 3000);
    EXPECT_EQ(start.style, CObsZone::kStyleFixed);
    EXPECT_TRUE(start.line);
    // The type switch had marked the zone as stored, so this flag has to come back along with the
    // radius and the style.
    EXPECT_FALSE(start.useDefaults);
    // A type switch alone records no change bit, even though it writes a zone; after Cancel none
    // may be left.
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

TEST_F(PageTaskTest, OkStoresTheDisplayValues) {
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          // Each control gets a colour of its own, so swapped targets would be
                          // noticed. Pen and brush are both checked below because one picked
                          // colour sets the two of them.
                          page.ZoneColour()->SetColour(0x101010);
                          page.TaskColour()->SetColour(0x202020);
                          page.GetCombo(P::kZoneFillId).SetCurSel(0);
                          PressOk(sheet);
                      }),
              plat::IDOK);
    const CMapProfile& profile = Profile();
    EXPECT_EQ(profile.ozFill.GetBrushColor(), Color{0x101010});
    EXPECT_EQ(profile.ozFill.GetPenColor(), Color{0x101010});
    EXPECT_EQ(profile.taskColor.GetBrushColor(), Color{0x202020});
    EXPECT_EQ(profile.taskColor.GetPenColor(), Color{0x202020});
    EXPECT_EQ(profile.ozFillStyle, 0);
    // The box was not touched, so OK writes back the true it was loaded with.
    EXPECT_TRUE(profile.showTask);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kTaskOptions);
}

TEST_F(PageTaskTest, WithoutAProfileOnlyTheZonesAreStored) {
    // Chosen before the page is made, so the page finds no profile when it loads and none when it
    // stores.
    SetMapPage(-1);
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          // Row 1 and the empty box are the page's own values without a profile;
                          // the first profile holds 2 and true.
                          EXPECT_EQ(page.GetCombo(P::kZoneFillId).GetCurSel(), 1);
                          EXPECT_EQ(page.GetCheck(P::kShowTaskId), 0);
                          SetText(page, P::kRadius1Id, L"4");
                          PressOk(sheet);
                      }),
              plat::IDOK);
    // The zones do not belong to a map profile, so 4 kilometres still arrive as 4000 metres.
    EXPECT_EQ(settings.taskOptions.ozStart.r1, 4000);
    // Profile() still reaches the first profile here, which must keep its values from SetUp and
    // not take over the ones the page showed.
    EXPECT_TRUE(Profile().showTask);
    EXPECT_EQ(Profile().ozFillStyle, 2);
}

TEST_F(PageTaskTest, Snapshots) {
    // With Line only off, the pictures show the start zone with its second radius and both side
    // angles enabled.
    settings.taskOptions.ozStart.line = false;
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageTask_") + screen.tag);
        });
    });
}

} // namespace
