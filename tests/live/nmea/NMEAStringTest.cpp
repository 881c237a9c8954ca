// ctest-labels: locale
#include "live/nmea/NMEAString.h"
#include "core/base/ZelTime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The locale from the environment, as the program takes it at start-up: the run under
// LC_ALL=de_DE.UTF-8 shows that number fields do not depend on it.
[[maybe_unused]] const bool kLocaleFromEnvironment = std::setlocale(LC_ALL, "") != nullptr;

// The sentence with its checksum appended: "*" and two upper-case hexadecimal digits.
std::string WithChecksum(const std::string& body) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < body.size(); ++i) {
        sum ^= static_cast<unsigned char>(body[i]);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return body + tail;
}

std::wstring Field(const CNMEAString& s, int i) {
    std::wstring text;
    s.GetFieldString(i, text);
    return text;
}

TEST(NMEAString, SplitsFieldsAndFindsTheChecksumField) {
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$GPGGA,1,2*7F"));
    EXPECT_EQ(s.GetType(), kSentenceGPGGA);
    EXPECT_EQ(s.GetFieldCount(), 4);
    EXPECT_EQ(s.GetChecksumFieldIndex(), 3);
    EXPECT_EQ(Field(s, 0), L"$GPGGA");
    EXPECT_EQ(Field(s, 1), L"1");
    EXPECT_EQ(Field(s, 2), L"2");
    EXPECT_EQ(Field(s, 3), L"7F");

    // Empty fields read as absent; the index equal to the count is outside.
    ASSERT_TRUE(s.SetTextA("$GPRMC,,A*00"));
    EXPECT_EQ(s.GetFieldCount(), 4);
    const wchar_t* start = reinterpret_cast<const wchar_t*>(1);
    int length = 7;
    EXPECT_FALSE(s.GetField(1, start, length));
    EXPECT_EQ(start, nullptr);
    EXPECT_EQ(length, 0);
    double value = 42.0;
    EXPECT_FALSE(s.GetFieldDouble(1, value));
    EXPECT_EQ(value, 42.0);
    wchar_t letter = L'x';
    EXPECT_TRUE(s.GetFieldChar(2, letter));
    EXPECT_EQ(letter, L'A');
    EXPECT_FALSE(s.GetField(4, start, length));
    EXPECT_FALSE(s.GetField(-1, start, length));

    // A line without separators is one field.
    ASSERT_TRUE(s.SetTextA("$GPGSV"));
    EXPECT_EQ(s.GetFieldCount(), 1);
    EXPECT_EQ(s.GetChecksumFieldIndex(), -1);
}

// The reader hands lines over with their CR LF; the text keeps it, the last field does not.
TEST(NMEAString, TheLineEndIsNotPartOfTheLastField) {
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$PGRMZ,1234,F,2\r\n"));
    EXPECT_EQ(s.GetLength(), 17);
    EXPECT_EQ(s.GetFieldCount(), 4);
    EXPECT_EQ(Field(s, 3), L"2");
    wchar_t c = 0;
    EXPECT_TRUE(s.GetFieldChar(3, c));
    EXPECT_EQ(c, L'2');
    EXPECT_TRUE(s.IsChecksumValid(true));
    EXPECT_FALSE(s.IsChecksumValid(false));

    const std::string sum = WithChecksum("$GPGLL,4916.45,N,12311.12,W,225444,A");
    for (const char* eol : {"\r\n", "\n", "\r", "\r\r\n"}) {
        ASSERT_TRUE(s.SetTextA((sum + eol).c_str())) << eol;
        EXPECT_TRUE(s.IsChecksumValid()) << eol;
        EXPECT_EQ(Field(s, 7), std::wstring(sum.end() - 2, sum.end())) << eol;
        ASSERT_TRUE(
            s.SetTextA((std::string("$GPGLL,4916.45,N,12311.12,W,225444,A") + eol).c_str()));
        EXPECT_EQ(Field(s, 6), L"A") << eol;
    }
    // An empty last field stays absent, a bare name still names its kind, a line end alone is
    // no sentence.
    ASSERT_TRUE(s.SetTextA("$GPGLL,1,\r\n"));
    EXPECT_EQ(s.GetFieldCount(), 3);
    EXPECT_EQ(Field(s, 2), L"");
    ASSERT_TRUE(s.SetTextA("$gpgsv\r\n"));
    EXPECT_EQ(s.GetType(), kSentenceGPGSV);
    EXPECT_FALSE(s.SetTextA("\r\n"));
}

