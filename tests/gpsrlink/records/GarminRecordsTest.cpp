/*
 * Checks the conversion between the program's waypoints, routes, links and track points and the
 * byte records a Garmin receiver sends and takes. Conversions of angle, time, altitude, symbol and
 * class come first, then the record types are encoded and decoded. A decoded waypoint, route
 * header or link keeps its source bytes in raw, and encoding it to the same type gives those bytes
 * back, so a test that wants a record built from the fields clears raw or asks for another type.
 * The last test covers the arrays that own these objects.
 */
#include "gpsrlink/records/GarminRecords.h"

#include "core/base/ZelTime.h"
#include "core/codec/LittleEndian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using gpsr::CGarminLink;
using gpsr::CGarminRoute;
using gpsr::CGarminTrack;
using gpsr::CGarminTrackPoint;
using gpsr::CGarminWaypoint;
using Bytes = std::vector<std::uint8_t>;

constexpr double kDeg = std::numbers::pi / 180.0;

// Reads a little-endian value at a byte offset. Nothing here compares the offset with the size, so
// the caller must know that the record is long enough.
template <class T> T At(const Bytes& b, std::size_t offset) {
    return codec::GetLe<T>(b.data() + offset);
}

std::string Chars(const Bytes& b, std::size_t offset, std::size_t n) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(offset),
                       b.begin() + static_cast<std::ptrdiff_t>(offset + n));
}

