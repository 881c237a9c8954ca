// ctest-labels: locale
#include "ui/settings/PagePolar.h"

#include "config/glide/BuiltInPolars.h"

#include "SettingsSheetFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The polar page alone in a sheet of the program's kind, over the live settings.

namespace {

// Finds a built-in polar by its exact name, leading blank and case included. An unknown name fails
// the test but falls back to the first row, so the caller can go on. The figures are in the page's
// form, so a test passes them through PolarPageToSi before they become the system polar.
const CGliderPolar& Row(const std::wstring& name) {
    const auto table = BuiltInPolars();
    const auto it = std::find_if(table.begin(), table.end(),
                                 [&](const CGliderPolar& p) { return p.name == name; });
    EXPECT_NE(it, table.end());
    return it != table.end() ? *it : table.front();
}

class PagePolarTest : public test::SettingsSheetFixture {
protected:
    // Each test starts on the default system polar with no user polars. The length and the data
    // belong together, since the data is read back by that length.
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        settings.system.polar = CGliderPolar::Default();
        settings.userPolars.polarLen = 72;
        settings.userPolars.polars.clear();
    }

    // Decodes the settings anew at each call, so it shows what is stored now. The page's own
    // GetUserPolars can differ from it while the sheet is open.
    std::vector<CGliderPolar> StoredUserPolars() const {
        return CGliderPolar::GetUserPolars(settings.userPolars.polarLen,
                                           settings.userPolars.polars);
    }
    void StoreUserPolars(const std::vector<CGliderPolar>& polars) {
        settings.userPolars.polarLen = 72;
        settings.userPolars.polars = CGliderPolar::SetUserPolars(polars);
    }

    // The pilot picks the entry with this text.
    static void Choose(CPagePolar& page, const std::wstring& name) {
        // Starting at -1 searches the list from its first entry on.
        const int index = page.GetCombo(CPagePolar::kPolarListId).FindStringExact(-1, name);
        ASSERT_TRUE(test::PickComboEntry(page.GetDlgItem(CPagePolar::kPolarListId), index));
    }
    // Meant for a page with an entry selected; without one GetCurSel is -1, which the tests check
    // directly.
    static std::wstring Selected(const CPagePolar& page) {
        const plat::ComboBox list = page.GetCombo(CPagePolar::kPolarListId);
        return list.GetLBText(list.GetCurSel());
    }
    // Compares the whole text with its case, so an entry "ls 8" does not count as "LS 8". A result
    // of 1 therefore also rules out duplicates.
    static int Entries(const CPagePolar& page, const std::wstring& name) {
        const plat::ComboBox list = page.GetCombo(CPagePolar::kPolarListId);
        int count = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            count += list.GetLBText(i) == name ? 1 : 0;
        }
        return count;
    }

    // Takes a polar in the page's form, where the speed counts in hundreds of km/h. A speed v in
    // m/s is 0.036 * v in that measure, so b is scaled by 0.036, a by 0.036 * 0.036 = 0.001296,
    // and c not at all. For "ASW 19" a = 2.26 becomes 0.00292896 and b = -4.19 becomes -0.15084.
    void ExpectSystemPolarIs(const CGliderPolar& page) {
        EXPECT_EQ(settings.system.polar.name, page.name);
        EXPECT_NEAR(settings.system.polar.a, page.a * 0.001296, 1e-12);
        EXPECT_NEAR(settings.system.polar.b, page.b * 0.036, 1e-12);
        EXPECT_NEAR(settings.system.polar.c, page.c, 1e-12);
        // The stall speed is in m/s in both forms and needs no factor.
        EXPECT_NEAR(settings.system.polar.vstall, page.vstall, 1e-9);
        EXPECT_EQ(settings.system.polar.loadmin, page.loadmin);
    }
};