TEST(NMEAString, NamesEveryKindOfTheTableIgnoringCase) {
    const SentenceTableRow* table = SentenceTable();
    EXPECT_EQ(std::wstring(table[0].name), L"Auto");
    int rows = 0;
    CNMEAString s;
    for (int row = 1; table[row].kind >= 0; ++row, ++rows) {
        std::wstring line = table[row].name;
        ASSERT_TRUE(s.SetText((line + L",1,2").c_str())) << row;
        EXPECT_EQ(s.GetType(), table[row].kind);
        for (wchar_t& c : line) {
            c = static_cast<wchar_t>(std::tolower(c));
        }
        ASSERT_TRUE(s.SetText(line.c_str())) << row;
        EXPECT_EQ(s.GetType(), table[row].kind);
        EXPECT_STREQ(SentenceName(table[row].kind), table[row].name);
    }
    EXPECT_EQ(rows, 25);
    // Kind numbers, not rows, name "$PZAN2" and "$PGRMZ".
    EXPECT_EQ(table[23].kind, kSentencePZAN2);
    EXPECT_EQ(table[23].kind, 24);
    EXPECT_EQ(table[24].kind, 23);
    EXPECT_STREQ(SentenceName(23), L"$PGRMZ");
    EXPECT_STREQ(SentenceName(99), L"");
}

// Receivers that use more than one satellite system send their standard sentences under
// other talkers than "GP": each has the kind of its "$GP" row. Instruments' own sentences keep
// their full names.
TEST(NMEAString, StandardSentencesFromEverySatelliteTalker) {
    struct Case {
        const char* line;
        std::int32_t kind; // kSentenceAuto: the parse fails
    };
    const Case cases[] = {
        {"$GNRMC,120000.00,A,4730.00000,N,01130.00000,E,55.0,45.0,150624,,,A,V", kSentenceGPRMC},
        {"$GNGGA,120000.00,4730.00000,N,01130.00000,E,1,12,0.78,1200.0,M,47.3,M,,", kSentenceGPGGA},
        {"$GNGSA,A,3,02,05,,,,,,,,,,,1.31,0.78,1.05,1", kSentenceGPGSA},
        {"$GNVTG,45.00,T,,M,55.000,N,101.860,K,A", kSentenceGPVTG},
        {"$GNGLL,4730.00000,N,01130.00000,E,120000.00,A,A", kSentenceGPGLL},
        {"$GLGSV,2,1,05,65,33,044,35,1", kSentenceGPGSV},
        {"$GAGSV,1,1,04,01,47,080,39,7", kSentenceGPGSV},
        {"$GBGSA,A,3,01,07,,,,,,,,,,,1.31,0.78,1.05,4", kSentenceGPGSA},
        {"$BDGSA,A,3,01,07,,,,,,,,,,,1.31,0.78,1.05", kSentenceGPGSA},
        {"$GQRMC,,V,,,,,,,,,,N", kSentenceGPRMC},
        {"$GIGGA,,,,,,0,,,,,,,,", kSentenceGPGGA},
        {"$gnrmc,,V", kSentenceGPRMC}, // case does not matter, as for "$gprmc"
        {"$Gnvtg,,T", kSentenceGPVTG},
        {"$GPWIN,1,2,3", kSentenceGPWIN}, // an instrument's own sentence...
        {"$GNWIN,1,2,3", kSentenceAuto},  // ...only under its own name
        {"$PGRMZ,1234,f,3", kSentencePGRMZ},
        {"$GNTXT,01,01,02,u-blox AG", kSentenceAuto}, // not in the table
        {"$LXRMC,1", kSentenceAuto},                  // not a satellite talker
        {"$XXGGA,1", kSentenceAuto},
        {"$GNRMCX,1", kSentenceAuto},
        {"$GNRM,1", kSentenceAuto},
        {"GNRMC,1", kSentenceAuto}, // no "$"
        {"$GN,1", kSentenceAuto},
    };
    CNMEAString s;
    for (const Case& c : cases) {
        ASSERT_TRUE(s.SetTextA("$PZAN1,1")); // a kind to keep on failure
        const std::string line = WithChecksum(c.line);
        EXPECT_EQ(s.SetTextA(line.c_str()), c.kind != kSentenceAuto) << c.line;
        EXPECT_EQ(s.GetType(), c.kind != kSentenceAuto ? c.kind : kSentencePZAN1) << c.line;
        if (c.kind != kSentenceAuto) {
            EXPECT_TRUE(s.IsChecksumValid()) << c.line;
        }
    }
    // The lists shown to the user keep their "$GP" names.
    EXPECT_STREQ(SentenceName(kSentenceGPRMC), L"$GPRMC");
}