// The waypoint most tests start from. Its lower-case letters, blank and hyphen make the cleaning
// of names visible, and the identifier is still longer than a six-character field once cleaned.
CGarminWaypoint Airfield() {
    CGarminWaypoint wp;
    wp.identifier = "Lake Dam-2";
    wp.comment = "Grass strip 09-27";
    wp.country = "de";
    wp.style = 6;
    wp.lat = 47.5 * kDeg;
    wp.lon = -11.25 * kDeg;
    wp.altitude = 612.0;
    return wp;
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(GarminConversions, SemicirclesTravelBothWaysUnchanged) {
    // 2^31 semicircles are half a turn, so the list covers small values, a quarter turn each way
    // and the largest field value.
    for (std::int32_t s : {0, 1, -1, 12345678, -987654321, 1 << 30, -(1 << 30), 0x7FFFFFFF}) {
        EXPECT_EQ(gpsr::RadiansToSemicircles(gpsr::SemicirclesToRadians(s)), s) << s;
    }
    EXPECT_DOUBLE_EQ(gpsr::SemicirclesToRadians(1 << 30), std::numbers::pi / 2);
    // Out of range, unknown and not-a-number angles never overflow the field.
    EXPECT_EQ(gpsr::RadiansToSemicircles(10.0), 0x7FFFFFFF);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so its plain negation
    // would have a wider type.
    EXPECT_EQ(gpsr::RadiansToSemicircles(-10.0), -0x7FFFFFFF - 1);
    EXPECT_EQ(gpsr::RadiansToSemicircles(UnknownValue), 0);
    EXPECT_EQ(gpsr::RadiansToSemicircles(std::nan("")), 0);
}

TEST(GarminConversions, Times) {
    EXPECT_DOUBLE_EQ(gpsr::kGarminTimeBase, DateFromYmd(1989, 12, 31));
    // Three field values mean no time; 0x7FFFFFFF is the odd one, as it lies in the middle of the
    // usable range.
    for (std::uint32_t unknown : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(gpsr::GarminTimeToDate(unknown), UnknownValue) << unknown;
    }
    EXPECT_DOUBLE_EQ(gpsr::GarminTimeToDate(86400), DateFromYmd(1990, 1, 1));
    // Whole seconds come back as they went.
    for (std::uint32_t s : {1u, 86400u, 3661u, 1'000'000'001u, 0xFFFFFFFEu}) {
        EXPECT_EQ(gpsr::DateToGarminTime(gpsr::GarminTimeToDate(s)), s) << s;
    }
    // Dates the unsigned 32-bit field cannot hold become no time: the day before the base would be
    // negative, and 2200 is more than 2^32 seconds, about 136 years, after it.
    EXPECT_EQ(gpsr::DateToGarminTime(DateFromYmd(1989, 12, 30)), gpsr::kGarminNoTime);
    EXPECT_EQ(gpsr::DateToGarminTime(UnknownValue), gpsr::kGarminNoTime);
    EXPECT_EQ(gpsr::DateToGarminTime(DateFromYmd(2200, 1, 1)), gpsr::kGarminNoTime);
    EXPECT_EQ(gpsr::DateToGarminTime(DateFromYmd(1990, 1, 1) + 0.5 / 86400), 86400u);
}

TEST(GarminConversions, Altitudes) {
    EXPECT_EQ(gpsr::GarminFloatToAltitude(1.0e25F), UnknownValue);
    EXPECT_EQ(gpsr::GarminFloatToAltitude(std::nanf("")), UnknownValue);
    EXPECT_EQ(gpsr::GarminFloatToAltitude(-INFINITY), UnknownValue);
    EXPECT_EQ(gpsr::GarminFloatToAltitude(612.5F), 612.5);
    // Huge values of either sign count as no value, not just the exact 1.0e25 marker.
    EXPECT_EQ(gpsr::GarminFloatToAltitude(-4.5e30F), UnknownValue);
    EXPECT_EQ(gpsr::AltitudeToGarminFloat(UnknownValue), 1.0e25F);
    // 1.0e300 does not fit a float, and converting such a double is undefined in C++, so it has to
    // be caught before the cast.
    EXPECT_EQ(gpsr::AltitudeToGarminFloat(1.0e300), 1.0e25F);
    EXPECT_EQ(gpsr::AltitudeToGarminFloat(-12.0), -12.0F);
}

TEST(GarminConversions, CleanIdentifier) {
    // The first flag keeps blanks, the second keeps hyphens; letters are raised to capitals either
    // way.
    EXPECT_EQ(gpsr::CleanIdentifier("Lake Dam-2", false, false), "LAKEDAM2");
    EXPECT_EQ(gpsr::CleanIdentifier("Lake Dam-2", true, true), "LAKE DAM-2");
    EXPECT_EQ(gpsr::CleanIdentifier("Lake Dam-2", true, false), "LAKE DAM2");
    // The hex escape ends at x, which is no hex digit, so the text starts with byte 0xE4 followed
    // by a plain x.
    EXPECT_EQ(gpsr::CleanIdentifier("\xE4x_y.z\t", true, true), "XYZ");
}

TEST(GarminConversions, SymbolsAndStyles) {
    // Every style with a symbol of its own reads back as itself.
    for (std::int32_t style : {2, 3, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17}) {
        EXPECT_EQ(gpsr::GarminSymbolToStyle(gpsr::StyleToGarminSymbol(style)), style) << style;
    }
    for (std::int32_t style : {0, 1, 4, 7, 11, 15, 99}) {
        EXPECT_EQ(gpsr::StyleToGarminSymbol(style), 18) << style;
    }
    // Several symbols may lead to one style, such as 16391 and 16392 to 16, so reading a symbol
    // and writing its style need not give the same symbol again.
    const struct {
        std::uint32_t symbol;
        std::int32_t style;
    } reads[] = {{16391, 16}, {16392, 16}, {16396, 9}, {16397, 9}, {16389, 3},
                 {16394, 5},  {18, 1},     {0, 1},     {65535, 1}};
    for (const auto& r : reads) {
        EXPECT_EQ(gpsr::GarminSymbolToStyle(r.symbol), r.style) << r.symbol;
    }
}

// A class number has meaning only together with its type: 2 reads as style 10 in D152, while D151
// writes 2 for a user waypoint. D100 has no class and gives style 0.
TEST(GarminConversions, ClassesAndStyles) {
    const struct {
        std::int32_t type;
        std::uint32_t wptClass;
        std::int32_t style;
    } reads[] = {{108, 64, 6}, {109, 68, 6}, {110, 70, 10}, {108, 67, 9}, {110, 130, 17},
                 {108, 0, 1},  {150, 5, 6},  {150, 7, 1},   {154, 7, 10}, {151, 1, 9},
                 {151, 3, 1},  {152, 2, 10}, {155, 3, 9},   {155, 5, 1},  {100, 0, 0}};
    for (const auto& r : reads) {
        EXPECT_EQ(gpsr::GarminClassToStyle(r.type, r.wptClass), r.style)
            << "D" << r.type << " class " << r.wptClass;
    }
    EXPECT_EQ(gpsr::StyleToGarminClass(108, 17), 130);
    // A style with no class in a type falls back to that type's user class: 0 in D110, 2 in D151,
    // 4 in D150.
    EXPECT_EQ(gpsr::StyleToGarminClass(110, 3), 0);
    EXPECT_EQ(gpsr::StyleToGarminClass(151, 9), 1);
    EXPECT_EQ(gpsr::StyleToGarminClass(151, 5), 2);
    EXPECT_EQ(gpsr::StyleToGarminClass(154, 10), 2);
    EXPECT_EQ(gpsr::StyleToGarminClass(150, 1), 4);
}

// ---------------------------------------------------------------------------------------------
// Waypoints

// What a waypoint of each type keeps when written and read back.
struct WaypointCase {
    std::int32_t type;
    // The D108 sum, 8 + 17 + 54, is the cleaned identifier, the comment, and 48 bytes ahead of the
    // strings plus six terminators.
    std::size_t size; // of the record written for Airfield()
    std::int32_t style;
    // False means the altitude must read back as unknown, because the type has no field for it.
    bool altitude;
    const char* identifier;
    const char* comment;
    const char* country;
};

class WaypointRoundTrip : public testing::TestWithParam<WaypointCase> {};

TEST_P(WaypointRoundTrip, WrittenAndReadBack) {
    const WaypointCase& c = GetParam();
    const CGarminWaypoint wp = Airfield();
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeWaypoint(wp, c.type, true, out));
    EXPECT_EQ(out.size(), c.size);
    // The cut to the minimum further down needs at least that many bytes; taking more from a span
    // than it holds is undefined.
    ASSERT_GE(out.size(), gpsr::WaypointMinimumSize(c.type));

    const auto back = gpsr::DecodeWaypoint(out, c.type);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier, c.identifier);
    EXPECT_EQ(back->comment, c.comment);
    EXPECT_EQ(back->country, c.country);
    EXPECT_EQ(back->style, c.style);
    // One semicircle is about 1.5e-9 radians, so the tolerance spans only a few steps of the
    // field.
    EXPECT_NEAR(back->lat, wp.lat, 1e-8);
    EXPECT_NEAR(back->lon, wp.lon, 1e-8);
    EXPECT_EQ(back->altitude, c.altitude ? 612.0 : UnknownValue);
    EXPECT_EQ(back->dataType, c.type);
    EXPECT_EQ(back->raw, out);

    // Rebuilt from the fields read, the record comes out the same (nothing drifts); D101's
    // symbol byte cannot carry the style it was written with.
    CGarminWaypoint fields = *back;
    // Without this the encoder would hand back the kept bytes, and the comparison would prove
    // nothing about the fields.
    fields.ClearRaw();
    Bytes again;
    ASSERT_TRUE(gpsr::EncodeWaypoint(fields, c.type, true, again));
    if (c.type != 101) {
        EXPECT_EQ(again, out);
    }

    // One byte short of the minimum is refused.
    const std::size_t minimum = gpsr::WaypointMinimumSize(c.type);
    EXPECT_FALSE(gpsr::DecodeWaypoint(std::span(out).first(minimum - 1), c.type));
    EXPECT_TRUE(gpsr::DecodeWaypoint(std::span(out).first(minimum), c.type));
}

