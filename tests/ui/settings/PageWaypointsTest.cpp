// ctest-labels: locale
#include "ui/settings/PageWaypoints.h"

#include "core/gui/UnitsGui.h"

#include "SettingsSheetFixture.h"

#include <QComboBox>
#include <cstddef>
#include <string>

// The waypoint page over the live settings' first map profile, alone in a sheet of the
// program's kind.

namespace {

using P = CPageWaypoints;

// The row of "Castle" in the kind list and its index in the profile's settings. The values SetUp
// gives it differ from those of kind 1 in every field but the length, so a page that kept showing
// kind 1 would be noticed.
constexpr int kCastle = 16;

class PageWaypointsTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        // The remembered kind is static and outlives a page object; a kind left by an earlier test
        // would change which one the first page opens with.
        P::ResetRememberedKind();
        // Distinct values per kind, so that a mixed-up index shows.
        for (int k = 0; k < P::kKindCount; ++k) {
            // A reference into the live profile, so the assignments below change what the page
            // will read.
            LabelStyleValue& entry = Entry(k);
            entry.zoom = k % 2 == 0 ? 5000.0 : 50000.0;
            // A length of 0 is the list's "Complete"; 8 reads "8".
            entry.len = k % 3 == 0 ? 0 : 8;
            // The label list has ten rows, so the remainder stays a valid row. The two labels of a
            // kind differ: kind 1 gets 1 and 2, kind 9 gets 9 and 0.
            entry.label1 = k % 10;
            entry.label2 = (k + 1) % 10;
            // The two colour flags are opposites, so that swapped check boxes show.
            entry.col1 = k % 2 == 0;
            entry.col2 = k % 2 == 1;
            entry.singleLine = k % 4 == 0;
        }
        Profile().waypointMaxVisible = 150;
        Profile().showWp = true;
    }
    void TearDown() override {
        P::ResetRememberedKind();
        test::SettingsSheetFixture::TearDown();
    }

    // The kind is the index itself and is not checked here: it must lie from 0 to kKindCount - 1.
    // The profile is looked up on each call, so the entry belongs to the current map page.
    LabelStyleValue& Entry(int kind) {
        return Profile().waypointSettings[static_cast<std::size_t>(kind)];
    }

    // The pilot picks an entry of a combo box.
    static void Choose(P& page, int id, int index) {
        // A failed assertion leaves only this helper; the calling steps run on with the old
        // selection, and the test counts as failed.
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(id), index));
    }
    // Gives an empty string when nothing is selected, so that the text of row -1 is not asked for.
    static std::wstring Selected(const P& page, int id) {
        const plat::ComboBox combo = page.GetCombo(id);
        return combo.GetCurSel() >= 0 ? combo.GetLBText(combo.GetCurSel()) : std::wstring();
    }
};

TEST_F(PageWaypointsTest, FirstOpeningShowsWaypointAndOkRemembersTheKindShown) {
    P first;
    // An assertion that fails inside the steps leaves just the lambda. The sheet is then
    // cancelled, so the result check fails as well.
    EXPECT_EQ(RunPage(first,
                      [&](CZelPropSheet& sheet) {
                          const plat::ComboBox kinds = first.GetCombo(P::kKindId);
                          ASSERT_EQ(kinds.GetCount(), P::kKindCount);
                          EXPECT_EQ(kinds.GetLBText(0), L"Unknown");
                          EXPECT_EQ(kinds.GetLBText(17), L"Intersection");
                          // With no kind remembered the page opens on kind 1, not on row 0.
                          EXPECT_EQ(Selected(first, P::kKindId), L"Waypoint");
                          EXPECT_EQ(first.ShownKind(), 1);
                          Choose(first, P::kKindId, kCastle);
                          // The page follows the combo box at once, but the kind is remembered
                          // only through OK.
                          EXPECT_EQ(first.ShownKind(), kCastle);
                          PressOk(sheet);
                      }),
              plat::IDOK);
    EXPECT_EQ(P::RememberedKind(), kCastle);

    P second;
    // These steps press no key, so the sheet is cancelled after them. That is what the last check
    // of this test relies on.
    RunPage(second, [&](CZelPropSheet&) {
        EXPECT_EQ(Selected(second, P::kKindId), L"Castle");
        EXPECT_EQ(second.ShownKind(), kCastle);
        // Castle's own values: 16 is even, 16 % 3 != 0, label kinds 6 and 7.
        EXPECT_EQ(second.GetCombo(P::kZoomId).GetCurSel(), FindNearestZoomLimit(5000.0));
        EXPECT_EQ(Selected(second, P::kLabelOneId), L"Required Mc");
        EXPECT_EQ(Selected(second, P::kLabelTwoId), L"Required L/D");
        EXPECT_EQ(Selected(second, P::kLengthId), L"8");
        EXPECT_EQ(second.GetCheck(P::kColourOneId), 1);
        EXPECT_EQ(second.GetCheck(P::kColourTwoId), 0);
        EXPECT_EQ(second.GetCheck(P::kSingleLineId), 1);
    });
    // Cancel keeps the kind of the last OK.
    EXPECT_EQ(P::RememberedKind(), kCastle);
}