TEST(NMEAString, FailedParsesKeepTheKindAndLeaveNoFields) {
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$GPRMC,1"));
    const char* failing[] = {
        "GPRMC,1,2",    // no "$": matches nothing
        "$GPXYZ,1",     // unknown name
        ",1,2",         // empty first field
        "Auto,1",       // row 0 is never matched
        "$GPRMC,1*2*3", // second "*"
        "",             // nothing
        "$GPRMCX,1",    // longer name
    };
    for (const char* line : failing) {
        EXPECT_FALSE(s.SetTextA(line)) << line;
        EXPECT_EQ(s.GetType(), kSentenceGPRMC) << line;
        EXPECT_EQ(s.GetFieldCount(), 0) << line;
        EXPECT_FALSE(s.IsChecksumValid(true)) << line;
        std::wstring text = L"old";
        EXPECT_FALSE(s.GetFieldString(0, text));
        EXPECT_TRUE(text.empty());
    }
    EXPECT_FALSE(s.SetText(nullptr));
    EXPECT_FALSE(s.SetTextA(nullptr));
}

TEST(NMEAString, LengthAndFieldLimits) {
    CNMEAString s;
    std::string line = "$GPGSV," + std::string(255 - 7, 'x');
    ASSERT_EQ(line.size(), 255u);
    EXPECT_TRUE(s.SetTextA(line.c_str()));
    EXPECT_EQ(s.GetLength(), 255);
    line += 'x';
    EXPECT_FALSE(s.SetTextA(line.c_str()));
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText()[0], 0);
    EXPECT_EQ(s.GetFieldCount(), 0);
    // The explicit length is checked before anything is read.
    EXPECT_FALSE(s.SetTextA(line.c_str(), 256));
    EXPECT_TRUE(s.SetTextA(line.c_str(), 20));
    EXPECT_EQ(s.GetLength(), 20);

    // A buffer without a terminator is never read beyond 256 characters.
    std::vector<char> unterminated(256, 'x');
    EXPECT_FALSE(s.SetTextA(unterminated.data()));
    std::vector<wchar_t> wide(256, L'x');
    EXPECT_FALSE(s.SetText(wide.data()));
    // An embedded NUL ends the line.
    EXPECT_TRUE(s.SetTextA("$GPGSA,1\0,2,3", 13));
    EXPECT_EQ(s.GetFieldCount(), 2);

    std::string fields = "$GPGSA" + std::string(38, ',');
    EXPECT_TRUE(s.SetTextA(fields.c_str()));
    EXPECT_EQ(s.GetFieldCount(), 39);
    fields += ',';
    EXPECT_FALSE(s.SetTextA(fields.c_str()));
}