// Fixed fields hold 6 identifier characters; the style follows the symbol or the class each
// type carries (D101's symbol byte is the low byte of 16384, so it reads as a plain waypoint).
INSTANTIATE_TEST_SUITE_P(
    Types, WaypointRoundTrip,
    testing::Values(WaypointCase{100, 58, 0, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{101, 63, 1, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{102, 64, 6, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{103, 60, 1, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{104, 65, 6, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{105, 8 + 11, 6, false, "LAKEDAM2", "", ""},
                    WaypointCase{106, 8 + 26, 6, false, "LAKEDAM2", "", ""},
                    WaypointCase{107, 65, 1, false, "LAKEDA", "GRASS STRIP 09-27", ""},
                    WaypointCase{108, 8 + 17 + 54, 6, true, "LAKEDAM2", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{109, 8 + 17 + 58, 6, true, "LAKEDAM2", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{110, 8 + 17 + 68, 6, true, "LAKEDAM2", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{150, 115, 6, true, "LAKEDA", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{151, 124, 6, true, "LAKEDA", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{152, 124, 6, true, "LAKEDA", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{154, 126, 6, true, "LAKEDA", "GRASS STRIP 09-27", "DE"},
                    WaypointCase{155, 127, 6, true, "LAKEDA", "GRASS STRIP 09-27", "DE"}),
    [](const testing::TestParamInfo<WaypointCase>& info) {
        return "D" + std::to_string(info.param.type);
    });

TEST(GarminWaypoint, ReadRecordGoesBackByteForByte) {
    Bytes sent;
    ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), 108, false, sent));
    sent[1] = 0x12; // a colour this system does not keep
    auto wp = gpsr::DecodeWaypoint(sent, 108);
    ASSERT_TRUE(wp);
    wp->identifier = "OTHER";
    wp->style = 9;
    Bytes out;
    // The kept bytes win over the changed identifier and style, and over the display flag, which
    // was false when the record was first written and is true here.
    ASSERT_TRUE(gpsr::EncodeWaypoint(*wp, 108, true, out));
    EXPECT_EQ(out, sent);
    // Another type is built from the fields.
    ASSERT_TRUE(gpsr::EncodeWaypoint(*wp, 109, true, out));
    // The style 9 set above counts now, since the kept bytes belong to another type; it maps to
    // class 67.
    EXPECT_EQ(out[1], 67); // VOR
    // The length is given because a string built from the literal alone would stop at the zero
    // byte.
    EXPECT_EQ(Chars(out, 52, 6), std::string("OTHER\0", 6));
}

TEST(GarminWaypoint, UnknownAltitudeIsWrittenAsNoValue) {
    CGarminWaypoint wp = Airfield();
    wp.altitude = UnknownValue;
    for (std::int32_t type : {108, 109, 110}) {
        Bytes out;
        ASSERT_TRUE(gpsr::EncodeWaypoint(wp, type, true, out));
        EXPECT_EQ(At<float>(out, 32), 1.0e25F) << type;
        EXPECT_EQ(gpsr::DecodeWaypoint(out, type)->altitude, UnknownValue) << type;
    }
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeWaypoint(wp, 154, true, out));
    // The D154 altitude is a 16-bit integer, and an unknown altitude goes out as 0, not as a
    // marker.
    EXPECT_EQ(At<std::int16_t>(out, 118), 0);
}

TEST(GarminWaypoint, D154AirportClassSymbolAndAltitude) {
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), 154, true, out));
    ASSERT_EQ(out.size(), 126u);
    EXPECT_EQ(out[123], 0);
    EXPECT_EQ(At<std::uint16_t>(out, 124), 16384);
    EXPECT_EQ(At<std::int16_t>(out, 118), 612);
    EXPECT_EQ(Chars(out, 0, 6), "LAKEDA");
    // Fixed text fields are filled with blanks, not zeros: 17 characters of comment and 23 blanks
    // make 40.
    EXPECT_EQ(Chars(out, 18, 40), "GRASS STRIP 09-27" + std::string(23, ' '));
    EXPECT_EQ(Chars(out, 62, 30), std::string(30, ' '));
    EXPECT_EQ(Chars(out, 120, 2), "DE");
}

// Country and altitude are left out for a user waypoint even though Airfield() has both.
TEST(GarminWaypoint, UserWaypointHasNoCountryOrAltitude) {
    CGarminWaypoint wp = Airfield();
    wp.style = 2; // mountain top: a user waypoint
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeWaypoint(wp, 151, true, out));
    EXPECT_EQ(out[123], 2);
    EXPECT_EQ(Chars(out, 120, 2), "  ");
    EXPECT_EQ(At<std::int16_t>(out, 118), 0);
    ASSERT_TRUE(gpsr::EncodeWaypoint(wp, 150, true, out));
    // D150 has its class at offset 8, where user is 4, not 2 as in D151.
    EXPECT_EQ(out[8], 4);
    EXPECT_EQ(Chars(out, 6, 2), "  ");
    const auto back = gpsr::DecodeWaypoint(out, 150);
    ASSERT_TRUE(back);
    // D150 has no symbol, so the mountain top is lost and the general user class gives style 1.
    EXPECT_EQ(back->style, 1);
    EXPECT_EQ(back->altitude, UnknownValue);
}

TEST(GarminWaypoint, DisplayAndFixedBytes) {
    const struct {
        std::int32_t type;
        std::size_t offset;
        // The byte expected with the display flag true and false. The values differ by type; in
        // D109 and D110 only bit 0x20 changes, as the byte also holds the colour.
        std::uint8_t shown, hidden;
    } cases[] = {{103, 59, 0, 1},      {104, 64, 3, 0},      {107, 59, 0, 1}, {108, 2, 0, 1},
                 {109, 2, 0x1F, 0x3F}, {110, 2, 0x00, 0x20}, {155, 126, 3, 1}};
    for (const auto& c : cases) {
        Bytes shown, hidden;
        ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), c.type, true, shown));
        ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), c.type, false, hidden));
        EXPECT_EQ(shown[c.offset], c.shown) << c.type;
        EXPECT_EQ(hidden[c.offset], c.hidden) << c.type;
    }
    Bytes d110;
    ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), 110, true, d110));
    EXPECT_EQ(d110[0], 1);
    EXPECT_EQ(d110[1], 64);
    EXPECT_EQ(d110[3], 0x80);
    EXPECT_EQ(Bytes(d110.begin() + 6, d110.begin() + 24),
              Bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF}));
    // Fields the waypoint has no value for carry a marker, 1.0e25 for floats and 0xFFFFFFFF for
    // whole numbers, so that they are not read as a real zero.
    EXPECT_EQ(At<float>(d110, 36), 1.0e25F);
    EXPECT_EQ(At<float>(d110, 52), 1.0e25F);
    EXPECT_EQ(At<std::uint32_t>(d110, 48), 0xFFFFFFFFu);
    EXPECT_EQ(At<std::uint32_t>(d110, 56), 0xFFFFFFFFu);
    EXPECT_EQ(Chars(d110, 44, 2), "  ");
    // identifier, comment, then four empty strings close the record
    EXPECT_EQ(Bytes(d110.end() - 5, d110.end()), Bytes(5, 0));
}