// The figures can be checked by hand: a stall speed of 18.3 m/s is 65.88 km/h and shows as 66, and
// at 100 km/h the speed term is 1, so the sink is 2.26 - 4.19 + 2.68 = 0.75 m/s.
TEST_F(PagePolarTest, OpensOnTheSystemPolarWithItsFigures) {
    settings.system.polar = PolarPageToSi(Row(L"ASW 19"));
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet&) {
        const plat::ComboBox list = page.GetCombo(CPagePolar::kPolarListId);
        // With no user polars stored, this is the number of built-in rows.
        EXPECT_EQ(list.GetCount(), 137);
        // Sorted: the class rows with their leading blank come first.
        EXPECT_EQ(list.GetLBText(0).front(), L' ');
        EXPECT_EQ(Selected(page), L"ASW 19");
        // The sign of the item data tells the kinds apart: negative for a built-in row, positive
        // for a user polar.
        EXPECT_LT(list.GetItemData(list.GetCurSel()), 0);
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(predefined)");
        EXPECT_FALSE(page.GetDlgItem(CPagePolar::kDeleteId)->isEnabled());
        EXPECT_EQ(Text(page, CPagePolar::kNameId), L"ASW 19");
        EXPECT_EQ(Text(page, CPagePolar::kMinLoadId), L"31kg/m2");
        EXPECT_EQ(Text(page, CPagePolar::kStallId), L"66km/h");
        EXPECT_EQ(Text(page, CPagePolar::kCoefAId), L"2.26");
        EXPECT_EQ(Text(page, CPagePolar::kCoefBId), L"-4.19");
        EXPECT_EQ(Text(page, CPagePolar::kCoefCId), L"2.68");
        EXPECT_EQ(Text(page, CPagePolar::kSample1Id), L"100km/h ....... 0.75m/s");
    });
}

// With no entry to select, the page shows the system polar itself, turned back from SI units into
// its own form, and labels it as the user's.
TEST_F(PagePolarTest, SystemPolarOutsideTheListIsShownInPageForm) {
    CPagePolar page; // System/Polar is "Default", no entry of the list
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.GetCombo(CPagePolar::kPolarListId).GetCurSel(), -1);
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(user)");
        EXPECT_EQ(Text(page, CPagePolar::kNameId), L"Default");
        EXPECT_EQ(Text(page, CPagePolar::kCoefAId), L"1.94");
        EXPECT_EQ(Text(page, CPagePolar::kCoefBId), L"-2.9");
        EXPECT_EQ(Text(page, CPagePolar::kCoefCId), L"1.69");
    });
}

// OK on a built-in that was chosen but not edited changes the system polar alone: no copy goes to
// the user polars and no message box shows.
TEST_F(PagePolarTest, UnchangedBuiltInIsAppliedWithoutAUserPolar) {
    CPagePolar page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          Choose(page, L"ASW 19");
                          EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(predefined)");
                          PressOk(sheet);
                      }),
              plat::IDOK);
    // Reading the shown 66 back would give 66 / 3.6 = 18.33 m/s, which the check of the stall
    // speed would not accept in place of 18.3.
    ExpectSystemPolarIs(Row(L"ASW 19"));
    // The stall speed shown rounded (66 km/h) keeps its exact value.
    EXPECT_EQ(settings.system.polar.vstall, 18.3);
    EXPECT_EQ(settings.system.polar.flags, 0);
    EXPECT_TRUE(StoredUserPolars().empty());
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kPolar);
    EXPECT_TRUE(boxes.ShownBoxes().empty());
}

// Two sheets in a row: the first stores an edited "ASW 19" as a user polar, the second opens on it
// and deletes it. The inner block ends the life of the first page before the second one is made.
TEST_F(PagePolarTest, ChangedBuiltInBecomesAUserPolarAndDeletingItBringsTheRowBack) {
    {
        CPagePolar page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Choose(page, L"ASW 19");
            SetText(page, CPagePolar::kCoefCId, L"2.69");
            PressOk(sheet);
        });
    }
    // Only c differs; the other figures have to come through the edit exactly as the built-in row
    // has them.
    CGliderPolar changed = Row(L"ASW 19");
    changed.c = 2.69;
    ExpectSystemPolarIs(changed);
    const std::vector<CGliderPolar> stored = StoredUserPolars();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, L"ASW 19");
    EXPECT_EQ(stored[0].c, 2.69);
    EXPECT_EQ(stored[0].a, 2.26);
    EXPECT_EQ(stored[0].loadmin, 31);
    EXPECT_EQ(stored[0].flags, CGliderPolar::kFlagUser);

    // Drops the flag of the first sheet, so that kPolar at the end comes from the deletion.
    ClearSettingsChanges();
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The user polar hides the built-in row of its name.
        EXPECT_EQ(Entries(page, L"ASW 19"), 1);
        // One user polar came in and one built-in row of the same name is hidden: 137 + 1 - 1 =
        // 137.
        EXPECT_EQ(page.GetCombo(CPagePolar::kPolarListId).GetCount(), 137);
        EXPECT_EQ(Selected(page), L"ASW 19");
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(user)");
        EXPECT_EQ(Text(page, CPagePolar::kCoefCId), L"2.69");
        // Deleting takes the user's row away and brings the built-in one back, already selected,
        // so c goes from 2.69 to 2.68 with no further choice.
        Click(page, CPagePolar::kDeleteId);
        EXPECT_EQ(Entries(page, L"ASW 19"), 1);
        EXPECT_EQ(Selected(page), L"ASW 19");
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(predefined)");
        EXPECT_EQ(Text(page, CPagePolar::kCoefCId), L"2.68");
        // While the sheet is open the deleted polar stays in the page's own list and only carries
        // a mark; after OK the stored list is empty.
        EXPECT_TRUE(page.GetUserPolars().at(0).flags & CPagePolar::kFlagDeleted);
        PressOk(sheet);
    });
    ExpectSystemPolarIs(Row(L"ASW 19"));
    EXPECT_TRUE(StoredUserPolars().empty());
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kPolar);
}