TEST_F(PageWaypointsTest, ShowsTheProfileAndTheTablesOfLabelsAndLengths) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox labels = page.GetCombo(P::kLabelOneId);
        // Asserted, not just expected, because the rows read below must exist.
        ASSERT_EQ(labels.GetCount(), 10);
        EXPECT_EQ(labels.GetLBText(0), L"None");
        EXPECT_EQ(labels.GetLBText(8), L"Team code");
        EXPECT_EQ(labels.GetLBText(9), L"Frequency");
        const plat::ComboBox lengths = page.GetCombo(P::kLengthId);
        // A row number is not the length it stands for: row 8 reads 16. The length of 8 is
        // therefore checked by its text further down.
        ASSERT_EQ(lengths.GetCount(), 9);
        EXPECT_EQ(lengths.GetLBText(0), L"Complete");
        EXPECT_EQ(lengths.GetLBText(8), L"16");
        // Kind 1: zoom 50 km, length 8, labels Name and Code, second label coloured.
        EXPECT_EQ(page.GetCombo(P::kZoomId).GetCurSel(), FindNearestZoomLimit(50000.0));
        EXPECT_EQ(Selected(page, P::kLabelOneId), L"Name");
        EXPECT_EQ(Selected(page, P::kLabelTwoId), L"Code");
        EXPECT_EQ(Selected(page, P::kLengthId), L"8");
        EXPECT_EQ(page.GetCheck(P::kColourOneId), 0);
        EXPECT_EQ(page.GetCheck(P::kColourTwoId), 1);
        // The count and the show box belong to the whole profile, not to the kind shown.
        EXPECT_EQ(Text(page, P::kMaxVisibleId), L"150");
        EXPECT_EQ(page.GetCheck(P::kShowId), 1);
    });
}

TEST_F(PageWaypointsTest, SwitchingTheKindStoresTheShownOneAndOkAddsItsBit) {
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          Choose(page, P::kLengthId, 0);   // Complete
                          Choose(page, P::kLabelOneId, 9); // Frequency
                          Choose(page, P::kLabelTwoId, 0); // None
                          Click(page, P::kSingleLineId);   // on
                          Choose(page, P::kZoomId, 0);
                          // Leaving kind 1 moves its fields from the controls into the profile
                          // before kind 2 is loaded into the same controls.
                          Choose(page, P::kKindId, 2); // Mountain top
                          // The kind left is in the profile at once; the new one shows.
                          EXPECT_EQ(Entry(1).len, 0);
                          EXPECT_EQ(Entry(1).label1, 9);
                          EXPECT_EQ(Entry(1).label2, 0);
                          EXPECT_TRUE(Entry(1).singleLine);
                          // Kind 2 has label 2, which reads "Code"; the "Frequency" chosen for
                          // kind 1 must not stay in the box.
                          EXPECT_EQ(Selected(page, P::kLabelOneId), L"Code");
                          Choose(page, P::kKindId, 1);
                          EXPECT_EQ(Selected(page, P::kLabelOneId), L"Frequency");
                          EXPECT_EQ(page.GetCheck(P::kSingleLineId), 1);
                          // Changed after the last switch of kind, so only OK can bring this one
                          // into the profile.
                          Click(page, P::kColourOneId);
                          Click(page, P::kShowId);
                          // Blanks around the number are accepted.
                          SetText(page, P::kMaxVisibleId, L" 42 ");
                          PressOk(sheet);
                      }),
              plat::IDOK);
    EXPECT_TRUE(Entry(1).col1);
    EXPECT_FALSE(Profile().showWp);
    EXPECT_EQ(Profile().waypointMaxVisible, 42);
    // Compared for equality, so a change bit of another page would fail the test too.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kWaypoints);
}

