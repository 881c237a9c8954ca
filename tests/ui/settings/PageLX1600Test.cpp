// ctest-labels: locale
#include "ui/settings/PageLX1600.h"
#include "ui/settings/PageLX1600Audio.h"

#include "live/devices/HardwareRig.h"
#include "live/devices/ZelHardware.h"
#include "ui/settings/DlgSettings.h"

#include "SettingsSheetFixture.h"

#include <QSpinBox>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The two LX 1600 pages over the live settings' instrument record; their buttons talk to a
// real instrument registry whose reader thread's port is a pseudo-terminal.

namespace {

using P = CPageLX1600;
using A = CPageLX1600Audio;
namespace r = lx1600record;

// Gives the tests typed access to the instrument record inside the live settings and helpers to
// read and set the boxes by their visible text. A test writes the record before it makes a page,
// and reads it back once the sheet has closed.
class PageLX1600Test : public test::SettingsSheetFixture {
protected:
    // A view of the settings' own bytes and not a copy: writes through it are what the next page
    // shows, and reads after OK are what the page stored.
    std::span<std::uint8_t> Record() { return settings.hardware.lx1600Setting; }
    double RecordDouble(std::size_t offset) { return r::GetDouble(Record(), offset); }
    std::int32_t RecordInt(std::size_t offset) { return r::GetInt(Record(), offset); }

    static std::vector<std::wstring> Entries(const plat::Dialog& page, int id) {
        std::vector<std::wstring> out;
        const plat::ComboBox combo = page.GetCombo(id);
        for (int i = 0; i < combo.GetCount(); ++i) {
            out.push_back(combo.GetLBText(i));
        }
        return out;
    }
    // Needs a box with a selected row. The test with a damaged record asks for the row index
    // itself, because its filter box has none.
    static std::wstring Shown(const plat::Dialog& page, int id) {
        const plat::ComboBox combo = page.GetCombo(id);
        return combo.GetLBText(combo.GetCurSel());
    }
    static void Pick(plat::Dialog& page, int id, const std::wstring& text) {
        const plat::ComboBox combo = page.GetCombo(id);
        // An exact match is needed, because some rows begin with the text of another: "1" and "10"
        // are both in the filter list.
        const int index = combo.FindStringExact(-1, text);
        // A failed assertion leaves this helper only; the calling test goes on with its next step.
        ASSERT_GE(index, 0) << id;
        ASSERT_TRUE(test::PickComboEntry(combo.Qt(), index));
    }
    static std::pair<int, int> SpinRange(const plat::Dialog& page, int id) {
        const auto* spin = page.GetItem<QSpinBox>(id);
        // A range of 0 to 0 stands for a spin box that was not found; no test expects it, so its
        // comparison fails without a null pointer being used.
        return spin != nullptr ? std::pair{spin->minimum(), spin->maximum()} : std::pair{0, 0};
    }
    // Vertical-speed and speed unit names.
    void UseUnitNames(const wchar_t* vario, const wchar_t* speed) {
        settings.units.vario.name = vario;
        settings.units.speed.name = speed;
        // Needed after the names are changed: the speed ranges tested below depend on the
        // conversion that belongs to the new name.
        settings.UpdateUnits();
    }
};

// ---- the vario page ----

TEST_F(PageLX1600Test, TheVarioPageShowsTheRecord) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.Title(), L"LX1600");
        // These values come from the default record, as this test writes nothing to it first.
        EXPECT_EQ(Shown(page, P::kFilterId), L"3");
        EXPECT_EQ(Shown(page, P::kRangeId), L"5");
        EXPECT_EQ(Shown(page, P::kTeFilterId), L"4");
        EXPECT_EQ(Shown(page, P::kSmartFilterId), L"0");
        EXPECT_EQ(Shown(page, P::kModeId), L"External");
        EXPECT_EQ(Shown(page, P::kSwitchStyleId), L"Closed");
        EXPECT_EQ(Shown(page, P::kTabId), L"1");
        EXPECT_EQ(Text(page, P::kAveragingId), L"25");
        EXPECT_EQ(Text(page, P::kTeLevelId), L"0");
        EXPECT_EQ(Text(page, P::kSpeedId), L"100"); // 100 km/h
        EXPECT_EQ(Entries(page, P::kFilterId),
                  (std::vector<std::wstring>{L"0.5", L"1", L"2", L"3", L"4", L"5", L"10"}));
        EXPECT_EQ(Entries(page, P::kModeId),
                  (std::vector<std::wstring>{L"External", L"On circling", L"Auto speed"}));
        // Averaging starts at 1 and the TE level at 0; the tests of typed numbers expect the same
        // ends.
        EXPECT_EQ(SpinRange(page, P::kAveragingSpinId), std::pair(1, 255));
        EXPECT_EQ(SpinRange(page, P::kTeLevelSpinId), std::pair(0, 250));
        // The arrows step the number in its field.
        page.GetItem<QSpinBox>(P::kAveragingSpinId)->stepUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(Text(page, P::kAveragingId), L"26");
    });
}