TEST_F(PagePolarTest, DeletingABuiltInIsRefused) {
    settings.system.polar = PolarPageToSi(Row(L"LS 4"));
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // The button is disabled for a built-in row; the command itself is refused too.
        page.Send(plat::WM_COMMAND, plat::MakeWParam(CPagePolar::kDeleteId, plat::BN_CLICKED), 0);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Cannot delete predefined polar!");
        EXPECT_TRUE(boxes.ShownBoxes()[0].type & plat::MB_ICONSTOP);
        // The refusal leaves the entry in the list and selected, and the sheet can still be closed
        // with OK.
        EXPECT_EQ(Entries(page, L"LS 4"), 1);
        EXPECT_EQ(Selected(page), L"LS 4");
        PressOk(sheet);
    });
    ExpectSystemPolarIs(Row(L"LS 4"));
}

TEST_F(PagePolarTest, ClubClassInformation) {
    // The leading blank is part of the name; Row would not find the polar without it.
    settings.system.polar = PolarPageToSi(Row(L" Club. class"));
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        EXPECT_EQ(Selected(page), L" Club. class");
        EXPECT_EQ(Text(page, CPagePolar::kBestGlideId), L"Emax = 38");
        EXPECT_EQ(Text(page, CPagePolar::kMinSinkId), L"Wmin = 0.60m/s");
        // The name shows without its leading blank's meaning lost: OK keeps the built-in row.
        PressOk(sheet);
    });
    ExpectSystemPolarIs(Row(L" Club. class"));
    EXPECT_TRUE(StoredUserPolars().empty());
    // With sink a*x*x + b*x + c, the sink per speed is smallest at x = sqrt(c/a), where it is
    // 2*sqrt(a*c) + b. For a = 1.71, b = -2.43, c = 1.46 that is about 0.730, and 27.7778 m/s (100
    // km/h) divided by it gives about 38.0.
    const double glide = 27.7778 / (2.0 * std::sqrt(1.71 * 1.46) - 2.43);
    EXPECT_NEAR(glide, 38.0, 0.05);
    // The least sink lies at x = -b/(2a) and is c - b*b/(4a), here with 4 * 1.71 = 6.84, which
    // gives about 0.597 and shows as 0.60.
    EXPECT_NEAR(1.46 - 2.43 * 2.43 / 6.84, 0.60, 0.005);
}

// The page works the information out when a field loses the focus, so each edit is followed by a
// move to another field before the labels are read.
TEST_F(PagePolarTest, InformationFollowsTheCoefficientsAndShowsUnflyableAsUnknown) {
    settings.system.polar = PolarPageToSi(Row(L" Club. class"));
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet&) {
        SetText(page, CPagePolar::kCoefAId, L"2.26");
        SetText(page, CPagePolar::kCoefBId, L"-4.19");
        SetText(page, CPagePolar::kCoefCId, L"2.68");
        // Setting the text does not count as leaving the field; c must first hold the focus so
        // that the next call can take it away.
        Focus(page, CPagePolar::kCoefCId);
        Focus(page, CPagePolar::kCoefAId); // c loses the focus
        EXPECT_EQ(Text(page, CPagePolar::kSample1Id), L"100km/h ....... 0.75m/s");
        // With a negative a the curve has no lowest point, so neither a best glide nor a least
        // sink can be given. The field still holds the focus from the step before.
        SetText(page, CPagePolar::kCoefAId, L"-1");
        Focus(page, CPagePolar::kCoefBId);
        EXPECT_EQ(Text(page, CPagePolar::kBestGlideId), L"Emax = N/A");
        EXPECT_EQ(Text(page, CPagePolar::kMinSinkId), L"Wmin = ---m/s");
        // This text is no number at all, so even the sink at a fixed speed cannot be worked out
        // and the sample line shows dashes.
        SetText(page, CPagePolar::kCoefAId, L"x");
        Focus(page, CPagePolar::kCoefCId);
        EXPECT_EQ(Text(page, CPagePolar::kSample3Id), L"150km/h ....... ---m/s");
    });
}