TEST(GarminWaypoint, D110LatitudeOutsideRangeIsDropped) {
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeWaypoint(Airfield(), 110, true, out));
    // A quarter turn is 2^30 semicircles, so the first two values are one step beyond a pole. Only
    // the latitude at offset 24 is overwritten, which leaves the rest of the record valid.
    for (std::int32_t lat : {(1 << 30) + 1, -(1 << 30) - 1, 0x7FFFFFFF}) {
        codec::PutLe<std::int32_t>(out.data() + 24, lat);
        EXPECT_FALSE(gpsr::DecodeWaypoint(out, 110)) << lat;
    }
    // The poles themselves are still accepted.
    for (std::int32_t lat : {1 << 30, -(1 << 30)}) {
        codec::PutLe<std::int32_t>(out.data() + 24, lat);
        EXPECT_TRUE(gpsr::DecodeWaypoint(out, 110)) << lat;
    }
}

TEST(GarminWaypoint, StringsAreBoundedByThePayload) {
    // A D108 whose strings run to the end without a terminator: the identifier ends with the
    // payload and the comment is absent.
    Bytes payload(60, 0);
    // The strings start at offset 48, which leaves 12 bytes for the identifier.
    for (std::size_t i = 48; i < payload.size(); ++i) {
        payload[i] = 'A';
    }
    auto wp = gpsr::DecodeWaypoint(payload, 108);
    ASSERT_TRUE(wp);
    EXPECT_EQ(wp->identifier, std::string(12, 'A'));
    EXPECT_EQ(wp->comment, "");

    // Oversized: a full frame's worth of bytes, every one 0xFF or a control character.
    for (std::uint8_t fill : {std::uint8_t(0xFF), std::uint8_t('\n')}) {
        // 0xFF bytes give no terminator to stop at, and line feeds must not survive in the
        // identifier.
        const Bytes big(255, fill);
        for (std::int32_t type :
             {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 150, 151, 152, 154, 155}) {
            auto any = gpsr::DecodeWaypoint(big, type);
            ASSERT_TRUE(any) << type;
            EXPECT_LE(any->identifier.size(), big.size());
            EXPECT_EQ(any->identifier.find('\n'), std::string::npos);
        }
    }
}

