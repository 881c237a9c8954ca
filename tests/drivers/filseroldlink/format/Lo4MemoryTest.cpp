/*
 * Writes LO4 memories record by record and checks what BuildFlightList and ConvertLo4ToIgc make of
 * them, along with the small text functions for times and file names. A builder places each record
 * at its cursor and moves on around a ring of 6144 records, so a test controls where a flight
 * starts and whether it crosses the end. The list tests cover order, numbering and flights with
 * parts left out; the conversion tests compare IGC lines for tasks, engine noise and odd values.
 * Full rings and pseudo-random bytes check that the walks end and that the output keeps its form.
 */
#include "drivers/filseroldlink/format/Lo4Memory.h"

#include "support/IgcLines.h"
#include "support/Lo4Builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The LO4 flight memory: flights found in the ring, their list lines and file names, and one
// flight's records as IGC lines, from memories written record by record.

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Lo4Builder;

// Reduces flights to their list lines, so a failed comparison prints readable text.
std::vector<std::string> Lines(const std::vector<lo4::Lo4Flight>& flights) {
    std::vector<std::string> out;
    for (const lo4::Lo4Flight& f : flights) {
        out.push_back(f.line);
    }
    return out;
}

// A short flight: takeoff, date, three fixes, landing.
Lo4Builder& ShortFlight(Lo4Builder& b, const std::string& date, std::uint32_t takeoff) {
    // Takes six records, so flights written one after another from record 0 start at 0, 6, 12 and
    // 18. The last fix is 12 seconds after takeoff and the landing record 16, which lets the tests
    // see which of the two the list uses.
    return b.Takeoff(47.5, 11.5, 2000, takeoff)
        .Date(date)
        .Fix(47.51, 11.51, 2100, takeoff + 4)
        .Fix(47.52, 11.52, 2200, takeoff + 8)
        .Fix(47.53, 11.53, 2300, takeoff + 12)
        .Landing(47.53, 11.53, 2300, takeoff + 16);
}

// Every character of the IGC file name alphabet, the name's fixed letters among them.
bool InFileAlphabet(const std::string& name) {
    // The digits and capitals are the 36 values a date or flight character can take. The
    // lower-case f is let through because it is a fixed part of the name.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == 'f' || c == '.';
    });
}