TEST(NMEAString, ChecksumTable) {
    struct Case {
        std::string line;
        bool ignore;
        bool valid;
    };
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
    std::string lower = WithChecksum(rmc);
    for (char& c : lower) {
        c = static_cast<char>(c == 'A' || c == 'E' || c == 'W' || c == 'N' ? c : std::tolower(c));
    }
    const Case cases[] = {
        {WithChecksum(rmc), false, true},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", false, true},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a", false, true},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", false, false},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", true, true},
        {rmc, false, false},           // no "*"
        {rmc, true, true},             // unless the checksum is ignored
        {rmc + "*", false, false},     // empty checksum field
        {rmc + "*zz", false, false},   // not hexadecimal
        {"$PCAIB,1,2,3", false, true}, // instruments that send none
        {"$pcaic,1", false, true},
        {"$W", false, false}, // three characters or less
        {"$W*", false, false},
        {"$W*57", false, true}, // the XOR of "W"
        {WithChecksum("$PGRMZ,1234,f,3"), false, true},
    };
    CNMEAString s;
    for (const Case& c : cases) {
        ASSERT_TRUE(s.SetTextA(c.line.c_str())) << c.line;
        EXPECT_EQ(s.IsChecksumValid(c.ignore), c.valid) << c.line;
    }

    // Bytes above 0x7F are widened with their sign, so a checksum over the raw bytes never
    // matches: such a line is damaged.
    const std::string damaged = WithChecksum("$GPGGA,1\xE9,2");
    ASSERT_TRUE(s.SetTextA(damaged.c_str()));
    EXPECT_EQ(static_cast<unsigned>(s.GetText()[8]), 0xFFE9u);
    EXPECT_FALSE(s.IsChecksumValid());
}

TEST(NMEAString, TypedFieldReaders) {
    CNMEAString s;
    ASSERT_TRUE(s.SetTextA("$GPGSV,f,ab,  -12abc,abc,99999999999,-99999999999,7F,0x1A,zz,-1,"
                           "1.5, -2.5e2,nan,inf,1e999,+3,.5,--5,12.5kn,0x10,1e-400"));
    wchar_t c = 0;
    EXPECT_TRUE(s.GetFieldChar(1, c));
    EXPECT_EQ(c, L'F');
    EXPECT_FALSE(s.GetFieldChar(2, c));
    EXPECT_EQ(c, 0);

    struct IntCase {
        int index;
        std::int32_t value;
    };
    for (const IntCase& ic :
         {IntCase{3, -12}, IntCase{4, 0}, IntCase{5, 2147483647}, IntCase{6, -2147483647 - 1}}) {
        std::int32_t v = 5;
        EXPECT_TRUE(s.GetFieldInt(ic.index, v)) << ic.index;
        EXPECT_EQ(v, ic.value) << ic.index;
    }

    struct HexCase {
        int index;
        bool ok;
        std::uint32_t value;
    };
    for (const HexCase& hc : {HexCase{7, true, 0x7F}, HexCase{8, true, 0x1A}, HexCase{9, false, 77},
                              HexCase{10, true, 0xFFFFFFFF}, HexCase{2, true, 0xAB}}) {
        std::uint32_t v = 77;
        EXPECT_EQ(s.GetFieldHex(hc.index, v), hc.ok) << hc.index;
        EXPECT_EQ(v, hc.value) << hc.index;
    }
    std::uint16_t shortValue = 9;
    EXPECT_TRUE(s.GetFieldHexShort(10, shortValue));
    EXPECT_EQ(shortValue, 0xFFFF);
    EXPECT_FALSE(s.GetFieldHexShort(9, shortValue));
    EXPECT_EQ(shortValue, 0);

    struct DoubleCase {
        int index;
        double value;
    };
    // Words, infinities and values beyond the range are no numbers: 0.0.
    for (const DoubleCase& dc :
         {DoubleCase{11, 1.5}, DoubleCase{12, -250.0}, DoubleCase{13, 0.0}, DoubleCase{14, 0.0},
          DoubleCase{15, 0.0}, DoubleCase{16, 3.0}, DoubleCase{17, 0.5}, DoubleCase{18, 0.0},
          DoubleCase{19, 12.5}, DoubleCase{20, 0.0}, DoubleCase{4, 0.0}, DoubleCase{21, 0.0}}) {
        double v = 99.0;
        EXPECT_TRUE(s.GetFieldDouble(dc.index, v)) << dc.index;
        EXPECT_DOUBLE_EQ(v, dc.value) << dc.index;
    }

    wchar_t buffer[CNMEAString::kMaxText];
    EXPECT_TRUE(s.GetFieldText(19, buffer));
    EXPECT_STREQ(buffer, L"12.5kn");
    EXPECT_FALSE(s.GetFieldText(40, buffer));
    EXPECT_STREQ(buffer, L"");
}