// Knots and fpm take the knots ranges; the labels name the units; the speed's spin holds 5 to
// 60 m/s in the speed unit.
TEST_F(PageLX1600Test, RangesLabelsAndSpeedFollowTheUnits) {
    struct Case {
        const wchar_t* vario;
        const wchar_t* speed;
        std::vector<std::wstring> ranges;
        std::pair<int, int> speedRange;
    };
    const std::vector<std::wstring> ms = {L"2.5", L"5", L"10"};
    const std::vector<std::wstring> knots = {L"5", L"10", L"20"};
    // The speed ends are 5 and 60 m/s converted and rounded to whole units: in knots 9.7 and 116.6
    // become 10 and 117, in mph 11.2 and 134.2 become 11 and 134. A vario in km/h keeps the m/s
    // rows.
    const std::vector<Case> cases = {
        {L"m/s", L"km/h", ms, {18, 216}},      {L"fpm", L"km/h", knots, {18, 216}},
        {L"kts", L"kts", knots, {10, 117}},    {L"km/h", L"m/s", ms, {5, 60}},
        {L"ft/min", L"mph", knots, {11, 134}},
    };
    for (const Case& c : cases) {
        // The units have to be in place before the page is made, as its rows and labels are
        // checked right after it opens.
        UseUnitNames(c.vario, c.speed);
        P page;
        RunPage(page, [&](CZelPropSheet&) {
            EXPECT_EQ(Entries(page, P::kRangeId), c.ranges) << c.vario;
            EXPECT_EQ(Text(page, P::kRangeLabelId), std::wstring(L"Range [") + c.vario + L"]");
            EXPECT_EQ(Text(page, P::kTabLabelId), std::wstring(L"TAB [") + c.vario + L"]");
            EXPECT_EQ(Text(page, P::kSpeedLabelId), std::wstring(L"Spd.[") + c.speed + L"]");
            EXPECT_EQ(SpinRange(page, P::kSpeedSpinId), c.speedRange) << c.speed;
        });
    }
}

TEST(PageLX1600Units, TheKnotsRangesServeFactorsNearTwo) {
    struct Case {
        double factor;
        bool knots;
    };
    // The sign is ignored, so -1.94384 counts like 1.94384. The values 1.7 and 2.2 fall outside on
    // either side, while 196.85 for fpm is accepted although it is far larger. Zero, infinity and
    // NaN get the m/s rows.
    for (const Case c :
         {Case{1.0, false}, Case{1.94384, true}, Case{196.85, true}, Case{-1.94384, true},
          Case{3.6, false}, Case{2.2369, false}, Case{1.7, false}, Case{2.2, false},
          Case{0.0, false}, Case{std::numeric_limits<double>::infinity(), false},
          Case{std::numeric_limits<double>::quiet_NaN(), false}}) {
        EXPECT_EQ(P::UsesKnotsRanges(c.factor), c.knots) << c.factor;
    }
}

