// ctest-labels: locale
#include "ui/settings/PageFlight.h"

#include "ui/colours/ColourPicker.h"

#include "SettingsSheetFixture.h"

#include <QSpinBox>
#include <string>

// The flight page over the live settings' first map profile, alone in a sheet of the
// program's kind.

namespace {

using P = CPageFlight;

// Gives the first map profile known values before a page opens. Profile() reaches the live
// profile, so a test can change it beforehand and read from it what the page stored.
class PageFlightTest : public test::SettingsSheetFixture {
protected:
    void SetUp() override {
        test::SettingsSheetFixture::SetUp();
        CMapProfile& profile = Profile();
        // Three different colours, so that a picker tied to the wrong one of them shows up.
        profile.fltColor.SetColor(0x0000FF);
        profile.optColor.SetColor(0x00FF00);
        profile.faiFill.SetColor(0xFF0000);
        // The flags are mixed on and off, so a check box bound to its neighbour's flag would be
        // noticed in most places.
        profile.fltTrack = true;
        profile.fltVario = false;
        profile.showCurTrk = true;
        profile.showOpt = false;
        profile.showFai = true;
        // Deliberately no whole number of minutes: 5430 s is 90 min 30 s. The page shows 90, and
        // storing that gives 5400, so a stored length can be told from an untouched one.
        profile.fltLen = 5430;
        profile.faiFillStyle = 2;
        settings.system.optLegs = 3;
    }
};

TEST_F(PageFlightTest, ShowsTheProfileWithTheTrackLengthInWholeMinutes) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(Text(page, P::kLengthId), L"90"); // 5430 s
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kLengthSpinId)->value(), 90);
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kLengthSpinId)->maximum(), P::kMaxLengthMinutes);
        EXPECT_EQ(Text(page, P::kLegsId), L"3");
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kLegsSpinId)->maximum(), P::kMaxLegs);
        // Stops here on a null picker, because the next lines call through the pointers.
        ASSERT_NE(page.TrackColour(), nullptr);
        EXPECT_EQ(page.TrackColour()->GetColour(), Color{0x0000FF});
        EXPECT_EQ(page.OptColour()->GetColour(), Color{0x00FF00});
        EXPECT_EQ(page.FaiColour()->GetColour(), Color{0xFF0000});
        EXPECT_EQ(page.GetCheck(P::kShowTrackId), 1);
        EXPECT_EQ(page.GetCheck(P::kShowVarioId), 0);
        EXPECT_EQ(page.GetCheck(P::kShowVectorId), 1);
        EXPECT_EQ(page.GetCheck(P::kShowOptId), 0);
        EXPECT_EQ(page.GetCheck(P::kShowFaiId), 1);
        const plat::ComboBox fill = page.GetCombo(P::kFaiFillId);
        // The count must hold before entry 2 is read.
        ASSERT_EQ(fill.GetCount(), 3);
        EXPECT_EQ(fill.GetLBText(0), L"None");
        EXPECT_EQ(fill.GetLBText(2), L"Solid");
        EXPECT_EQ(fill.GetCurSel(), 2);
    });
}

TEST_F(PageFlightTest, OkStoresMinutesAsSecondsTheColoursAndTheFlags) {
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          // The same 90 that the page already shows, yet OK writes 90 * 60 = 5400
                          // and the odd 30 seconds are gone.
                          SetText(page, P::kLengthId, L"90");
                          SetText(page, P::kLegsId, L"5");
                          page.TrackColour()->SetColour(0x123456);
                          page.FaiColour()->SetColour(0x654321);
                          // The fixture has vario off and track on, so one click on each reverses
                          // both.
                          Click(page, P::kShowVarioId);
                          Click(page, P::kShowTrackId);
                          page.GetCombo(P::kFaiFillId).SetCurSel(0);
                          PressOk(sheet);
                      }),
              plat::IDOK);
    const CMapProfile& profile = Profile();
    EXPECT_EQ(profile.fltLen, 5400);
    EXPECT_EQ(settings.system.optLegs, 5);
    // A picked colour goes into the brush and the pen alike; the optimisation colour was not
    // picked and keeps its value.
    EXPECT_EQ(profile.fltColor.GetBrushColor(), Color{0x123456});
    EXPECT_EQ(profile.fltColor.GetPenColor(), Color{0x123456});
    EXPECT_EQ(profile.faiFill.GetBrushColor(), Color{0x654321});
    EXPECT_EQ(profile.optColor.GetBrushColor(), Color{0x00FF00});
    EXPECT_TRUE(profile.fltVario);
    EXPECT_FALSE(profile.fltTrack);
    EXPECT_TRUE(profile.showCurTrk);
    EXPECT_EQ(profile.faiFillStyle, 0);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kFlight);
}