bool Printable(const std::string& line) {
    // Holds whether char is signed or not: a byte above 0x7E is either negative, and fails the
    // lower bound, or too large for the upper one.
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// --- texts --------------------------------------------------------------------------------

TEST(Lo4Texts, TimeText) {
    // Zero counts as no time, like a negative value, so midnight itself shows as dashes. Hours
    // below ten get a leading blank, which keeps the text at eight characters.
    const struct {
        long seconds;
        const char* text;
    } cases[] = {
        {0, "--:--:--"},
        {-1, "--:--:--"},
        {1, " 0:00:01"},
        {9 * 3600 + 5 * 60 + 9, " 9:05:09"},
        {13 * 3600 + 5 * 60 + 9, "13:05:09"},
        {86399, "23:59:59"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lo4::Lo4TimeText(c.seconds), c.text) << c.seconds;
    }
}

TEST(Lo4Texts, FileName) {
    // The name starts with the last digit of the year, then month and day as one base 36 character
    // each: 05.11.04 gives 4, B for 11 and 5. The flight number is the character before the dot.
    // In 45.50.17 the month is 50 % 36 = 14, an E, and the day 45 % 36 = 9. A field of -1 wraps to
    // the top value, 9 for the year and Z elsewhere.
    const struct {
        std::string date;
        int flight;
        const char* name;
    } cases[] = {
        {"05.11.04", 1, "4B5fLO41.IGC"},
        {"05.11.04", 2, "4B5fLO42.IGC"},
        {"31.12.99", 35, "9CVfLO4Z.IGC"},
        {"31.12.99", 36, "9CVfLO40.IGC"}, // the flight number runs on modulo 36
        {"--.--.--", 1, "000fLO41.IGC"},
        {"", 1, "000fLO41.IGC"},
        {"45.50.17", 1, "7E9fLO41.IGC"},  // month and day modulo 36
        {"xy.11.04", 1, "4B0fLO41.IGC"},  // a field that does not read takes 0
        {"-1.-1.-1", -1, "9ZZfLO4Z.IGC"}, // negative values stay digits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lo4::Lo4FileName(c.date, c.flight), c.name) << c.date << " " << c.flight;
    }
    // A window over the last eight bytes slides across all 256 byte values, so the date is first
    // shorter than eight characters and then eight arbitrary bytes, zero bytes included. The
    // length must stay 12 because the list line is cut by that width.
    std::string anyBytes;
    for (int i = 0; i < 256; ++i) {
        anyBytes.push_back(static_cast<char>(i));
        const std::string name =
            lo4::Lo4FileName(anyBytes.substr(anyBytes.size() > 8 ? anyBytes.size() - 8 : 0), i);
        EXPECT_EQ(name.size(), 12u);
        EXPECT_TRUE(InFileAlphabet(name)) << name;
    }
}

// --- the flight list ----------------------------------------------------------------------

TEST(Lo4List, MemoryOfAnotherSizeHasNoFlights) {
    Lo4Builder b;
    ShortFlight(b, "05.11.04", 3600);
    Bytes memory = b.Memory();
    // Shows that the same bytes do list a flight at the right size, so the empty results below
    // come from the size alone.
    ASSERT_EQ(lo4::BuildFlightList(memory).size(), 1u);
    for (std::size_t size : {std::size_t{0}, lo4::kMemorySize - 1, lo4::kMemorySize + 1}) {
        Bytes other = memory;
        // Only the larger size gets a fill byte, and 0x03 is the kind of a plain fix, so the extra
        // byte looks like the start of one more record.
        other.resize(size, 0x03);
        EXPECT_TRUE(lo4::BuildFlightList(other).empty()) << size;
        EXPECT_TRUE(lo4::ConvertLo4ToIgc(other, 0).empty()) << size;
    }
}

TEST(Lo4List, ErasedMemoryListsNothing) {
    // The builder starts at record 1 and leaves record 0 empty.
    Lo4Builder b(1);
    ShortFlight(b, "05.11.04", 3600);
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(b.Memory());
    // Record 0 is empty: the written part has length 0 and the walk that starts at the first
    // takeoff record after it finds the flight at record 1.
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].startRecord, 1);

    // With no takeoff record anywhere the search must end without a flight, and the list text is
    // then the header line alone.
    const Bytes erased(lo4::kMemorySize, 0);
    EXPECT_TRUE(lo4::BuildFlightList(erased).empty());
    EXPECT_EQ(lo4::FlightListText({}), "flid,file,date,tkf,lnd\r\n");
}

TEST(Lo4List, TwoFlightsOfOneDateAreNumberedAndTheListRepeats) {
    Lo4Builder b;
    ShortFlight(b, "05.11.04", 10 * 3600);
    ShortFlight(b, "05.11.04", 13 * 3600 + 5 * 60 + 9);
    ShortFlight(b, "06.11.04", 9 * 3600);
    ShortFlight(b, "05.11.04", 11 * 3600);
    // The number counts on only while neighbouring flights share a date. The fourth flight
    // therefore gets the same file name as the first, so names can repeat within one list; the
    // start record tells such flights apart. The last column is takeoff plus 12 seconds, the last
    // fix and not the landing record.
    const std::vector<std::string> expected = {
        "0,4B5fLO41.IGC,05.11.04,10:00:00,10:00:12", "6,4B5fLO42.IGC,05.11.04,13:05:09,13:05:21",
        "12,4B6fLO41.IGC,06.11.04, 9:00:00, 9:00:12",
        "18,4B5fLO41.IGC,05.11.04,11:00:00,11:00:12", // a date change restarts the numbers
    };
    EXPECT_EQ(Lines(lo4::BuildFlightList(b.Memory())), expected);
    // A second call on the same memory must not carry flight numbers over from the first.
    EXPECT_EQ(Lines(lo4::BuildFlightList(b.Memory())), expected);
    EXPECT_EQ(lo4::FlightListText(lo4::BuildFlightList(b.Memory())),
              "flid,file,date,tkf,lnd\r\n" + expected[0] + "\r\n" + expected[1] + "\r\n" +
                  expected[2] + "\r\n" + expected[3] + "\r\n");
}