// The row nearest to the stored number is shown; of two as near, the earlier one.
TEST_F(PageLX1600Test, TheNearestRowIsPreselected) {
    struct Case {
        std::size_t offset;
        double stored;
        int combo;
        const wchar_t* shown;
    };
    // For 7.0, row "5" is 2 away and "10" is 3 away; 7.5 is a tie and goes to "5". 80 lies beyond
    // the last row and gets "10". For the TAB 3.6, "5" is 1.4 away and "1" is 2.6.
    for (const Case c :
         {Case{r::kVarioFilter, 7.0, P::kFilterId, L"5"},
          Case{r::kVarioFilter, 7.5, P::kFilterId, L"5"},
          Case{r::kVarioFilter, 0.75, P::kFilterId, L"0.5"},
          Case{r::kVarioFilter, 80.0, P::kFilterId, L"10"}, Case{r::kRange, 7.5, P::kRangeId, L"5"},
          Case{r::kTeFilter, 1.0, P::kTeFilterId, L"2"},
          Case{r::kSmartFilter, 0.15, P::kSmartFilterId, L"0.1"},
          Case{r::kTab, 3.6, P::kTabId, L"5"}}) {
        // Starts each case from the default record, so only the one number under test is unusual.
        settings.hardware.lx1600Setting = CSettings::DefaultLx1600Setting();
        ASSERT_TRUE(r::SetDouble(Record(), c.offset, c.stored));
        P page;
        RunPage(page, [&](CZelPropSheet&) {
            EXPECT_EQ(Shown(page, c.combo), c.shown) << c.offset << " " << c.stored;
        });
    }
}

TEST_F(PageLX1600Test, OkStoresTheVarioPage) {
    // Cleared first, so the 1 found afterwards must have been written by OK.
    Record()[r::kValid] = 0;
    P page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        Pick(page, P::kFilterId, L"0.5");
        Pick(page, P::kRangeId, L"10");
        Pick(page, P::kTeFilterId, L"2");
        Pick(page, P::kSmartFilterId, L"0.2");
        Pick(page, P::kModeId, L"Auto speed");
        Pick(page, P::kSwitchStyleId, L"Taster");
        Pick(page, P::kTabId, L"0.5");
        SetText(page, P::kAveragingId, L"30");
        SetText(page, P::kTeLevelId, L"120");
        SetText(page, P::kSpeedId, L"90");
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(Record()[r::kValid], 1);
    // Compared exactly, because the number of a row goes into the record without conversion; the
    // speed further down is converted from km/h and needs a tolerance.
    EXPECT_EQ(RecordDouble(r::kVarioFilter), 0.5);
    EXPECT_EQ(RecordDouble(r::kRange), 10.0);
    EXPECT_EQ(RecordDouble(r::kTeFilter), 2.0);
    EXPECT_EQ(RecordDouble(r::kSmartFilter), 0.2);
    // The mode is stored as its row number: "Auto speed" is the third row, so 2.
    EXPECT_EQ(RecordInt(r::kStfMode), 2);
    EXPECT_EQ(RecordInt(r::kSwitchStyle), 2);
    EXPECT_EQ(RecordDouble(r::kTab), 0.5);
    EXPECT_EQ(RecordInt(r::kAveraging), 30);
    EXPECT_EQ(RecordInt(r::kTeLevel), 120);
    EXPECT_NEAR(RecordDouble(r::kStfSpeed), 25.0, 1e-6); // 90 km/h
    // The audio page's fields are not this page's.
    EXPECT_EQ(RecordInt(r::kMinFrequency), 300);
    EXPECT_EQ(RecordInt(r::kIndicators), 0);
    // Exactly this bit: without the tick, the instrument is not asked to keep the settings in its
    // own store.
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kLx1600);
}