TEST_F(PageFlightTest, TheSpinAndItsFieldFollowEachOther) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        page.GetItem<QSpinBox>(P::kLengthSpinId)->setValue(120);
        // Lets pending events run before the field is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(Text(page, P::kLengthId), L"120");
        // Leaving the field brings a whole number into the spin's range.
        Focus(page, P::kLengthId);
        SetText(page, P::kLengthId, L"2000");
        // Moving the focus to the other field is what counts as leaving this one; 2000 is then cut
        // to the maximum of 1440, in the field and in the spin.
        Focus(page, P::kLegsId);
        EXPECT_EQ(Text(page, P::kLengthId), L"1440");
        EXPECT_EQ(page.GetItem<QSpinBox>(P::kLengthSpinId)->value(), 1440);
        // A text that is no whole number stays for leaving the page to refuse.
        SetText(page, P::kLegsId, L"two");
        Focus(page, P::kLengthId);
        EXPECT_EQ(Text(page, P::kLegsId), L"two");
    });
}

// Both number fields: what OK stores, or that the sheet stays on the page with the field
// focused and nothing of the page stored.
TEST_F(PageFlightTest, NumberFieldsAreValidatedBeforeAnythingIsStored) {
    // If reads is false the text is refused, and stored is then the value the fixture began with.
    struct Case {
        int field;
        const wchar_t* typed;
        bool reads;
        int stored; // fltLen in seconds or optLegs
    };
    // A number outside the range is pulled to its nearest end: 1441 minutes become 1440 * 60 =
    // 86400 s, -5 becomes 0 and 7 legs become 5. Spaces around a number are accepted, so " 15 "
    // gives 900 s. Fractions are refused with a point and with a comma, and 99999999999, too large
    // for a 32-bit int, is refused and not cut to the maximum.
    const Case cases[] = {
        {P::kLengthId, L"0", true, 0},
        {P::kLengthId, L" 15 ", true, 900},
        {P::kLengthId, L"1440", true, 86400},
        {P::kLengthId, L"1441", true, 86400}, // the spin's range
        {P::kLengthId, L"-5", true, 0},
        {P::kLengthId, L"abc", false, 5430},
        {P::kLengthId, L"1.5", false, 5430},
        {P::kLengthId, L"1,5", false, 5430},
        {P::kLengthId, L"", false, 5430},
        {P::kLengthId, L"99999999999", false, 5430},
        {P::kLegsId, L"0", true, 0},
        {P::kLegsId, L"7", true, 5},
        {P::kLegsId, L"x", false, 3},
        {P::kLegsId, L"2.0", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Earlier cases have written to the same live profile and flags, so each case sets its
        // starting values again.
        Profile().fltLen = 5430;
        Profile().fltTrack = true;
        Profile().fltColor.SetColor(0x0000FF);
        settings.system.optLegs = 3;
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            // These two valid edits accompany the number under test. If the number is refused they
            // must not be stored either, which shows that validation comes before the first write.
            Click(page, P::kShowTrackId); // off
            page.TrackColour()->SetColour(0x111111);
            SetText(page, c.field, c.typed);
            PressOk(sheet);
            // The page stores everything or nothing.
            EXPECT_EQ(GetSettingsChanges(), c.reads ? SettingsChange::kFlight : 0u);
            // Checked while the sheet is still open, because the focus can only be asked for
            // before RunPage returns.
            if (!c.reads) {
                EXPECT_EQ(FocusedId(page), c.field);
                EXPECT_TRUE(Profile().fltTrack);
                EXPECT_EQ(Profile().fltColor.GetBrushColor(), Color{0x0000FF});
                EXPECT_EQ(Profile().fltLen, 5430);
                EXPECT_EQ(settings.system.optLegs, 3);
                EXPECT_EQ(GetSettingsChanges(), 0u);
            }
        });
        // After a refused OK the sheet is still open when the callback ends, and RunPage then
        // reports IDCANCEL.
        EXPECT_EQ(result, c.reads ? plat::IDOK : plat::IDCANCEL);
        const int stored = c.field == P::kLengthId ? Profile().fltLen : settings.system.optLegs;
        EXPECT_EQ(stored, c.stored);
        // The click switched the track off, so the flag is still on exactly when the page refused
        // to store.
        EXPECT_EQ(Profile().fltTrack, !c.reads);
    }
}

TEST_F(PageFlightTest, WithoutAProfileTheFillIsTransparentAndNothingIsStored) {
    // With -1 no map profile is being edited, so the page has nothing to fill its fields from.
    SetMapPage(-1);
    P page;
    EXPECT_EQ(RunPage(page,
                      [&](CZelPropSheet& sheet) {
                          EXPECT_EQ(page.GetCombo(P::kFaiFillId).GetCurSel(), 1);
                          EXPECT_EQ(Text(page, P::kLengthId), L"");
                          // The length field is empty, which is refused when a profile is edited;
                          // here OK must still close the sheet.
                          PressOk(sheet);
                      }),
              plat::IDOK);
    // The fixture's profile is still reachable and must be untouched, and so must the legs,
    // although they belong to the system settings and not to a profile.
    EXPECT_EQ(Profile().fltLen, 5430);
    EXPECT_EQ(settings.system.optLegs, 3);
    EXPECT_EQ(GetSettingsChanges(), 0u);
}

TEST_F(PageFlightTest, Snapshots) {
    AtEachScreen([&](const test::SheetScreen& screen) {
        P page;
        // No button is pressed here; the sheet closes when the callback has returned.
        RunPage(page, [&](CZelPropSheet& sheet) {
            Snapshot(sheet, std::string("PageFlight_") + screen.tag);
        });
    });
}

} // namespace