TEST(GarminWaypoint, UnhandledTypesAndEmptyPayloads) {
    // Filled beforehand so that the emptiness below shows the encoder clearing it, even for a type
    // it refuses.
    Bytes out{1, 2, 3};
    for (std::int32_t type : {-1, 0, 99, 111, 153, 200, 300}) {
        EXPECT_FALSE(gpsr::EncodeWaypoint(Airfield(), type, true, out)) << type;
        EXPECT_TRUE(out.empty());
        // 255 bytes exceed each waypoint size in the table above, so it is the type that causes
        // the refusal.
        EXPECT_FALSE(gpsr::DecodeWaypoint(Bytes(255, 0), type)) << type;
    }
    EXPECT_FALSE(gpsr::DecodeWaypoint({}, 108));
}

TEST(GarminWaypoint, LongTextsStayFramable) {
    CGarminWaypoint wp = Airfield();
    wp.identifier = std::string(300, 'X');
    wp.comment = std::string(300, 'Y');
    for (std::int32_t type : {105, 106, 108, 109, 110}) {
        Bytes out;
        ASSERT_TRUE(gpsr::EncodeWaypoint(wp, type, true, out));
        EXPECT_LE(out.size(), 255u) << type;
        const auto back = gpsr::DecodeWaypoint(out, type);
        ASSERT_TRUE(back);
        // Encoding cuts the identifier to 50 characters, which leaves room for the other strings
        // within one payload.
        EXPECT_EQ(back->identifier, std::string(50, 'X'));
    }
}