// "Write settings to eeprom" asks for the instrument's own store once: unticked at every
// opening, ticked it adds its bit.
TEST_F(PageLX1600Test, WriteToEepromIsUntickedAtEveryOpening) {
    // The unticked pass between two ticked ones shows that the tick is not remembered and that its
    // bit goes with it.
    for (const bool tick : {true, false, true}) {
        ClearSettingsChanges();
        P page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            EXPECT_EQ(page.GetCheck(P::kWriteEepromId), 0);
            if (tick) {
                Click(page, P::kWriteEepromId);
            }
            PressOk(sheet);
        });
        // The first bit comes with OK even though no field was edited; the second one depends on
        // the tick alone.
        EXPECT_EQ(GetSettingsChanges(), tick
                                            ? SettingsChange::kLx1600 | SettingsChange::kLx1600Store
                                            : SettingsChange::kLx1600);
    }
}

// Whole numbers only, read the same under every locale; numbers beyond a field's range are
// held at its ends, as its spin holds them.
TEST_F(PageLX1600Test, TheNumberFieldsAreReadAndHeldInTheirRanges) {
    struct Case {
        bool us;
        int id;
        const wchar_t* typed;
        // When false, OK must be refused and the number after it is not looked at.
        bool reads;
        double stored; // averaging, TE level as numbers, the speed in m/s
    };
    // The factor turns m/s into mph, so its inverse is one mph in m/s, about 0.447.
    const double kMph = 1.0 / UnitConfig::UsCustomary().speed.factor;
    // A number out of range is held at the nearer end: 256 becomes 255, and 10 km/h becomes 18
    // km/h, which is 5 m/s. 200 mph ends at 134 mph, about 59.9 m/s, because the end is the
    // rounded one of the spin. "12,5" and "1.000" are refused and not guessed at, and 99999999999,
    // too large for a 32-bit number, is refused and not held at 250.
    const std::vector<Case> cases = {
        {false, P::kAveragingId, L"1", true, 1},
        {false, P::kAveragingId, L"255", true, 255},
        {false, P::kAveragingId, L"0", true, 1},
        {false, P::kAveragingId, L"256", true, 255},
        {false, P::kAveragingId, L" 40 ", true, 40},
        {false, P::kAveragingId, L"12,5", false, 0},
        {false, P::kAveragingId, L"12.5", false, 0},
        {false, P::kAveragingId, L"1.000", false, 0},
        {false, P::kAveragingId, L"", false, 0},
        {false, P::kTeLevelId, L"-5", true, 0},
        {false, P::kTeLevelId, L"251", true, 250},
        {false, P::kTeLevelId, L"99999999999", false, 0},
        {false, P::kTeLevelId, L"abc", false, 0},
        {false, P::kSpeedId, L"18", true, 5.0},
        {false, P::kSpeedId, L"10", true, 5.0},
        {false, P::kSpeedId, L"300", true, 60.0},
        {false, P::kSpeedId, L"144", true, 40.0},
        {false, P::kSpeedId, L"144 km/h", false, 0},
        {true, P::kSpeedId, L"100", true, 100 * kMph},
        {true, P::kSpeedId, L"200", true, 134 * kMph},
        {true, P::kSpeedId, L"100,0", false, 0},
    };
    for (const Case& c : cases) {
        UseUnits(c.us);
        settings.hardware.lx1600Setting = CSettings::DefaultLx1600Setting();
        // A copy of the whole record, so a change to any of its fields after a refused OK is
        // noticed.
        const auto before = settings.hardware.lx1600Setting;
        ClearSettingsChanges();
        P page;
        const int result = RunPage(page, [&](CZelPropSheet& sheet) {
            Pick(page, P::kFilterId, L"10"); // a change that must not be stored alone
            SetText(page, c.id, c.typed);
            PressOk(sheet);
            // Only a refused OK leaves the sheet open, so only then is there something to cancel.
            if (!c.reads) {
                EXPECT_TRUE(IsOpen(sheet)) << c.typed;
                EXPECT_EQ(FocusedId(page), c.id) << c.typed;
                PressCancel(sheet);
            }
        });
        if (!c.reads) {
            EXPECT_EQ(result, plat::IDCANCEL) << c.typed;
            // The filter picked above is a valid choice, yet it must be absent here: the page
            // stores all of its fields or none.
            EXPECT_EQ(settings.hardware.lx1600Setting, before) << c.typed;
            EXPECT_EQ(GetSettingsChanges(), 0u);
            continue;
        }
        // An assertion, because the values below mean nothing if OK did not go through.
        ASSERT_EQ(result, plat::IDOK) << c.typed;
        const double stored = c.id == P::kAveragingId ? RecordInt(r::kAveraging)
                              : c.id == P::kTeLevelId ? RecordInt(r::kTeLevel)
                                                      : RecordDouble(r::kStfSpeed);
        EXPECT_NEAR(stored, c.stored, 1e-6) << c.typed << (c.us ? " US" : " metric");
    }
}

