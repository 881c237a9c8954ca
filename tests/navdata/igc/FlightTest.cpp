#include "navdata/igc/Flight.h"
#include "core/base/ZelTime.h"
#include "core/geo/Units.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr double kSecond = 1.0 / 86400.0;

// A minute of arc in thousandths as the B record writes it, in radians.
double Coord(int degrees, int minutes, int thousandths) {
    return (degrees + (minutes + thousandths / 1000.0) / 60.0) * kDeg;
}

bool LoadText(CFlight& flight, const std::string& text, int& error) {
    return flight.LoadData(text, 0, error);
}

TEST(Flight, ReadsTheHandMadeFlight) {
    CFlight flight(L"flight");
    int error = -1;
    ASSERT_TRUE(flight.Load(test::Fixture("igc_flight.igc"), 5, error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(flight.GetLoadFlags(), 5);
    EXPECT_EQ(flight.GetTitle(), L"igc_flight.igc");
    EXPECT_EQ(flight.GetPath(), test::Fixture("igc_flight.igc").wstring());
    ASSERT_EQ(flight.GetCount(), 180);
    EXPECT_EQ(flight.GetDate(), DateFromYmd(2023, 7, 15));
    EXPECT_EQ(flight.GetUtcOffset(), 7200);

    // Header values keep their commas and quotes.
    const CDeclaration& d = flight.GetDeclaration();
    EXPECT_EQ(d.plt, L"Jane Doe");
    EXPECT_EQ(d.gty, L"ASW 20, club");
    EXPECT_EQ(d.gid, L"D-1234");
    EXPECT_EQ(d.cid, L"H14");
    EXPECT_EQ(d.ccl, L"Standard");
    EXPECT_EQ(d.fty, L"Hand,Made 1");
    EXPECT_EQ(d.rfw, L"1.2,b");
    EXPECT_EQ(d.rhw, L"3");
    EXPECT_EQ(d.gps, L"uBlox,NEO-6M,50,12000");
    EXPECT_EQ(d.dtm, L"WGS-1984");
    EXPECT_EQ(d.fxa, 35);
    EXPECT_EQ(d.manufacturer, L"Unknown"); // XXX is in no table
    EXPECT_EQ(d.serial, L"H14 H");
    EXPECT_EQ(d.iCodes, L"FXA, ENL, TAS, GSP, TRT, VAR");
    EXPECT_EQ(d.jCodes, L"WDI, VAT");
    EXPECT_EQ(flight.GetExtCount(), 6);
    EXPECT_EQ(flight.GetExtension(CFlight::kExtTAS).start, 41);
    EXPECT_EQ(flight.GetExtension(CFlight::kExtTAS).length, 5);
    EXPECT_FALSE(flight.GetExtension(CFlight::kExtHDT).enabled);

    // B1300004730000N01130000EA011600120002501211300108045-080
    const CFixRecord& f = flight.GetAt(0);
    EXPECT_DOUBLE_EQ(f.time, DateFromYmd(2023, 7, 15) + TimeFromHms(13, 0, 0, 0));
    EXPECT_DOUBLE_EQ(f.lat, Coord(47, 30, 0));
    EXPECT_DOUBLE_EQ(f.lon, Coord(11, 30, 0));
    EXPECT_EQ(f.flags, CFixRecord::kValidityA);
    EXPECT_EQ(f.pressAlt, 1160.0f);
    EXPECT_EQ(f.gpsAlt, 1200.0f);
    EXPECT_EQ(f.fxa, 25);
    EXPECT_EQ(f.enl, 12);
    EXPECT_FLOAT_EQ(f.tas, static_cast<float>(11300 * 0.2777777777 / 100));
    EXPECT_FLOAT_EQ(f.groundSpeed, static_cast<float>(108 * 0.2777777777));
    EXPECT_FLOAT_EQ(f.track, static_cast<float>(45 * kDeg));
    EXPECT_FLOAT_EQ(f.vario, -0.8f);
    EXPECT_UNKNOWN(f.heading);

    // The E record marks the fix after it, and only that one; a comment with commas and an
    // unmatched quote hides no fix.
    for (int i = 0; i < flight.GetCount(); ++i) {
        EXPECT_EQ((flight.GetAt(i).flags & CFixRecord::kEvent) != 0, i == 100) << i;
        if (i > 0) {
            EXPECT_NEAR(flight.GetAt(i).time - flight.GetAt(i - 1).time, kSecond, 1e-9) << i;
        }
    }
}

TEST(Flight, MidnightAndTheLongDateForm) {
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(flight.Load(test::Fixture("igc_midnight.igc"), 0, error));
    EXPECT_EQ(flight.GetDate(), DateFromYmd(2023, 12, 31));
    EXPECT_EQ(flight.GetDeclaration().plt, L"Max \"Muster, Jr.");
    ASSERT_EQ(flight.GetCount(), 40);
    const double start = DateFromYmd(2023, 12, 31) + TimeFromHms(23, 59, 40, 0);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(flight.GetAt(i).time, start + i * kSecond, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ(flight.GetAt(0).lat, -Coord(33, 30, 0));
    EXPECT_DOUBLE_EQ(flight.GetAt(0).lon, -Coord(70, 45, 0));
    EXPECT_EQ(flight.GetAt(39).gpsAlt, 869.0f);
}

TEST(Flight, DateAndZoneHeaders) {
    struct Case {
        const char* line;
        double date;
        int offset;
    };
    const Case cases[] = {
        {"HFDTE150899", DateFromYmd(1999, 8, 15), 0},
        {"HFDTE150805", DateFromYmd(2005, 8, 15), 0},
        {"HFDTE150880", DateFromYmd(2080, 8, 15), 0},
        {"HFDTE150881", DateFromYmd(1981, 8, 15), 0},
        {"HFDTEDATE:150723,01", DateFromYmd(2023, 7, 15), 0},
        {"hfdtedate:010224", DateFromYmd(2024, 2, 1), 0},
        {"HFDTE3102xx", DateFromYmd(2001, 2, 31), 0}, // no such day: 0
        {"HFDTE15", DateFromYmd(2001, 1, 15), 0},     // month and year default to 1
        {"HFTZNTIMEZONE:2", 0.0, 7200},
        {"HFTZNTIMEZONE:-3.5", 0.0, -12600},
        {"HFTZNTIMEZONE:x", 0.0, 0},
        {"HFTZNTIMEZONE:99", 0.0, 0},
        {"HFTZN2", 0.0, 0},
    };
    for (const Case& c : cases) {
        CFlight flight;
        int error = 0;
        const std::string text =
            std::string("AXXX001\r\n") + c.line + "\r\nB1200004730000N01130000EA0010000100\r\n";
        ASSERT_TRUE(LoadText(flight, text, error)) << c.line;
        EXPECT_EQ(flight.GetDate(), c.date) << c.line;
        EXPECT_EQ(flight.GetUtcOffset(), c.offset) << c.line;
        EXPECT_DOUBLE_EQ(flight.GetAt(0).time, c.date + 0.5) << c.line;
    }
    EXPECT_EQ(DateFromYmd(2001, 2, 31), 0.0);
}

TEST(Flight, FixRecordsValidityEventsAndBadLines) {
    const std::string text = "AFIL01460FLIGHT:1\n"
                             "HFDTE010723\n"
                             "HFFXA050\n"
                             "B1000004700000N01100000EA0010000100\n"
                             "E100001PEV\n"
                             "B1000014700000N01100000WV0010100101\n"
                             "B1000024700000S01100000E\n"            // cut after the longitude
                             "B1000034700000N0110000\n"              // cut inside the longitude
                             "B1000049100000N01100000EA0010000100\n" // latitude 91
                             "B10000547x0000N01100000EA0010000100\n" // no digits
                             "B2500004700000N01100000EA0010000100\n" // hour 25
                             "B1000064700000N18100000EA0010000100\n" // longitude 181
                             "b1000074700000n01100000ea00100\n"      // lower case, short
                             "B100008\n"
                             "B\n";
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(LoadText(flight, text, error));
    EXPECT_EQ(flight.GetDeclaration().manufacturer, L"LX Navigation");
    EXPECT_EQ(flight.GetDeclaration().serial, L"01460");
    ASSERT_EQ(flight.GetCount(), 4);
    const double day = DateFromYmd(2023, 7, 1);

    const CFixRecord& a = flight.GetAt(0);
    EXPECT_EQ(a.flags, CFixRecord::kValidityA);
    EXPECT_EQ(a.fxa, 50);
    const CFixRecord& v = flight.GetAt(1);
    EXPECT_EQ(v.flags, CFixRecord::kValidityV | CFixRecord::kEvent);
    EXPECT_DOUBLE_EQ(v.lon, -Coord(11, 0, 0));
    EXPECT_EQ(v.pressAlt, 101.0f);
    EXPECT_EQ(v.gpsAlt, 101.0f);
    const CFixRecord& cut = flight.GetAt(2);
    EXPECT_EQ(cut.time, -1.0);
    EXPECT_EQ(cut.flags, CFixRecord::kNoValidity);
    EXPECT_DOUBLE_EQ(cut.lat, -Coord(47, 0, 0));
    EXPECT_UNKNOWN(cut.pressAlt);
    const CFixRecord& lower = flight.GetAt(3);
    EXPECT_EQ(lower.flags, CFixRecord::kValidityA);
    EXPECT_DOUBLE_EQ(lower.time, day + TimeFromHms(10, 0, 7, 0));
    EXPECT_EQ(lower.pressAlt, 100.0f); // "00100" fits, the GPS altitude does not
    EXPECT_UNKNOWN(lower.gpsAlt);
    // The fix without a time takes no part in the midnight rule.
    EXPECT_DOUBLE_EQ(flight.GetAt(1).time, day + TimeFromHms(10, 0, 1, 0));
}

// Time and position columns hold digits only: blanks, signs, minutes and seconds of time of 60
// or more, or minutes of arc beyond 60.000 reject the record (blank columns once read as a fix
// at 0 N 0 E). Altitudes stay lenient.
TEST(Flight, TimeAndPositionColumnsMustBeDigitsInRange) {
    const std::string head = "AXXX001\nHFDTE010723\n";
    const char* rejected[] = {
        "B100001       N        EA0010000100", // blank latitude and longitude
        "B1000014700000N        EA0010000100", // blank longitude
        "B100001       N01100000EA0010000100", // blank latitude
        "B1000024775000N01100000EA0010000100", // latitude minutes 75
        "B1000024700000N01175000EA0010000100", // longitude minutes 75
        "B1000024760001N01100000EA0010000100", // latitude minutes 60.001
        "B1000024700000N01160001EA0010000100", // longitude minutes 60.001
        "B1000024761000N01100000EA0010000100", // latitude minutes 61
        "B1000024700000N01199999EA0010000100", // longitude minutes 99.999
        "B1060004700000N01100000EA0010000100", // minute 60
        "B1000754700000N01100000EA0010000100", // second 75
        "B 000004700000N01100000EA0010000100", // blank in the time
        "B10000047 0000N01100000EA0010000100", // blank in the latitude
        "B100000+470000N01100000EA0010000100", // signs
        "B1000004700000N-1100000EA0010000100",
    };
    CFlight flight;
    int error = 0;
    for (const char* line : rejected) {
        EXPECT_FALSE(LoadText(flight, head + line + "\n", error)) << line;
        EXPECT_EQ(error, CFlight::kErrorEmpty) << line;
        EXPECT_EQ(flight.GetCount(), 0) << line;
    }

    ASSERT_TRUE(LoadText(flight,
                         head + "B2359594759999S17959999WA  100-0020\n" +
                             "B0000004700000N01100000EA     00100\n",
                         error));
    ASSERT_EQ(flight.GetCount(), 2);
    const CFixRecord& edge = flight.GetAt(0);
    EXPECT_DOUBLE_EQ(edge.lat, -Coord(47, 59, 999));
    EXPECT_DOUBLE_EQ(edge.lon, -Coord(179, 59, 999));
    EXPECT_EQ(edge.pressAlt, 100.0f);
    EXPECT_EQ(edge.gpsAlt, -20.0f);
    EXPECT_EQ(flight.GetAt(1).gpsAlt, 100.0f);
    EXPECT_DOUBLE_EQ(flight.GetAt(1).time, DateFromYmd(2023, 7, 2));
}

// A recorder that rounds 59.9995 minutes up writes 60.000: that is the next degree, as other
// IGC readers take it (such records were once dropped as invalid), in all four hemispheres.
TEST(Flight, SixtyMinutesOfArcAreTheNextDegree) {
    const struct {
        const char* line;
        double lat; // degrees
        double lon;
    } cases[] = {
        {"B1000004760000N01160000EA0010000100", 48.0, 12.0},
        {"B1000004760000S01160000WA0010000100", -48.0, -12.0},
        {"B1000008960000N17960000EA0010000100", 90.0, 180.0},
        {"B1000000060000S00060000WA0010000100", -1.0, -1.0},
        {"B1000004759999N01159999EA0010000100", 47.0 + 59.999 / 60.0, 11.0 + 59.999 / 60.0},
    };
    for (const auto& c : cases) {
        CFlight flight;
        int error = -1;
        ASSERT_TRUE(LoadText(flight, std::string("AXXX001\nHFDTE010723\n") + c.line + "\n", error))
            << c.line;
        ASSERT_EQ(flight.GetCount(), 1) << c.line;
        EXPECT_NEAR(flight.GetAt(0).lat, c.lat * kDeg, 1e-12) << c.line;
        EXPECT_NEAR(flight.GetAt(0).lon, c.lon * kDeg, 1e-12) << c.line;
    }
}

TEST(Flight, TimesNeverRunBackwards) {
    const std::string text = "AXXX001\nHFDTE010723\n"
                             "B2359584700000N01100000EA0010000100\n"
                             "B2359594700000N01100000EA0010000100\n"
                             "B2359584700000N01100000EA0010000100\n" // a second back: held
                             "B0000014700000N01100000EA0010000100\n" // midnight
                             "B0000004700000N01100000EA0010000100\n"
                             "B0000024700000N01100000EA0010000100\n"
                             "B0100004700000N01100000EA0010000100\n"
                             "B0000034700000N01100000EA0010000100\n"; // an hour back: held
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(LoadText(flight, text, error));
    ASSERT_EQ(flight.GetCount(), 8);
    const double day = DateFromYmd(2023, 7, 1);
    const double expected[] = {
        day + TimeFromHms(23, 59, 58, 0),  day + TimeFromHms(23, 59, 59, 0),
        day + TimeFromHms(23, 59, 59, 0),  day + 1 + TimeFromHms(0, 0, 1, 0),
        day + 1 + TimeFromHms(0, 0, 1, 0), day + 1 + TimeFromHms(0, 0, 2, 0),
        day + 1 + TimeFromHms(1, 0, 0, 0), day + 1 + TimeFromHms(1, 0, 0, 0),
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(flight.GetAt(i).time, expected[i], 1e-9) << i;
    }
}

TEST(Flight, ExtensionsFollowTheIRecordOfEachLoad) {
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(LoadText(flight,
                         "AXXX001\nHFDTE010723\n"
                         "I043638FXA3941ENL4242EON4347TAS\n"
                         "J020810WDI1113VAT\n"
                         "B1000004700000N01100000EA0010000100012345Y12345\n"
                         "B1000014700000N01100000EA0010000100012345N\n"
                         "B1000024700000N01100000EA00100001000\n",
                         error));
    // EON replaces ENL (both fill the engine level); a one-character field gives 999 for Y.
    EXPECT_EQ(flight.GetDeclaration().iCodes, L"FXA, ENL, EON, TAS");
    EXPECT_EQ(flight.GetDeclaration().jCodes, L"WDI, VAT");
    ASSERT_EQ(flight.GetCount(), 3);
    EXPECT_EQ(flight.GetAt(0).fxa, 12);
    EXPECT_EQ(flight.GetAt(0).enl, 999);
    EXPECT_FLOAT_EQ(flight.GetAt(0).tas, static_cast<float>(12345 * 0.2777777777 / 100));
    EXPECT_EQ(flight.GetAt(1).enl, 0);
    EXPECT_UNKNOWN(flight.GetAt(1).tas); // the line ends before the field
    EXPECT_UNKNOWN(flight.GetAt(2).fxa);
    EXPECT_UNKNOWN(flight.GetAt(2).enl);

    ASSERT_TRUE(LoadText(flight,
                         "AXXX001\nHFDTE010723\nHFFXA020\n"
                         "I023638FXA3941ENL\n"
                         "B1000004700000N01100000EA0010000100033444\n",
                         error));
    EXPECT_EQ(flight.GetExtCount(), 2);
    EXPECT_FALSE(flight.GetExtension(CFlight::kExtTAS).enabled);
    EXPECT_EQ(flight.GetExtension(CFlight::kExtFXA).start, 35);
    EXPECT_EQ(flight.GetExtension(CFlight::kExtENL).start, 38);
    EXPECT_EQ(flight.GetAt(0).fxa, 33);
    EXPECT_EQ(flight.GetAt(0).enl, 444);
    EXPECT_UNKNOWN(flight.GetAt(0).tas);
    EXPECT_EQ(flight.GetDeclaration().jCodes, L"");

    // Ranges that are empty, reversed or run off the line decode nothing; a count larger than
    // the record is cut at its end.
    ASSERT_TRUE(LoadText(flight,
                         "AXXX001\nI993635FXA3699TAS36\n"
                         "B1000004700000N01100000EA0010000100033444\n",
                         error));
    EXPECT_EQ(flight.GetDeclaration().iCodes, L"FXA, TAS");
    EXPECT_FALSE(flight.GetExtension(CFlight::kExtFXA).enabled);
    EXPECT_FALSE(flight.GetExtension(CFlight::kExtTAS).enabled);
}

TEST(Flight, LineEndingsAndTextEncodings) {
    const std::string body[] = {"AXXX001", "HFDTE010723", "HFPLTPILOTINCHARGE:J\xC3\xBCrgen",
                                "B1000004700000N01100000EA0010000100   ",
                                "B1000014700000N01100000EA0010000100"};
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        std::string text = "\xEF\xBB\xBF"; // a byte-order mark is skipped
        for (const std::string& line : body) {
            text += line + eol;
        }
        CFlight flight;
        int error = 0;
        ASSERT_TRUE(LoadText(flight, text, error));
        EXPECT_EQ(flight.GetCount(), 2);
        EXPECT_EQ(flight.GetDeclaration().plt, L"J\u00FCrgen");
        EXPECT_EQ(flight.GetAt(0).gpsAlt, 100.0f);
    }
    // An older recorder's code page.
    CFlight flight;
    int error = 0;
    ASSERT_TRUE(
        LoadText(flight, "HFPLTPILOT:J\xFCrgen\nB1000004700000N01100000EA0010000100\n", error));
    EXPECT_EQ(flight.GetDeclaration().plt, L"J\u00FCrgen");
}

TEST(Flight, FailuresAndHeaders) {
    test::TempDir dir;
    CFlight flight;
    int error = 0;

    // A good load first, so that every failure below shows that its fixes are gone.
    ASSERT_TRUE(flight.Load(test::Fixture("igc_midnight.igc"), 0, error));
    ASSERT_EQ(flight.GetCount(), 40);

    EXPECT_FALSE(flight.Load(dir / "missing.igc", 0, error));
    EXPECT_EQ(error, CFlight::kErrorMissing);
    EXPECT_EQ(flight.GetCount(), 0);
    EXPECT_EQ(flight.GetTitle(), L"missing.igc");

    ASSERT_TRUE(flight.Load(test::Fixture("igc_midnight.igc"), 0, error));
    EXPECT_FALSE(flight.Load(dir.path(), 0, error)); // a folder cannot be read
    EXPECT_EQ(error, CFlight::kErrorOpen);
    EXPECT_EQ(flight.GetCount(), 0);

    struct Case {
        std::string text;
        bool ok;
        int fixes;
    };
    const Case cases[] = {
        {"", false, 0},
        {"\r\n\r\n", false, 0},
        {"AXXX001\nHFDTE010723\nHFPLTPILOT:x\n", false, 0},  // no B record
        {std::string("\0\x01\x02\xFF\xFE", 5), false, 0},    // binary
        {"B\nB1\nBxxxxxxxxxxxxxxxxxxxxxxxxxxx\n", false, 0}, // B records without a fix
        // Files that do not start with an A record are still read.
        {"\nHFDTE010723\nB1000004700000N01100000EA0010000100\n", true, 1},
        {"HFDTE010723\nB1000004700000N01100000EA0010000100\n", true, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(flight.Load(test::Fixture("igc_midnight.igc"), 0, error));
        test::WriteFileBytes(dir / "x.igc", c.text);
        EXPECT_EQ(flight.Load(dir / "x.igc", 0, error), c.ok) << c.text;
        EXPECT_EQ(error, c.ok ? 0 : CFlight::kErrorEmpty) << c.text;
        EXPECT_EQ(flight.GetCount(), c.fixes) << c.text;
        EXPECT_EQ(flight.GetDeclaration().plt, L"Unknown") << c.text;
    }

    // ResetHeader and the declaration record's own states.
    flight.ResetHeader();
    const CDeclaration& d = flight.GetDeclaration();
    for (const std::wstring* text : {&d.fty, &d.serial, &d.manufacturer, &d.rhw, &d.rfw, &d.gps,
                                     &d.dtm, &d.plt, &d.gty, &d.gid, &d.ccl}) {
        EXPECT_EQ(*text, L"Unknown");
    }
    EXPECT_EQ(d.cid, L"");
    EXPECT_EQ(d.fxa, 0);
    CDeclaration decl;
    EXPECT_EQ(decl.fxa, 0);
    EXPECT_EQ(decl.plt, L"");
    decl.ParseIgcHeader(L"HFGTYGLIDERTYPE:  Ka 8 ");
    decl.ParseIgcHeader(L"HFRFWFIRMWAREVERSION: 2.0 ");
    decl.ParseIgcHeader(L"HFFXA");
    decl.ParseIgcHeader(L"HF");
    decl.ParseIgcHeader(L"HPCIDCOMPID");
    decl.ParseIgcHeader(L"HFXYZSOMETHING:else");
    EXPECT_EQ(decl.gty, L"Ka 8");
    EXPECT_EQ(decl.rfw, L" 2.0 ");
    EXPECT_EQ(decl.cid, L"HPCIDCOMPID"); // no ":": the whole line
    EXPECT_EQ(decl.fxa, 0);
    decl.Clear();
    EXPECT_EQ(decl.fxa, 100);
    EXPECT_EQ(decl.gty, L"");
}

} // namespace