TEST_F(PagePolarTest, SampleSpeedsFollowTheSpeedUnit) {
    struct Case {
        const wchar_t* unit;
        const wchar_t* lines[3];
    };
    // Each text is the start of a sample line. The speeds are padded to three places, so " 50kts "
    // begins with a blank and "100km/h " does not.
    const Case cases[] = {
        {L"km/h", {L"100km/h ", L"120km/h ", L"150km/h "}},
        {L"kts", {L" 50kts ", L" 65kts ", L" 80kts "}},
        {L"mph", {L" 60mph ", L" 75mph ", L" 95mph "}},
        {L"m/s", {L" 25m/s ", L" 35m/s ", L" 45m/s "}},
    };
    for (const Case& c : cases) {
        // The trace needs narrow text; copying character by character works because the unit names
        // are plain ASCII.
        SCOPED_TRACE(std::string(c.unit, c.unit + std::wcslen(c.unit)));
        settings.units.speed.name = c.unit;
        // The unit is changed and the units are updated before the page is made, so that the page
        // opens with them.
        settings.UpdateUnits();
        settings.system.polar = PolarPageToSi(Row(L"ASW 19"));
        CPagePolar page;
        RunPage(page, [&](CZelPropSheet&) {
            const int ids[] = {CPagePolar::kSample1Id, CPagePolar::kSample2Id,
                               CPagePolar::kSample3Id};
            for (int i = 0; i < 3; ++i) {
                const std::wstring line = Text(page, ids[i]);
                // Searching backwards from position 0 can match only at the very start, so a
                // result of 0 means that the line begins with this text.
                EXPECT_EQ(line.rfind(c.lines[i], 0), 0u) << std::string(line.begin(), line.end());
                EXPECT_NE(line.find(L" ....... "), std::wstring::npos);
            }
        });
    }
    // The knots speeds are whole knots in the program's knot.
    for (const double v : CPagePolar::SampleSpeedsFor(L"KTS")) {
        // Dividing m/s by the knot gives knots, which may differ from a whole number only by
        // rounding. The unit is asked for in capitals, so its case must not matter.
        EXPECT_NEAR(v / 0.5147724242, std::round(v / 0.5147724242), 1e-6);
    }
}

// The edit's own limit holds back typed text, and the name is cut again when the page reads it.
// With the limit lifted, 20 letters go in and the first 14, A to N, are stored.
TEST_F(PagePolarTest, LongNameIsCutTo14Characters) {
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Choose(page, L"LS 4");
        auto* edit = page.GetItem<QLineEdit>(CPagePolar::kNameId);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->maxLength(), 14);
        edit->setMaxLength(32767); // as if pasted past the edit's limit
        SetText(page, CPagePolar::kNameId, L"ABCDEFGHIJKLMNOPQRST");
        PressOk(sheet);
    });
    EXPECT_EQ(settings.system.polar.name, L"ABCDEFGHIJKLMN");
    const std::vector<CGliderPolar> stored = StoredUserPolars();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, L"ABCDEFGHIJKLMN");
    // A new name is enough to make a user polar; the figures remain those of the built-in row it
    // was started from.
    EXPECT_EQ(stored[0].a, Row(L"LS 4").a);
}