// ---------------------------------------------------------------------------------------------
// Routes

TEST(GarminRoute, HeadersWrittenAndReadBack) {
    const struct {
        std::int32_t type;
        const char* name;
        const char* comment;
        // The route's number as given to the encoder, used when the name is no usable number. In
        // D200 only its low byte fits: 260 gives 4.
        std::int32_t number;
        // Empty means the bytes are not compared, only what is read back.
        Bytes expected;
        const char* nameRead;
        const char* commentRead;
    } cases[] = {
        {200, "12", "", 3, {12}, "12", ""},
        {200, "256", "", 3, {3}, "3", ""}, // low byte 0: the route's number
        {200, "Alps", "", 260, {4}, "4", ""},
        {201, "7", "Alps tour-1", 3, {}, "7", "ALPS TOUR-1"},
        {201, "x", "", 3, {}, "3", "ROUTE3"},
        {202, "Alps tour-1!", "", 3, {}, "ALPS TOUR-1", ""},
        {202, "", "", 9, {}, "ROUTE9", ""},
    };
    for (const auto& c : cases) {
        CGarminRoute route;
        route.name = c.name;
        route.comment = c.comment;
        Bytes out;
        ASSERT_TRUE(gpsr::EncodeRouteHeader(route, c.type, c.number, out)) << c.type;
        if (!c.expected.empty()) {
            EXPECT_EQ(out, c.expected) << c.name;
        }
        if (c.type == 201) {
            EXPECT_EQ(out.size(), 21u);
        }
        const auto back = gpsr::DecodeRouteHeader(out, c.type);
        ASSERT_TRUE(back) << c.type;
        EXPECT_EQ(back->name, c.nameRead) << c.type << " " << c.name;
        EXPECT_EQ(back->comment, c.commentRead) << c.type << " " << c.name;
        EXPECT_EQ(back->raw, out);
        // A header read goes back as it came.
        Bytes again;
        // Number 99 fits none of the cases, so the bytes must come from the kept header, not from
        // this argument.
        ASSERT_TRUE(gpsr::EncodeRouteHeader(*back, c.type, 99, again));
        EXPECT_EQ(again, out);
    }
}

TEST(GarminRoute, ShortOrUnknownHeadersAreDropped) {
    EXPECT_FALSE(gpsr::DecodeRouteHeader({}, 200));
    EXPECT_FALSE(gpsr::DecodeRouteHeader(Bytes(20, 'A'), 201));
    EXPECT_TRUE(gpsr::DecodeRouteHeader(Bytes(21, 'A'), 201));
    EXPECT_FALSE(gpsr::DecodeRouteHeader({}, 202));
    // With no terminator the name takes the whole payload; no shorter limit applies on reading.
    EXPECT_EQ(gpsr::DecodeRouteHeader(Bytes(255, 'B'), 202)->name, std::string(255, 'B'));
    EXPECT_FALSE(gpsr::DecodeRouteHeader(Bytes(30, 1), 203));
    Bytes out;
    EXPECT_FALSE(gpsr::EncodeRouteHeader(CGarminRoute{}, 210, 1, out));
}