// A field left for another shows its number held in the range at once.
TEST_F(PageLX1600Test, AFieldShowsItsNumberHeldWhenLeft) {
    P page;
    RunPage(page, [&](CZelPropSheet&) {
        // The field needs the focus first, since it is the loss of focus that corrects the number.
        Focus(page, P::kTeLevelId);
        SetText(page, P::kTeLevelId, L"400");
        Focus(page, P::kAveragingId);
        // 400 is beyond the upper end of 250.
        EXPECT_EQ(Text(page, P::kTeLevelId), L"250");
        SetText(page, P::kAveragingId, L"x");
        Focus(page, P::kSpeedId);
        EXPECT_EQ(Text(page, P::kAveragingId), L"x"); // stays as typed, for OK to refuse
    });
}

// A record that holds no sensible numbers (a damaged profile, a stray instrument value) opens
// and stores what the page shows.
TEST_F(PageLX1600Test, ARecordWithoutSensibleNumbersOpens) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const std::size_t offset :
         {r::kVarioFilter, r::kRange, r::kTab, r::kSmartFilter, r::kTeFilter, r::kStfSpeed}) {
        // NaN compares false with both ends of a range, so a plain comparison lets it through; the
        // speed has to cope with that, the list boxes with infinity.
        r::SetDouble(Record(), offset, offset == r::kStfSpeed ? nan : inf);
    }
    // The smallest 32-bit number, far below the averaging range; it has to come out as 1.
    r::SetInt(Record(), r::kAveraging, std::numeric_limits<std::int32_t>::min());
    r::SetInt(Record(), r::kStfMode, 77);
    P page;
    RunPage(page, [&](CZelPropSheet& sheet) {
        // NaN ends at the low end of the range: 5 m/s, shown as 18 km/h.
        EXPECT_EQ(Text(page, P::kSpeedId), L"18");
        EXPECT_EQ(Text(page, P::kAveragingId), L"1");
        // 77 is past the three rows and shows the last one, which OK then stores as 2.
        EXPECT_EQ(Shown(page, P::kModeId), L"Auto speed");
        // Infinity is equally far from every row, so none is nearest and none is selected; a large
        // finite number such as 80 does select the last row.
        EXPECT_EQ(page.GetCombo(P::kFilterId).GetCurSel(), -1);
        PressOk(sheet);
    });
    EXPECT_NEAR(RecordDouble(r::kStfSpeed), 5.0, 1e-6);
    EXPECT_EQ(RecordInt(r::kAveraging), 1);
    EXPECT_EQ(RecordInt(r::kStfMode), 2);
    // A box without a row to show leaves its number as it was.
    EXPECT_EQ(RecordDouble(r::kVarioFilter), inf);
}