TEST_F(PagePolarTest, NameLosingTheFocusKeepsTheFiguresAsAUserPolarAtOnce) {
    // The page writes user polars to the settings before OK, so Cancel alone does not take them
    // back; the snapshot from before the page does.
    TakeSnapshot();
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Choose(page, L"LS 4");
        SetText(page, CPagePolar::kNameId, L"My LS 4");
        // The name must have the focus before it can lose it to the next field, which is the event
        // under test.
        Focus(page, CPagePolar::kNameId);
        Focus(page, CPagePolar::kCoefAId);
        // The new polar is in the list and selected at once, while the sheet is still open.
        EXPECT_EQ(Selected(page), L"My LS 4");
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(user)");
        // The list of user polars is live while the sheet is open ...
        ASSERT_EQ(StoredUserPolars().size(), 1u);
        EXPECT_EQ(StoredUserPolars()[0].name, L"My LS 4");
        // ... but System/Polar changes only on OK.
        EXPECT_EQ(settings.system.polar.name, L"Default");
        PressCancel(sheet);
    });
    RestoreSnapshot(); // Cancel, as the frame does it
    EXPECT_TRUE(StoredUserPolars().empty());
    EXPECT_EQ(settings.system.polar.name, L"Default");
}

TEST_F(PagePolarTest, EditedFiguresBecomeAUserPolarWhenTheListOpens) {
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        Choose(page, L"LS 4");
        SetText(page, CPagePolar::kCoefBId, L"-3.4");
        // Opening the list (a tap focuses it) keeps the edit before another entry is chosen.
        page.Send(plat::WM_COMMAND, plat::MakeWParam(CPagePolar::kPolarListId, plat::CBN_SETFOCUS),
                  0);
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(user)");
        Choose(page, L"LS 8");
        EXPECT_EQ(Text(page, CPagePolar::kKindLabelId), L"(predefined)");
        PressOk(sheet);
    });
    // One sheet leaves two results: the entry chosen last, "LS 8", is the system polar, and the
    // edited "LS 4" remains as a user polar with b = -3.4.
    ExpectSystemPolarIs(Row(L"LS 8"));
    const std::vector<CGliderPolar> stored = StoredUserPolars();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, L"LS 4");
    EXPECT_EQ(stored[0].b, -3.4);
}

TEST_F(PagePolarTest, UserPolarsOnlyHidesTheBuiltIns) {
    // Both user polars take their figures from built-in rows and differ in name and flag. "Mine"
    // matches no built-in and adds a row, while the other takes the place of one.
    CGliderPolar mine = Row(L"LS 4");
    mine.name = L"Mine";
    mine.flags = CGliderPolar::kFlagUser;
    CGliderPolar other = Row(L"LS 8");
    other.name = L"ls 8"; // hides the built-in "LS 8", case ignored
    other.flags = CGliderPolar::kFlagUser;
    StoreUserPolars({mine, other});
    settings.system.polar = PolarPageToSi(mine);
    CPagePolar page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        const plat::ComboBox list = page.GetCombo(CPagePolar::kPolarListId);
        EXPECT_EQ(list.GetCount(), 138); // 137 - "LS 8" + 2
        EXPECT_EQ(Entries(page, L"LS 8"), 0);
        EXPECT_EQ(Selected(page), L"Mine");
        Click(page, CPagePolar::kUserOnlyId);
        // Fatal on a wrong count, because rows 0 and 1 are read next.
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(Selected(page), L"Mine");
        // Positive item data on both rows shows that the two that are left are user polars.
        EXPECT_GT(list.GetItemData(0), 0);
        EXPECT_GT(list.GetItemData(1), 0);
        PressOk(sheet);
    });
    // Switching the view only hides rows; neither user polar is lost on OK.
    EXPECT_EQ(StoredUserPolars().size(), 2u);
    ExpectSystemPolarIs(mine);
}

// Every field of the page against its limits, in both unit systems, numbers with '.' whatever
// the locale. The name "Test" makes each accepted case a new user polar that is applied.
struct FieldCase {
    bool us;
    int id;
    const wchar_t* text;
    // When this is false `expected` is not looked at, and the cases give 0 for it.
    bool accepted;
    double expected; // the stored value: load kg/m2, stall m/s, coefficient
};