TEST(GarminRoute, Links) {
    CGarminLink link;
    link.identifier = "Lake Dam-2";
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeRouteLink(&link, 210, 1, out));
    // Class and filler take 20 bytes, then come 8 characters and a terminator: 29.
    ASSERT_EQ(out.size(), 8u + 21u);
    EXPECT_EQ(At<std::uint16_t>(out, 0), 3);
    EXPECT_EQ(out[7], 0);
    EXPECT_EQ(out[8], 0xFF);
    EXPECT_EQ(out[19], 0xFF);
    EXPECT_EQ(Chars(out, 20, 9), std::string("LAKEDAM2\0", 9));
    auto back = gpsr::DecodeRouteLink(out, 210);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->identifier, "LAKEDAM2");
    // Changing the field has no effect on the next encoding, because the link still keeps the
    // bytes it was read from.
    back->identifier = "CHANGED";
    Bytes again;
    ASSERT_TRUE(gpsr::EncodeRouteLink(back.get(), 210, 5, again));
    EXPECT_EQ(again, out);

    // Without a link the number passed in becomes the identifier.
    ASSERT_TRUE(gpsr::EncodeRouteLink(nullptr, 210, 4, out));
    EXPECT_EQ(gpsr::DecodeRouteLink(out, 210)->identifier, "4");
    link.identifier = std::string(80, 'z');
    ASSERT_TRUE(gpsr::EncodeRouteLink(&link, 210, 4, out));
    // 20 bytes, 50 of the 80 characters and a terminator.
    EXPECT_EQ(out.size(), 71u);

    // At least one byte has to follow the 20 fixed ones; a single zero there is an empty
    // identifier.
    EXPECT_FALSE(gpsr::DecodeRouteLink(Bytes(20, 0), 210));
    EXPECT_EQ(gpsr::DecodeRouteLink(Bytes(21, 0), 210)->identifier, "");
    EXPECT_FALSE(gpsr::DecodeRouteLink(Bytes(40, 0), 211));
    EXPECT_FALSE(gpsr::EncodeRouteLink(&link, 200, 1, out));
}

// ---------------------------------------------------------------------------------------------
// Tracks

TEST(GarminTrack, PointsWrittenAndReadBack) {
    const struct {
        std::int32_t type;
        std::size_t size;
        bool altitude;
    } cases[] = {{300, 13, false}, {301, 21, true}, {302, 25, true}};
    CGarminTrackPoint point;
    point.lat = 46.123 * kDeg;
    point.lon = 7.5 * kDeg;
    point.altitude = 1510.5;
    point.time = DateFromYmd(2026, 7, 1) + TimeFromHms(12, 34, 56, 0);
    for (const auto& c : cases) {
        for (bool flag : {false, true}) {
            Bytes out;
            ASSERT_TRUE(gpsr::EncodeTrackPoint(point, flag, c.type, out));
            ASSERT_EQ(out.size(), c.size);
            // Preset to the opposite, so a decoder that left it unset would show.
            bool newTrack = !flag;
            const auto back = gpsr::DecodeTrackPoint(out, c.type, newTrack);
            ASSERT_TRUE(back) << c.type;
            EXPECT_EQ(newTrack, flag);
            EXPECT_NEAR(back->lat, point.lat, 1e-8);
            EXPECT_NEAR(back->lon, point.lon, 1e-8);
            EXPECT_EQ(back->altitude, c.altitude ? 1510.5 : UnknownValue);
            // Compared as whole seconds, because the field holds no finer time and days in a
            // double are not exact.
            EXPECT_EQ(gpsr::DateToGarminTime(back->time), gpsr::DateToGarminTime(point.time));
            EXPECT_EQ(back->raw, out);
            EXPECT_FALSE(
                gpsr::DecodeTrackPoint(std::span(out).first(c.size - 1), c.type, newTrack));
        }
    }
    // No altitude and no time read as unknown.
    Bytes d302(25, 0);
    // Zero bytes already mean no time, but altitude 0 is a real height, so its marker must be
    // written in.
    codec::PutLe<float>(d302.data() + 12, 1.0e25F);
    bool newTrack = true;
    const auto blank = gpsr::DecodeTrackPoint(d302, 302, newTrack);
    ASSERT_TRUE(blank);
    EXPECT_FALSE(newTrack);
    EXPECT_EQ(blank->altitude, UnknownValue);
    EXPECT_EQ(blank->time, UnknownValue);
    EXPECT_FALSE(gpsr::DecodeTrackPoint(d302, 303, newTrack));
    Bytes out;
    EXPECT_FALSE(gpsr::EncodeTrackPoint(point, false, 310, out));
}