TEST(Lo4List, OldestFlightAfterTheWrittenPartComesFirst) {
    // The older flight starts near the end of the ring and runs over its end; the newer one
    // follows it from record 3 on; the rest of the ring is empty.
    Lo4Builder b(6140);
    // Takeoff is at 6140, the date at 6141, the fixes at 6142, 6143, 0 and 1, and the landing at
    // 2, which leaves the cursor at 3.
    b.Takeoff(47.5, 11.5, 2000, 3600).Date("01.02.03");
    for (std::uint32_t i = 1; i <= 4; ++i) {
        b.Fix(47.5, 11.5, 2000, 3600 + i);
    }
    b.Landing(47.5, 11.5, 2000, 3605);
    ASSERT_EQ(b.Cursor(), 3);
    ShortFlight(b, "01.02.03", 7200);
    // Order and numbering go by age and not by record number: the flight at 6140 comes first and
    // gets number 1, the one at 3 gets number 2.
    const std::vector<std::string> expected = {
        "6140,321fLO41.IGC,01.02.03, 1:00:00, 1:00:04",
        "3,321fLO42.IGC,01.02.03, 2:00:00, 2:00:12",
    };
    EXPECT_EQ(Lines(lo4::BuildFlightList(b.Memory())), expected);
}

TEST(Lo4List, FlightWithoutPlainFixesHasNoLandingTime) {
    Lo4Builder b;
    ShortFlight(b, "05.11.04", 3600);
    // Kind 48 is a fix with engine noise. It becomes a B line in the conversion but does not set
    // the landing time of the list, so this flight has none.
    b.Takeoff(47.5, 11.5, 2000, 7200)
        .Date("05.11.04")
        .Position(48, true, 47.5, 11.5, 2000, 7204)
        .Landing(47.5, 11.5, 2000, 7208);
    const std::vector<std::string> lines = Lines(lo4::BuildFlightList(b.Memory()));
    ASSERT_EQ(lines.size(), 2u);
    // Not the landing time of the flight before.
    EXPECT_EQ(lines[1], "6,4B5fLO42.IGC,05.11.04, 2:00:00,--:--:--");
}

TEST(Lo4List, UntrustedDateTextKeepsTheColumns) {
    Lo4Builder b;
    // The text has a comma, control characters and a byte above 0x7E. A comma let through would
    // add a column, and a line feed would split the line in two.
    Lo4Builder::Record date = Lo4Builder::DateRecord("0,\x01\n.1\xff.");
    b.Takeoff(47.5, 11.5, 2000, 3600).Raw(date).Landing(47.5, 11.5, 2000, 3700);
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(b.Memory());
    ASSERT_EQ(flights.size(), 1u);
    const std::string& line = flights[0].line;
    EXPECT_TRUE(Printable(line)) << line;
    // Four commas separate the five columns: record, file, date, takeoff and landing.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
    EXPECT_TRUE(InFileAlphabet(line.substr(line.find(',') + 1, 12))) << line;
}

TEST(Lo4List, FullRingOfFixesIsOneFlightAndTheWalksStop) {
    Lo4Builder b;
    for (int i = 0; i < Lo4Builder::kRecords; ++i) {
        // Times start at 1 because 0 would show as dashes. The last one is 6144 seconds, or
        // 1:42:24.
        b.Fix(47.5, 11.5, 1000, static_cast<std::uint32_t>(i + 1));
    }
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(b.Memory());
    ASSERT_EQ(flights.size(), 1u);
    // Without a takeoff or date record the flight still gets a line: it starts at record 0, takes
    // its takeoff time from the first fix and has 000 for the date in its name.
    EXPECT_EQ(flights[0].line, "0,000fLO41.IGC,--.--.--, 0:00:01, 1:42:24");
    // No landing record ends this flight, so the conversion has to stop after one round. Starting
    // at record 17 it gives each of the 6144 fixes once, the first with time 18.
    const std::vector<std::string> igc = lo4::ConvertLo4ToIgc(b.Memory(), 17);
    EXPECT_EQ(test::LinesStartingWith(igc, 'B').size(), 6144u);
    EXPECT_EQ(test::LinesStartingWith(igc, 'B').front().substr(0, 7), "B000018");
}