TEST(Lx1600Record, ValuesOutsideTheRecordAreNeitherReadNorWritten) {
    std::array<std::uint8_t, 120> record{};
    // Eight bytes from 112 end exactly at the record's 120, the last offset that fits a double;
    // from 113 they would end at 121.
    EXPECT_TRUE(r::SetDouble(record, 112, 2.5));
    EXPECT_EQ(r::GetDouble(record, 112), 2.5);
    EXPECT_FALSE(r::SetDouble(record, 113, 1.0));
    // Four bytes from 117 would end at 121, one past the record.
    EXPECT_FALSE(r::SetInt(record, 117, 1));
    // Adding 4 to this offset wraps round to 2, so a check on offset plus size alone would let it
    // through.
    EXPECT_FALSE(r::SetInt(record, std::numeric_limits<std::size_t>::max() - 1, 1));
    // A refused read gives 0, which the caller cannot tell from a stored 0.
    EXPECT_EQ(r::GetInt(record, 118), 0);
    EXPECT_EQ(r::GetDouble(record, std::numeric_limits<std::size_t>::max()), 0.0);
    // An empty span has no room for the flag.
    EXPECT_FALSE(r::SetValid(std::span<std::uint8_t>()));
    // The refused writes overlapped these bytes and must not have changed even a part of them.
    EXPECT_EQ(r::GetDouble(record, 112), 2.5);
}

// ---- the audio page ----

TEST_F(PageLX1600Test, TheAudioPageShowsTheRecord) {
    // Needle SC "Netto" (2), first number in vario mode "Speed" (3), second in SC mode
    // "Leg time" (3).
    r::SetInt(Record(), r::kIndicators, (2 << 2) | (3 << 4) | (3 << 12));
    A page;
    RunPage(page, [&](CZelPropSheet&) {
        EXPECT_EQ(page.Title(), L"LX1600(2)");
        EXPECT_EQ(Shown(page, A::kStyleId), L"Lin/neg");
        EXPECT_EQ(Shown(page, A::kScStyleId), L"Sc");
        EXPECT_EQ(Shown(page, A::kScVolumeId), L"Vol H");
        EXPECT_EQ(Text(page, A::kMinFrequencyId), L"300");
        EXPECT_EQ(Text(page, A::kZeroFrequencyId), L"500");
        EXPECT_EQ(Text(page, A::kMaxFrequencyId), L"1000");
        EXPECT_EQ(SpinRange(page, A::kMaxFrequencySpinId), std::pair(300, 4000));
        // Choices whose bits were left at 0 show their first row, here "Vario" and further down
        // "Altitude" and "Avg.vario".
        EXPECT_EQ(Shown(page, A::kVarioNeedleId), L"Vario");
        EXPECT_EQ(Shown(page, A::kScNeedleId), L"Netto");
        EXPECT_EQ(Shown(page, A::kVarioNumber1Id), L"Speed");
        EXPECT_EQ(Shown(page, A::kScNumber1Id), L"Altitude");
        EXPECT_EQ(Shown(page, A::kVarioNumber2Id), L"Avg.vario");
        EXPECT_EQ(Shown(page, A::kScNumber2Id), L"Leg time");
        EXPECT_EQ(Entries(page, A::kStyleId),
                  (std::vector<std::wstring>{L"Lin/pos", L"Lin/neg", L"Linear", L"Dig/pos",
                                             L"Dig/neg", L"Digital"}));
        EXPECT_EQ(Entries(page, A::kScNumber1Id),
                  (std::vector<std::wstring>{L"Altitude", L"Distance", L"Glide Diff.", L"Speed",
                                             L"Leg speed"}));
    });
}