TEST(GarminTrack, Headers) {
    for (std::int32_t type : {310, 312}) {
        CGarminTrack track;
        track.name = "ACTIVE LOG";
        Bytes out;
        ASSERT_TRUE(gpsr::EncodeTrackHeader(track, type, out));
        // Two leading bytes, the ten characters of ACTIVE LOG and a terminator.
        EXPECT_EQ(out.size(), 13u);
        CGarminTrack back;
        ASSERT_TRUE(gpsr::DecodeTrackHeader(out, type, back));
        EXPECT_EQ(back.name, "ACTIVE LOG");
        EXPECT_EQ(back.raw, out);
    }
    CGarminTrack numbered;
    numbered.name = "17";
    Bytes out;
    ASSERT_TRUE(gpsr::EncodeTrackHeader(numbered, 311, out));
    // D311 stores a number in two bytes, low byte first, so the name is parsed as one; 0x34, 0x12
    // below reads as 0x1234, or 4660.
    EXPECT_EQ(out, Bytes({17, 0}));
    CGarminTrack back;
    ASSERT_TRUE(gpsr::DecodeTrackHeader(Bytes{0x34, 0x12}, 311, back));
    EXPECT_EQ(back.name, "4660");

    // A header too short leaves the track as it was.
    CGarminTrack kept;
    // The preset name and the empty raw reveal any partial write by the refused headers.
    kept.name = "KEPT";
    EXPECT_FALSE(gpsr::DecodeTrackHeader(Bytes{1, 2}, 310, kept));
    EXPECT_FALSE(gpsr::DecodeTrackHeader(Bytes{1}, 311, kept));
    EXPECT_FALSE(gpsr::DecodeTrackHeader(Bytes(10, 'a'), 313, kept));
    EXPECT_EQ(kept.name, "KEPT");
    EXPECT_TRUE(kept.raw.empty());
    // Without a terminator the name ends with the payload; control characters become blanks.
    ASSERT_TRUE(gpsr::DecodeTrackHeader(Bytes{1, 0xFF, 'A', '\r', 'B'}, 312, kept));
    EXPECT_EQ(kept.name, "A B");
}

// ---------------------------------------------------------------------------------------------
// Arrays

TEST(GarminArrays, OwnCopyAndRemove) {
    gpsr::CGarminTrackArray tracks;
    // Add returns the stored element, so later changes through this pointer act on the array's own
    // track.
    auto* first = tracks.Add(CGarminTrack{});
    first->name = "A";
    for (int i = 0; i < 4; ++i) {
        CGarminTrackPoint p;
        p.time = i;
        first->points.Add(p);
    }
    // A null pointer is refused and not stored, so the size stays at one.
    EXPECT_EQ(tracks.Add(std::unique_ptr<CGarminTrack>()), nullptr);
    EXPECT_EQ(tracks.GetSize(), 1);

    // Copying clones the tracks and their points: cutting the original to two points leaves four
    // in the copy.
    gpsr::CGarminTrackArray copy = tracks;
    first->points.RemoveFrom(2);
    EXPECT_EQ(first->points.GetSize(), 2);
    ASSERT_EQ(copy.GetAt(0)->points.GetSize(), 4);
    EXPECT_NE(copy.GetAt(0), first);

    // Detach hands the element to the caller and closes the gap, so of the points with times 0 and
    // 1 only the first stays.
    auto moved = first->points.Detach(1);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->time, 1.0);
    EXPECT_EQ(first->points.GetSize(), 1);
    EXPECT_EQ(first->points.GetAt(1), nullptr);
    EXPECT_EQ(first->points.GetAt(-1), nullptr);
    EXPECT_FALSE(first->points.Detach(5));
    // Positions past the end are ignored by both removals.
    first->points.RemoveFrom(7);
    first->points.RemoveAt(3);
    EXPECT_EQ(first->points.GetSize(), 1);

    // Emptying the copy must not touch the original, whose single remaining point is counted
    // below.
    copy.RemoveAll();
    EXPECT_TRUE(copy.IsEmpty());
    int count = 0;
    for (const auto& track : tracks) {
        count += track->points.GetSize();
    }
    EXPECT_EQ(count, 1);
}

} // namespace