TEST(Lo4List, RingOfTakeoffsListsEachRecordOnce) {
    // Where the builder starts does not matter here, since it fills the whole ring with equal
    // records.
    Lo4Builder b(100);
    for (int i = 0; i < Lo4Builder::kRecords; ++i) {
        b.Takeoff(47.5, 11.5, 1000, 60);
    }
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(b.Memory());
    // Every takeoff opens a flight of its own even when no landing came before it. A walk that did
    // not notice the end of the ring would list flights twice or never return.
    ASSERT_EQ(flights.size(), 6144u);
    EXPECT_EQ(flights.front().startRecord, 0);
    EXPECT_EQ(flights.back().startRecord, 6143);
}

// --- conversion ---------------------------------------------------------------------------

TEST(Lo4Convert, StartOutsideTheRingGivesNoLines) {
    Lo4Builder b;
    ShortFlight(b, "05.11.04", 3600);
    // 6144 is the first number past the ring. The two extremes would overflow if the start were
    // multiplied by the record size before the range check.
    for (int start : {-1, 6144, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        EXPECT_TRUE(lo4::ConvertLo4ToIgc(b.Memory(), start).empty()) << start;
    }
    // The last record is a valid start although the short flight fills only records 0 to 5; a
    // start inside the ring gives lines whether or not a flight begins there.
    EXPECT_FALSE(lo4::ConvertLo4ToIgc(b.Memory(), 6143).empty());
}

TEST(Lo4Convert, TaskWithThreePointsGivesHeaderAndFiveCRecords) {
    // Binary fractions of a degree, so the floats hold the positions exactly.
    Lo4Builder b;
    // 47.625 degrees is 47 degrees and 37.500 minutes, written 4737500N. The first fix, 47.515625,
    // has 30.9375 minutes and shows as 30937, so minutes are cut and not rounded. Altitudes go in
    // as feet: 2000 feet is 609.6 m, cut to 609.
    b.Takeoff(47.5, 11.5, 2000, 36000)
        .Date("05.11.04")
        .TaskPoint(0, "START", 47.625, 11.625)
        .TaskPoint(1, "TURN 1", -47.75, 11.75)
        .TaskPoint(2, "FINISH", 47.875, -11.875)
        .Fix(47.515625, 11.515625, 2100, 36004)
        .Event(1, 36005)
        .Fix(47.53125, 11.53125, 2200, 36008, false)
        .Landing(47.9375, 11.9375, 1000, 36012);
    const std::vector<std::string> expected = {
        "AFILLO4",
        "HFDTE051104",
        "HFDTM255GPSDATUM:UNKNOWN",
        "HFGPSGPS:LO4 to IGC Converter Zelmar.DLL",
        "C051104000000051104000100",
        "C4730000N01130000ETAKEOFF",
        "C4737500N01137500ESTART",
        "C4745000S01145000ETURN 1",
        "C4752500N01152500WFINISH",
        "C4756250N01156250ELANDING",
        "B1000004730000N01130000EA0060900609",
        "B1000044730937N01130937EA0064000640",
        "E100005TP1",
        "B1000084731875N01131875EV0067000670",
    };
    EXPECT_EQ(lo4::ConvertLo4ToIgc(b.Memory(), 0), expected);
}

TEST(Lo4Convert, TakeoffAndLandingOnlyGiveNoCRecords) {
    Lo4Builder b;
    // Takeoff and landing positions become C lines only around task points; this flight has none,
    // so even the C header is left out.
    ShortFlight(b, "05.11.04", 3600);
    const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(b.Memory(), 0);
    EXPECT_TRUE(test::LinesStartingWith(lines, 'C').empty());
    // The landing record ends the fixes: takeoff and the three fixes.
    EXPECT_EQ(test::LinesStartingWith(lines, 'B').size(), 4u);
}

TEST(Lo4Convert, EngineNoiseFix) {
    Lo4Builder b;
    // Kind 48 comes out with noise 999 and kind 49 with 000. The flag beside the kind is separate
    // and selects A or V.
    b.Takeoff(47.5, 11.5, 2000, 3600)
        .Position(48, true, 47.5, 11.5, 1000, 3604)
        .Position(49, false, 47.5, 11.5, 1000, 3608)
        .Landing(47.5, 11.5, 2000, 3612);
    const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(b.Memory(), 0);
    // Follows the four fixed header lines and names characters 36 to 38 of a B line as the noise
    // digits.
    EXPECT_EQ(lines[4], "I013638ENL");
    const std::vector<std::string> fixes = test::LinesStartingWith(lines, 'B');
    ASSERT_EQ(fixes.size(), 3u);
    EXPECT_EQ(fixes[0].substr(24), "A0060900609000");
    EXPECT_EQ(fixes[1].substr(24), "A0030400304999");
    EXPECT_EQ(fixes[2].substr(24), "V0030400304000");
    for (const std::string& f : fixes) {
        EXPECT_EQ(f.size(), 38u);
    }
}

TEST(Lo4Convert, TaskPointsAndTheirOddForms) {
    struct Case {
        const char* what;
        std::vector<Lo4Builder::Record> records;
        std::vector<std::string> cLines; // after the header line
    };
    // A task point takes two records. The first has the first character of the name; the second
    // has the rest of the name and is needed for the position.
    const auto tp = [](int k, const char* name, double lat, double lon) {
        return Lo4Builder::TaskPointRecords(k, name, lat, lon);
    };
    const Lo4Builder::Record takeoff = Lo4Builder::PositionRecord(1, true, 1.0, 2.0, 0, 60);
    const Lo4Builder::Record landing = Lo4Builder::PositionRecord(2, true, 3.0, 4.0, 0, 120);
    Lo4Builder::Record noName = tp(1, "X", 5.0, 6.0)[0];
    // Byte 15 of the first record is the first character of the name; zero stands for none.
    noName[15] = 0;
    std::array<Lo4Builder::Record, 2> control = tp(2, "A", 5.0, 6.0);
    // The rest of the name starts at byte 1 of the second record. 0x07, 0xE9 and the $ that IGC
    // reserves each become a blank, the zero ends the name and the Q after it is dropped, which
    // gives "A   Z".
    control[1][1] = 0x07;
    control[1][2] = '$';
    control[1][3] = 0xE9;
    control[1][4] = 'Z';
    control[1][5] = 0;
    control[1][6] = 'Q';
    // A point at 0 0 gives the same line as one whose second record is absent: zero position and
    // the first character only, so AA shows as A. It keeps its C line, and the points after it
    // keep their order.
    const std::vector<Case> cases = {
        {"points without a position stay C records at 0 0",
         {takeoff, tp(0, "AA", 0, 0)[0], tp(0, "AA", 0, 0)[1], tp(1, "BB", 0, 0)[0],
          tp(1, "BB", 0, 0)[1], tp(2, "CC", 5.0, 6.0)[0], tp(2, "CC", 5.0, 6.0)[1], landing},
         {"C0100000N00200000ETAKEOFF", "C0000000N00000000EA", "C0000000N00000000EB",
          "C0500000N00600000ECC", "C0300000N00400000ELANDING"}},
        {"a first record without the second",
         {takeoff, tp(0, "AA", 5, 6)[0], tp(1, "BB", 5, 6)[0], tp(2, "CC", 5, 6)[0], landing},
         {"C0100000N00200000ETAKEOFF", "C0000000N00000000EA", "C0000000N00000000EB",
          "C0000000N00000000EC", "C0300000N00400000ELANDING"}},
        {"a missing first character and control characters",
         {takeoff, noName, tp(1, "X", 5, 6)[1], control[0], control[1], tp(3, "D", 5, 6)[0],
          tp(3, "D", 5, 6)[1], landing},
         {"C0100000N00200000ETAKEOFF", "C0500000N00600000E", "C0500000N00600000EA   Z",
          "C0500000N00600000ED", "C0300000N00400000ELANDING"}},
        {"no takeoff at the start record: the flight's own landing closes the list",
         {tp(0, "AA", 5, 6)[0], tp(0, "AA", 5, 6)[1], tp(1, "BB", 7, 8)[0], tp(1, "BB", 7, 8)[1],
          tp(2, "CC", 9, 10)[0], tp(2, "CC", 9, 10)[1], tp(3, "DD", 11.5, 12.5)[0],
          tp(3, "DD", 11.5, 12.5)[1], landing},
         {"C0500000N00600000EAA", "C0700000N00800000EBB", "C0900000N01000000ECC",
          "C1130000N01230000EDD", "C0300000N00400000ELANDING"}},
    };
    for (const Case& c : cases) {
        Lo4Builder b;
        for (const Lo4Builder::Record& r : c.records) {
            b.Raw(r);
        }
        const std::vector<std::string> lines = lo4::ConvertLo4ToIgc(b.Memory(), 0);
        std::vector<std::string> cLines = test::LinesStartingWith(lines, 'C');
        ASSERT_FALSE(cLines.empty()) << c.what;
        // The header has zeros for both dates since none of these flights has a date record.
        EXPECT_EQ(cLines.front(), "C000000000000000000000100") << c.what;
        cLines.erase(cLines.begin());
        EXPECT_EQ(cLines, c.cLines) << c.what;
    }
}

TEST(Lo4Convert, BadFloatsAndTimesKeepTheRecordForm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A coordinate that is not finite or out of range zeroes both and turns the fix to V, although
    // the record says valid. The limits -90 and -180 themselves still pass. A real 0 0 stays A,
    // and negative zero gives N and E, not S and W.
    const struct {
        float lat, lon;
        const char* position;
    } cases[] = {
        {nan, 11.5f, "0000000N00000000EV"},   {47.5f, nan, "0000000N00000000EV"},
        {inf, 11.5f, "0000000N00000000EV"},   {47.5f, -inf, "0000000N00000000EV"},
        {90.5f, 11.5f, "0000000N00000000EV"}, {47.5f, 180.5f, "0000000N00000000EV"},
        {1e30f, 1e30f, "0000000N00000000EV"}, {-90.0f, -180.0f, "9000000S18000000WA"},
        {-0.0f, 0.0f, "0000000N00000000EA"},
    };
    for (const auto& c : cases) {
        Lo4Builder b;
        // 65535 is the largest altitude used here: 19975.07 m, which still fits the five digits of
        // each altitude column.
        b.Takeoff(47.5, 11.5, 65535, 3600)
            .Raw(Lo4Builder::RawPositionRecord(3, true, c.lat, c.lon, 65535, 0xFFFFFFFFu))
            .Landing(47.5, 11.5, 0, 3700);
        const std::vector<std::string> fixes =
            test::LinesStartingWith(lo4::ConvertLo4ToIgc(b.Memory(), 0), 'B');
        ASSERT_EQ(fixes.size(), 2u);
        // 0xFFFFFFFF seconds within the day: 4294967295 % 86400 = 23295 = 06:28:15.
        EXPECT_EQ(fixes[1], std::string("B062815") + c.position + "1997519975") << c.lat;
    }
}

TEST(Lo4Convert, EveryLineIsPrintableWhateverTheRecords) {
    // Every kind with every byte pattern a few times over.
    Bytes memory(lo4::kMemorySize);
    // The seed is fixed, so a failure repeats. Bits 16 to 23 are taken because the low bits of
    // such a generator repeat after a short cycle.
    std::uint32_t x = 12345;
    for (std::uint8_t& byte : memory) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    // Every third record gets a chosen kind in its first byte: 2048 records over 256 values, so
    // each kind occurs at least eight times. The records between them keep their random kind.
    for (std::size_t r = 0; r < lo4::kRecordCount; r += 3) {
        memory[r * lo4::kRecordSize] = static_cast<std::uint8_t>((r / 3) % 256);
    }
    memory[40 * lo4::kRecordSize] = 1;
    // Each listed start is converted as well, so flights may begin and end among records of any
    // kind.
    for (const lo4::Lo4Flight& f : lo4::BuildFlightList(memory)) {
        EXPECT_TRUE(Printable(f.line)) << f.line;
        for (const std::string& l : lo4::ConvertLo4ToIgc(memory, f.startRecord)) {
            EXPECT_TRUE(Printable(l)) << l;
            if (l[0] == 'B') {
                EXPECT_TRUE(l.size() == 35u || l.size() == 38u) << l;
            }
        }
    }
}

} // namespace