TEST(NMEAString, DateAndTimeFields) {
    struct Case {
        const char* time;
        const char* date;
        bool ok;
        int y, mo, d, h, mi, sec, ms;
    };
    const Case cases[] = {
        {"123519", "230394", true, 1994, 3, 23, 12, 35, 19, 0},
        {"123519.250", "230394", true, 1994, 3, 23, 12, 35, 19, 250},
        // The digits after the point are a fraction of a second.
        {"123519.25", "010149", true, 2049, 1, 1, 12, 35, 19, 250},
        {"123519.2", "010150", true, 1950, 1, 1, 12, 35, 19, 200},
        {"123519.12345", "311299", true, 1999, 12, 31, 12, 35, 19, 123},
        {"000000", "010100", true, 2000, 1, 1, 0, 0, 0, 0},
        {"12351", "230394", false, 0, 0, 0, 0, 0, 0, 0},  // too short
        {"1a3519", "230394", false, 0, 0, 0, 0, 0, 0, 0}, // not digits
        {"243519", "230394", false, 0, 0, 0, 0, 0, 0, 0}, // hour 24
        {"126019", "230394", false, 0, 0, 0, 0, 0, 0, 0}, // minute 60
        {"123519", "310299", false, 0, 0, 0, 0, 0, 0, 0}, // 31 February
        {"123519", "23039", false, 0, 0, 0, 0, 0, 0, 0},  // short date
        {"123519", "", false, 0, 0, 0, 0, 0, 0, 0},       // missing date
    };
    CNMEAString s;
    for (const Case& c : cases) {
        const std::string line = std::string("$GPRMC,") + c.time + ",A,,,,,,," + c.date;
        ASSERT_TRUE(s.SetTextA(line.c_str())) << line;
        double dt = -5.0;
        EXPECT_EQ(s.GetFieldDateTime(9, 1, dt), c.ok) << line;
        if (!c.ok) {
            EXPECT_EQ(dt, -5.0) << line;
            continue;
        }
        EXPECT_DOUBLE_EQ(dt, DateFromYmd(c.y, c.mo, c.d) + TimeFromHms(c.h, c.mi, c.sec, c.ms))
            << line;
    }

    // Without a date field the day of the value passed in is kept.
    ASSERT_TRUE(s.SetTextA("$GPGGA,235959.5"));
    double dt = DateFromYmd(2023, 7, 15) + 0.75;
    EXPECT_TRUE(s.GetFieldDateTime(-1, 1, dt));
    EXPECT_DOUBLE_EQ(dt, DateFromYmd(2023, 7, 15) + TimeFromHms(23, 59, 59, 500));
}

TEST(NMEAString, CopyFromTakesTheWholeSentence) {
    CNMEAString a(L"a");
    CNMEAString b(L"b");
    ASSERT_TRUE(a.SetTextA("$GPGLL,4916.45,N,12311.12,W,225444,A*1D"));
    b.CopyFrom(a);
    EXPECT_STREQ(b.GetText(), a.GetText());
    EXPECT_EQ(b.GetFieldCount(), 8);
    EXPECT_EQ(b.GetChecksumFieldIndex(), 7);
    EXPECT_EQ(Field(b, 3), L"12311.12");
    EXPECT_EQ(b.GetName(), L"b");
    b.Clear();
    EXPECT_EQ(b.GetFieldCount(), 0);
    EXPECT_EQ(Field(a, 3), L"12311.12");
}

} // namespace