// Each display choice goes to its own bits; the others stay as they were.
TEST_F(PageLX1600Test, EachIndicatorChoiceTakesItsOwnBits) {
    // The box, the row to pick, and where and as what the choice must appear in the indicator
    // word.
    struct Case {
        int id;
        const wchar_t* row;
        int shift;
        int value;
    };
    // Every one of the six choices starts non-zero and differs from the one its case picks, so
    // both a lost neighbour and a pick that stores nothing are noticed.
    const std::int32_t start = 1 | (2 << 2) | (3 << 4) | (1 << 7) | (2 << 10) | (1 << 12);
    for (const Case c :
         {Case{A::kScNumber1Id, L"Leg speed", 7, 4}, Case{A::kVarioNeedleId, L"Relativ", 0, 3},
          Case{A::kScNeedleId, L"Vario", 2, 0}, Case{A::kVarioNumber1Id, L"Altitude", 4, 0},
          Case{A::kVarioNumber2Id, L"Leg time", 10, 3},
          Case{A::kScNumber2Id, L"Flight time", 12, 2}}) {
        // Put back for each case, as the one before has stored its choice in the word.
        r::SetInt(Record(), r::kIndicators, start);
        A page;
        RunPage(page, [&](CZelPropSheet& sheet) {
            Pick(page, c.id, c.row);
            PressOk(sheet);
        });
        // The first-number choices, at bits 4 and 7, have five rows and need three bits; the
        // others get by with two.
        const int width = c.shift == 4 || c.shift == 7 ? 3 : 2;
        // For shift 7 this is 7 << 7, the bits 7 to 9.
        const std::int32_t mask = ((1 << width) - 1) << c.shift;
        const std::int32_t word = RecordInt(r::kIndicators);
        EXPECT_EQ((word & mask) >> c.shift, c.value) << c.row;
        // All bits outside the choice must equal those of the start word.
        EXPECT_EQ(word & ~mask, start & ~mask) << c.row;
    }
}

TEST_F(PageLX1600Test, OkStoresTheAudioPage) {
    Record()[r::kValid] = 0;
    r::SetInt(Record(), r::kIndicators, 7 << 4); // beyond the first-number rows
    A page;
    const int result = RunPage(page, [&](CZelPropSheet& sheet) {
        // Fits in the three bits but not in the five rows, so the last row, 4, is shown.
        EXPECT_EQ(Shown(page, A::kVarioNumber1Id), L"Leg speed");
        Pick(page, A::kStyleId, L"Digital");
        Pick(page, A::kScStyleId, L"Sc neg");
        Pick(page, A::kScVolumeId, L"Vol L");
        SetText(page, A::kMinFrequencyId, L"400");
        // The 100 is raised to 300 and the 9000 below is cut to 4000. Each field is held in its
        // own range and not against the others: the zero frequency may end at 300 with a minimum
        // of 400.
        SetText(page, A::kZeroFrequencyId, L"100");
        SetText(page, A::kMaxFrequencyId, L"9000");
        PressOk(sheet);
    });
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(Record()[r::kValid], 1);
    // The styles are stored as row numbers: "Digital" is the sixth row, so 5.
    EXPECT_EQ(RecordInt(r::kAudioStyle), 5);
    EXPECT_EQ(RecordInt(r::kScAudioStyle), 1);
    EXPECT_EQ(RecordInt(r::kScVolume), 0);
    EXPECT_EQ(RecordInt(r::kMinFrequency), 400);
    EXPECT_EQ(RecordInt(r::kZeroFrequency), 300);
    EXPECT_EQ(RecordInt(r::kMaxFrequency), 4000);
    // OK stores the row that was shown, so the 7 becomes 4 although nobody touched that box.
    EXPECT_EQ(RecordInt(r::kIndicators), 4 << 4);
    // The vario page's fields are not this page's.
    EXPECT_EQ(RecordInt(r::kAveraging), 25);
    EXPECT_EQ(GetSettingsChanges(), SettingsChange::kLx1600);
}

TEST_F(PageLX1600Test, AFrequencyThatIsNoWholeNumberKeepsThePage) {
    // "1,000" and "1.000" are refused whatever a separator may mean in some locale, and so is a
    // number followed by its unit.
    for (const wchar_t* typed : {L"", L"abc", L"1,000", L"1.000", L"440Hz"}) {
        // Each of the three fields is tried by itself, which shows that each can stop OK and gets
        // the focus when it does.
        for (const int id : {A::kMinFrequencyId, A::kZeroFrequencyId, A::kMaxFrequencyId}) {
            const auto before = settings.hardware.lx1600Setting;
            ClearSettingsChanges();
            A page;
            const int result = RunPage(page, [&](CZelPropSheet& sheet) {
                // A valid change beside the bad number; the unchanged record afterwards shows that
                // it was not stored alone.
                Pick(page, A::kStyleId, L"Linear");
                SetText(page, id, typed);
                PressOk(sheet);
                EXPECT_TRUE(IsOpen(sheet)) << typed;
                EXPECT_EQ(FocusedId(page), id) << typed;
                PressCancel(sheet);
            });
            EXPECT_EQ(result, plat::IDCANCEL);
            EXPECT_EQ(settings.hardware.lx1600Setting, before) << typed;
            EXPECT_EQ(GetSettingsChanges(), 0u);
        }
    }
}

