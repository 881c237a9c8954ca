/*
 * LongFlight writes a whole flight through VolkStreamBuilder and returns its bytes, with Point
 * supplying the data of the declaration's waypoint records. DecodeGRecords goes the other way and
 * turns the G lines of a finished IGC file back into bytes. The functions share no state, so the
 * same version gives the same flight on each call.
 */
#pragma once

#include "drivers/volklink/format/VolkStreamBuilder.h"
#include "support/IgcLines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Flights for the tests of the Volkslogger's conversions and of VolkLink: a long flight in
// the recorder's record stream, and the IGC file's lines with the G records read back.

namespace test {

// The bytes of the G lines, by the recorder's alphabet read backwards.
inline std::vector<std::uint8_t> DecodeGRecords(const std::vector<std::string>& lines) {
    std::string chars;
    for (const std::string& l : LinesStartingWith(lines, 'G')) {
        chars += l.substr(1);
    }
    // The 64 values lie in three runs: '0' to '9' give 0 to 9, '@' to 'Z' 10 to 36, and '`' to 'z'
    // 37 to 63. Another character fails the test, but decoding goes on.
    const auto index = [](char c) -> unsigned {
        if (c >= '0' && c <= '9') {
            return static_cast<unsigned>(c - '0');
        }
        if (c >= 0x40 && c <= 0x5A) {
            return static_cast<unsigned>(c - 0x40 + 10);
        }
        EXPECT_TRUE(c >= 0x60 && c <= 0x7A) << c;
        return static_cast<unsigned>(c - 0x60 + 37);
    };
    std::vector<std::uint8_t> bytes;
    // Four characters of six bits make three bytes, also across a line end: "0@00" gives 00 A0 00.
    // A rest of fewer than four is dropped.
    for (std::size_t i = 0; i + 4 <= chars.size(); i += 4) {
        const unsigned v = index(chars[i]) << 18 | index(chars[i + 1]) << 12 |
                           index(chars[i + 2]) << 6 | index(chars[i + 3]);
        bytes.push_back(static_cast<std::uint8_t>(v >> 16));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// Packs a waypoint into 13 bytes: six of name, cut or padded with spaces, one for the longitude's
// sign, then three each for latitude and longitude, high byte first. Latitude carries its sign in
// its own top bit: 2850000 is 2B 7C D0, its negative AB 7C D0.
inline std::vector<std::uint8_t> Point(const std::string& name, int lat, int lon) {
    std::vector<std::uint8_t> p(13, ' ');
    for (std::size_t i = 0; i < name.size() && i < 6; ++i) {
        p[i] = static_cast<std::uint8_t>(name[i]);
    }
    const unsigned alat = static_cast<unsigned>(lat < 0 ? -lat : lat);
    const unsigned alon = static_cast<unsigned>(lon < 0 ? -lon : lon);
    p[6] = lon < 0 ? 0x80 : 0;
    p[7] = static_cast<std::uint8_t>((lat < 0 ? 0x80 : 0) | alat >> 16);
    p[8] = static_cast<std::uint8_t>(alat >> 8);
    p[9] = static_cast<std::uint8_t>(alat);
    p[10] = static_cast<std::uint8_t>(alon >> 16);
    p[11] = static_cast<std::uint8_t>(alon >> 8);
    p[12] = static_cast<std::uint8_t>(alon);
    return p;
}

// A long flight over midnight: a full fix every ten records and differential fixes between
// them, climbing and turning, with a declaration and events.
inline std::vector<std::uint8_t> LongFlight(unsigned version) {
    VolkStreamBuilder f;
    f.Start(version)
        .Text(1, "JANE DOE", 40)
        .Text(5, "ASW 20", 50)
        .Text(6, "D-5678", 50)
        .Recorder(1000, version == 1 ? 0x34 : 0x32, 0x25)
        .Tag(16, {1})
        .Tag(32, Point("TAKOFF", 2850000, 690000))
        .Tag(33, Point("START", 2851000, 691000))
        .Tag(49, Point("TURN", 2890000, 700000))
        .Tag(34, Point("FINISH", 2851000, 691000))
        .Tag(35, Point("LAND", 2850000, 690000))
        .DateTime(0, 23 * 3600, 4, 7, 5);
    // The absolute position runs on through both kinds of fix, so a full fix agrees with the steps
    // before it.
    int lat = 2850000;
    int lon = 690000;
    for (int i = 0; i < 3000; ++i) {
        const unsigned pressure = 3600 - static_cast<unsigned>(i % 600);
        const unsigned gps = 150 + static_cast<unsigned>(i % 300);
        if (i == 10) {
            f.Tag(97, {}, true, 0);
        }
        if (i % 500 == 250) {
            f.Tag(96, {}, true, 1);
        }
        // Version 0 gets full fixes only. Invalid fixes fall on multiples of 50, so they are full
        // fixes in version 1 too.
        if (version == 0 || i % 10 == 0) {
            lat += (i % 7) * 10;
            lon += (i % 11) * 10 - 40;
            f.FullFix(2, i % 50 != 0, pressure, lat, lon, gps, 2, static_cast<std::uint8_t>(i),
                      version);
        } else {
            const int dlat = (i % 13) * 3 - 18;
            const int dlon = (i % 17) * 5 - 40;
            lat += dlat;
            lon += dlon;
            f.DiffFix(2, true, pressure, dlat, dlon, gps, 3, static_cast<std::uint8_t>(i));
        }
    }
    f.End();
    return f.bytes;
}

} // namespace test