TEST_F(PageWaypointsTest, CancelAfterAKindSwitchLeavesTheProfileAsItWas) {
    // Taken before the page opens, because a switch of kind already writes to the live profile.
    TakeSnapshot();
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          Choose(page, P::kLabelOneId, 9);
                          Choose(page, P::kKindId, kCastle);
                          EXPECT_EQ(Entry(1).label1, 9);
                          PressCancel(sheet);
                      }),
              plat::IDCANCEL);
    // The page does not undo the stored kind itself; copying the snapshot back does, as the frame
    // does after a cancelled sheet.
    RestoreSnapshot();
    EXPECT_EQ(Entry(1).label1, 1);
    // Castle was on show when the sheet was cancelled, yet the remembered kind is still the first
    // one.
    EXPECT_EQ(P::RememberedKind(), 1);
}

// A count that does not read keeps the sheet on the page with the field focused, and nothing
// of the page is stored; once put right, OK stores it.
TEST_F(PageWaypointsTest, MaxVisibleIsValidatedBeforeAnythingIsStored) {
    // The stored value counts for entries that read; refused ones end with the 77 typed
    // afterwards.
    struct Case {
        const wchar_t* typed;
        bool reads;
        int stored;
    };
    // A plus sign reads. Decimals with either separator, trailing letters and a number beyond a
    // 32-bit int do not.
    const Case cases[] = {
        {L"0", true, 0},      {L"500", true, 500},          {L"+7", true, 7},
        {L"abc", false, 150}, {L"1.5", false, 150},         {L"12x", false, 150},
        {L"1,5", false, 150}, {L"99999999999", false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::wstring(c.typed).size() << " chars, case " << (&c - cases));
        // All cases share one profile, and each ends with the show box off. Without this reset the
        // click below would turn it on in the next case.
        Profile().waypointMaxVisible = 150;
        Profile().showWp = true;
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // A valid change beside the count, to show that a refused count holds back the other
            // fields as well.
            Click(page, P::kShowId); // off
            SetText(page, P::kMaxVisibleId, c.typed);
            PressOk(sheet);
            // The page stores everything or nothing.
            EXPECT_EQ(GetSettingsChanges(), c.reads ? SettingsChange::kWaypoints : 0u);
            EXPECT_EQ(Profile().showWp, !c.reads);
            if (!c.reads) {
                EXPECT_EQ(FocusedId(page), P::kMaxVisibleId);
                // No case types 77, so finding it in the profile proves that the second OK stored
                // it.
                SetText(page, P::kMaxVisibleId, L"77");
                PressOk(sheet);
                EXPECT_EQ(GetSettingsChanges(), SettingsChange::kWaypoints);
            }
        });
        EXPECT_EQ(result, plat::IDOK);
        EXPECT_EQ(Profile().waypointMaxVisible, c.reads ? c.stored : 77);
        EXPECT_FALSE(Profile().showWp);
    }
}

TEST_F(PageWaypointsTest, WithoutAProfileTheControlsStayEmptyAndNothingIsStored) {
    // Page -1 has no map, which leaves the edited profile null.
    SetMapPage(-1);
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          EXPECT_EQ(page.GetCombo(P::kKindId).GetCount(), 0);
                          EXPECT_EQ(Text(page, P::kMaxVisibleId), L"");
                          PressOk(sheet);
                      }),
              plat::IDOK);
    // On a page without a map Profile() gives the first map profile, the one SetUp filled, so a
    // stray write to it would show here.
    EXPECT_EQ(Profile().waypointMaxVisible, 150);
    EXPECT_TRUE(Profile().showWp);
}

TEST_F(PageWaypointsTest, UsUnitsLabelTheZoomLimitsInMiles) {
    // The units are switched before the page opens, as it writes the zoom texts when it is filled.
    UseUnits(true);
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox zoom = page.GetCombo(P::kZoomId);
        // The stored zoom does not depend on the units: the same limit is selected and only its
        // text changes.
        EXPECT_EQ(zoom.GetCurSel(), FindNearestZoomLimit(50000.0));
        int miles = 0;
        for (int i = 0; i < zoom.GetCount(); ++i) {
            miles += zoom.GetLBText(i).find(L"ml") != std::wstring::npos ? 1 : 0;
        }
        // One label in miles is enough; the test leaves open whether short limits read in another
        // unit.
        EXPECT_GT(miles, 0);
    });
}

TEST_F(PageWaypointsTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        // Made inside the body, so that each screen size gets a page laid out for it.
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageWaypoints_") + screen.tag);
        });
    });
}

} // namespace