// Joins the polar fixture with a parameter, so each case is a test of its own that begins with the
// settings of SetUp.
class PagePolarFieldTest : public PagePolarTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(PagePolarFieldTest, FieldIsReadOrRefused) {
    const FieldCase& c = GetParam();
    // The units are chosen before the page is made, since it shows and reads its fields in them.
    UseUnits(c.us);
    settings.system.polar = PolarPageToSi(Row(L"ASW 19"));
    const CGliderPolar before = settings.system.polar;
    CPagePolar page;
    int focused = -1;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        SetText(page, CPagePolar::kNameId, L"Test");
        SetText(page, c.id, c.text);
        PressOk(sheet);
        focused = FocusedId(page); // a sheet still open is cancelled after this
    });
    const bool stayed = result != plat::IDOK;
    // A refusal has to be complete: the field gets the focus, one message shows, and neither the
    // system polar nor the user polars change, although the name was edited as well.
    if (!c.accepted) {
        EXPECT_TRUE(stayed);
        EXPECT_EQ(focused, c.id);
        ASSERT_EQ(boxes.ShownBoxes().size(), 1u);
        EXPECT_EQ(boxes.ShownBoxes()[0].text, L"Invalid entry on page [Polar]!");
        EXPECT_EQ(settings.system.polar, before);
        EXPECT_TRUE(StoredUserPolars().empty());
        return;
    }
    EXPECT_FALSE(stayed);
    EXPECT_TRUE(boxes.ShownBoxes().empty());
    // Turned back into the page's form, so that the coefficients can be compared with the typed
    // numbers.
    const CGliderPolar page_ = PolarSiToPage(settings.system.polar);
    EXPECT_EQ(settings.system.polar.name, L"Test");
    // Texts such as "nan", "inf" or "1e400", which is too large for a double, must be refused, so
    // what was accepted is finite.
    EXPECT_TRUE(std::isfinite(page_.a) && std::isfinite(page_.b) && std::isfinite(page_.c));
    switch (c.id) {
    case CPagePolar::kMinLoadId:
        // The load is kept as a whole number with its fraction cut off: 42.9 is stored as 42.
        EXPECT_EQ(page_.loadmin, static_cast<int>(c.expected));
        break;
    case CPagePolar::kStallId:
        // The expected speeds are rounded to two places, hence the wide tolerance: 38.9 kts is
        // about 20.025 m/s against 20.02 in the table.
        EXPECT_NEAR(page_.vstall, c.expected, 0.01);
        break;
    case CPagePolar::kCoefAId:
        EXPECT_NEAR(page_.a, c.expected, 1e-9);
        break;
    case CPagePolar::kCoefBId:
        EXPECT_NEAR(page_.b, c.expected, 1e-9);
        break;
    default:
        EXPECT_NEAR(page_.c, c.expected, 1e-9);
        break;
    }
    ASSERT_EQ(StoredUserPolars().size(), 1u);
    EXPECT_EQ(StoredUserPolars()[0].name, L"Test");
}

constexpr int kLoad = CPagePolar::kMinLoadId;
constexpr int kStall = CPagePolar::kStallId;
constexpr int kA = CPagePolar::kCoefAId;
constexpr int kB = CPagePolar::kCoefBId;
constexpr int kC = CPagePolar::kCoefCId;