// ---- the instrument's commands ----

// "Autozero" and "Test" reach the instrument at once, before any OK, over its port.
TEST_F(PageLX1600Test, TheButtonsSendTheirCommandsToTheInstrument) {
    devtest::HardwareRig rig;
    ASSERT_TRUE(rig.Ok());
    // Makes the rig's registry the one the pages find; declared after the rig, it is withdrawn
    // before the rig goes.
    const ScopedGlobal hardwareGlobal{rig.Hardware()};
    // Index 0 is the LX1600, and it is selected before the rig starts.
    rig.Hardware().SetSelected(0);
    ASSERT_TRUE(rig.Start());
    struct Case {
        bool audio;
        int button;
        std::string sent;
    };
    for (const Case& c : {Case{false, P::kAutozeroId, readertest::Sentence("PFLX0,AUTOZERO")},
                          Case{true, A::kTestId, readertest::Sentence("PFLX0,AUDIODEMO")}}) {
        // A pointer to the common base lets both page types go through the same steps.
        std::unique_ptr<plat::PropertyPage> page;
        if (c.audio) {
            page = std::make_unique<A>();
        } else {
            page = std::make_unique<P>();
        }
        RunPage(*page, [&](CZelPropSheet& sheet) {
            Click(*page, c.button);
            // Read while the sheet is still open, and the sheet is then cancelled, so neither OK
            // nor closing can have sent the command.
            EXPECT_EQ(rig.Receive(1), c.sent);
            PressCancel(sheet);
        });
    }
}

// Without an instrument registry the buttons do nothing.
TEST_F(PageLX1600Test, TheButtonsNeedAnInstrument) {
    // A precondition: this fixture registers no instruments, and a registry left over by another
    // test would make the clicks below mean something else.
    ASSERT_EQ(FindGlobal<CZelHardware>(L"Hardware"), nullptr);
    P vario;
    RunPage(vario, [&](CZelPropSheet&) { Click(vario, P::kAutozeroId); });
    A audio;
    RunPage(audio, [&](CZelPropSheet&) { Click(audio, A::kTestId); });
    // The clicks must come back without an error message to the pilot.
    EXPECT_TRUE(boxes.ShownBoxes().empty());
}

// ---- in the settings sheet ----

TEST_F(PageLX1600Test, SnapshotsOfTheSheetOnBothPages) {
    CZelHardware hardware{L"Hardware"};
    const ScopedGlobal hardwareGlobal{hardware};
    // Index 0 is the LX1600, the instrument these two pages belong to.
    hardware.SetSelected(0);
    struct Shot {
        int page;
        const wchar_t* title;
        const char* name;
    };
    for (const Shot shot :
         {Shot{CDlgSettings::kPageLx1600, L"LX1600", "PageLX1600_"},
          Shot{CDlgSettings::kPageLx1600Audio, L"LX1600(2)", "PageLX1600Audio_"}}) {
        AtEachScreen([&](const test::SheetScreen& screen) {
            // The whole settings sheet is made anew for each screen and opened directly at the
            // wanted page.
            CDlgSettings sheet(L"Settings", &parent, shot.page);
            Run(sheet, [&] {
                // Makes sure that the picture shows the intended page; with another page in front,
                // no picture is taken.
                ASSERT_EQ(sheet.GetActivePage()->Title(), shot.title);
                Snapshot(sheet, std::string(shot.name) + screen.tag);
                PressCancel(sheet);
            });
        });
    }
}

} // namespace