// The load must end up within 1 to 254 kg/m2. In lb/ft2, 6.2 * 4.88 = 30.26 is stored as 30, 52
// gives 253.76 and is stored as 253, and 53 gives 258.64 and is refused. The coefficient cases
// change one figure of "ASW 19" at a time: with a = 2.26 and c = 2.68, 2 sqrt(ac) is about 4.922,
// so b = -4.9 leaves a little above 0 and is accepted, while -5 falls below 0 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, PagePolarFieldTest,
    ::testing::Values(
        // minimum wing load, metric
        FieldCase{false, kLoad, L"30", true, 30}, FieldCase{false, kLoad, L"30kg/m2", true, 30},
        FieldCase{false, kLoad, L" 42.9 kg/m2 ", true, 42}, FieldCase{false, kLoad, L"1", true, 1},
        FieldCase{false, kLoad, L"254", true, 254}, FieldCase{false, kLoad, L"255", false, 0},
        FieldCase{false, kLoad, L"300", false, 0}, FieldCase{false, kLoad, L"0", false, 0},
        FieldCase{false, kLoad, L"0.5", false, 0}, FieldCase{false, kLoad, L"-5", false, 0},
        FieldCase{false, kLoad, L"", false, 0}, FieldCase{false, kLoad, L"abc", false, 0},
        FieldCase{false, kLoad, L"30,5", false, 0}, FieldCase{false, kLoad, L"nan", false, 0},
        FieldCase{false, kLoad, L"inf", false, 0}, FieldCase{false, kLoad, L"3x", false, 0},
        // the same in lb/ft2 (4.88 kg/m2 each); a unit typed with the number wins
        FieldCase{true, kLoad, L"6.2", true, 30}, FieldCase{true, kLoad, L"6.2lb/ft2", true, 30},
        FieldCase{true, kLoad, L"30kg/m2", true, 30}, FieldCase{true, kLoad, L"52", true, 253},
        FieldCase{true, kLoad, L"53", false, 0}, FieldCase{true, kLoad, L"0", false, 0},
        // stall speed
        FieldCase{false, kStall, L"72", true, 20.0},
        FieldCase{false, kStall, L"72km/h", true, 20.0},
        FieldCase{false, kStall, L"20m/s", true, 20.0},
        FieldCase{false, kStall, L"38.9kts", true, 20.02},
        FieldCase{false, kStall, L"0", true, 0.0}, FieldCase{false, kStall, L"-3", false, 0},
        FieldCase{false, kStall, L"fast", false, 0}, FieldCase{false, kStall, L"1e999", false, 0},
        FieldCase{false, kStall, L"72,5", false, 0}, FieldCase{false, kStall, L"", false, 0},
        FieldCase{true, kStall, L"44.7", true, 19.98},
        FieldCase{true, kStall, L"72km/h", true, 20.0},
        // coefficients (page form): a > 0, c > 0, 2 sqrt(ac) + b > 0, finite
        FieldCase{false, kA, L"2.5", true, 2.5}, FieldCase{false, kA, L" 2.5 ", true, 2.5},
        FieldCase{false, kA, L"0", false, 0}, FieldCase{false, kA, L"-1", false, 0},
        FieldCase{false, kA, L"2,5", false, 0}, FieldCase{false, kA, L"nan", false, 0},
        FieldCase{false, kA, L"inf", false, 0}, FieldCase{false, kA, L"1e400", false, 0},
        FieldCase{false, kA, L"", false, 0}, FieldCase{false, kB, L"-4.9", true, -4.9},
        FieldCase{false, kB, L"-5", false, 0}, FieldCase{false, kB, L"-inf", false, 0},
        FieldCase{false, kC, L"0", false, 0}, FieldCase{false, kC, L"-0.5", false, 0},
        FieldCase{false, kC, L"3", true, 3.0}, FieldCase{true, kC, L"3", true, 3.0},
        FieldCase{true, kA, L"0", false, 0}));

TEST_F(PagePolarTest, RefusedLoadLeavesThePolarAsItWas) {
    settings.system.polar = PolarPageToSi(Row(L"ASW 19"));
    const CGliderPolar before = settings.system.polar;
    // One load below the range and one above it. The edit of c is valid in itself, so if the page
    // kept anything despite the bad load, it would show up as a user polar or a changed system
    // polar.
    for (const wchar_t* load : {L"0", L"300"}) {
        boxes.Clear();
        CPagePolar page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            SetText(page, CPagePolar::kCoefCId, L"2.69");
            SetText(page, CPagePolar::kMinLoadId, load);
            PressOk(sheet);
            EXPECT_TRUE(IsOpen(sheet));
            EXPECT_EQ(FocusedId(page), CPagePolar::kMinLoadId);
            // Leaving the field through the list does not keep the figures either.
            page.Send(plat::WM_COMMAND,
                      plat::MakeWParam(CPagePolar::kPolarListId, plat::CBN_SETFOCUS), 0);
            // Looks at the page's own list as well, since a polar could be kept there before it is
            // stored.
            EXPECT_EQ(page.GetUserPolars().size(), 0u);
            PressCancel(sheet);
        });
        // One message comes from the refused OK and the other from the attempt to leave through
        // the list.
        EXPECT_EQ(boxes.ShownBoxes().size(), 2u);
        EXPECT_EQ(settings.system.polar, before);
        EXPECT_TRUE(StoredUserPolars().empty());
    }
}

TEST_F(PagePolarTest, Snapshots) {
    // Set once for all screens, as no step changes it, so the pictures show the same polar with
    // its figures.
    settings.system.polar = PolarPageToSi(Row(L"ASW 19"));
    AtEachScreen([&](const test::SheetScreen& screen) {
        CPagePolar page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("settings_polar_") + screen.tag);
        });
    });
}

} // namespace
