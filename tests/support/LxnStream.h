#pragma once

#include "core/codec/BigEndian.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The LX recorders' binary flight log (LXN) made by hand or from an IGC flight, for the tests
// of the log's conversion, of the recorder emulator and of the FilserLink plug-in. A stream is
// a sequence of records, each one tag byte and a body whose length the tag fixes; all numbers
// are big-endian; coordinates are 1/60000 degree (degrees * 60000 + minutes * 1000), negative
// south and west; times are seconds since midnight. The recorder hands the stream out of its
// flight memory and a 256-byte tail (command 0xCB) that holds the body length of every tag.

namespace test {

namespace lxn {
inline constexpr std::uint8_t kEnd = 0x40, kVersions = 0x7F, kFlightNumber = 0x80, kOrigin = 0xA0,
                              kFix = 0xBF, kInvalidFix = 0xC3, kSecurity3 = 0xEF, kSecurity = 0xF0,
                              kClassName = 0xF1, kEvent = 0xF4, kTextG = 0xF5, kARecord = 0xF6,
                              kTask = 0xF7, kIValues = 0xF9, kKRecord = 0xFA, kDate = 0xFB,
                              kFlightInfo = 0xFD, kJDefinition = 0xFE, kIDefinition = 0xFF;
inline constexpr std::size_t kTailSize = 256, kFlightInfoSize = 118, kTaskSize = 229;

// The extension columns a mask bit stands for, bit 0 first.
struct Extension {
    const char* code;
    int width;
};
inline constexpr std::array<Extension, 16> kExtensions = {{{"FXA", 3},
                                                           {"VXA", 3},
                                                           {"RPM", 5},
                                                           {"GSP", 5},
                                                           {"IAS", 5},
                                                           {"TAS", 5},
                                                           {"HDM", 3},
                                                           {"HDT", 3},
                                                           {"TRM", 3},
                                                           {"TRT", 3},
                                                           {"TEN", 5},
                                                           {"WDI", 3},
                                                           {"WVE", 5},
                                                           {"ENL", 3},
                                                           {"VAR", 3},
                                                           {"XX3", 3}}};

inline constexpr std::array<const char*, 7> kClasses = {
    "STANDARD", "15-METER", "OPEN", "18-METER", "WORLD", "DOUBLE", "MOTOR_GL"};
} // namespace lxn

// The flight-info block's fields (texts are cut to leave their terminating zero).
struct LxnFlightInfo {
    std::string pilot, gliderType, gliderId, competitionId, gps;
    std::uint8_t classIndex = 0; // 7: the class name follows in its own record
    std::uint8_t datum = 100;    // WGS-1984
    std::uint8_t fixAccuracy = 35;
};

// One declared point of a task record.
struct LxnTaskPoint {
    std::int32_t latitude = 0, longitude = 0;
    std::string name;
};

// Appends records to a stream. Fix() keeps the origin: a new origin record is written whenever
// the time, latitude or longitude offset of the fix would leave its 16 bits.
class LxnWriter {
public:
    std::vector<std::uint8_t> bytes;

    LxnWriter& Raw(std::initializer_list<std::uint8_t> b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    LxnWriter& Record(std::uint8_t tag, std::span<const std::uint8_t> body) {
        bytes.push_back(tag);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
    LxnWriter& Record(std::uint8_t tag, std::initializer_list<std::uint8_t> body) {
        return Record(tag, std::span<const std::uint8_t>(body.begin(), body.size()));
    }
    // A text line record: the tag is its length (1 to 63).
    LxnWriter& TextLine(std::string_view text) {
        const std::size_t n = std::clamp<std::size_t>(text.size(), 1, 0x3F);
        std::vector<std::uint8_t> body(n, 0);
        std::copy_n(text.begin(), std::min(n, text.size()), body.begin());
        return Record(static_cast<std::uint8_t>(n), body);
    }
    LxnWriter& Date(int day, int month, int year) {
        std::vector<std::uint8_t> body(4);
        body[0] = static_cast<std::uint8_t>(day);
        body[1] = static_cast<std::uint8_t>(month);
        codec::PutBe<std::uint16_t>(&body[2], static_cast<std::uint16_t>(year));
        return Record(lxn::kDate, body);
    }
    LxnWriter& FlightNumber(std::uint8_t n) {
        std::vector<std::uint8_t> body(9, 0);
        body[8] = n;
        return Record(lxn::kFlightNumber, body);
    }
    LxnWriter& ARecord(std::string_view text) { return Record(lxn::kARecord, Text(text, 9)); }
    LxnWriter& Versions(std::uint8_t hardwareTenths, std::uint8_t firmwareTenths) {
        return Record(lxn::kVersions, {hardwareTenths, firmwareTenths});
    }
    LxnWriter& FlightInfo(const LxnFlightInfo& info) {
        std::vector<std::uint8_t> body(lxn::kFlightInfoSize, 0);
        Put(body, 2, info.pilot, 19);
        Put(body, 21, info.gliderType, 12);
        Put(body, 33, info.gliderId, 8);
        Put(body, 41, info.competitionId, 4);
        body[45] = info.classIndex;
        body[56] = info.datum;
        body[57] = info.fixAccuracy;
        Put(body, 58, info.gps, 60);
        return Record(lxn::kFlightInfo, body);
    }
    LxnWriter& ClassName(std::string_view name) { return Record(lxn::kClassName, Text(name, 9)); }
    LxnWriter& Event(std::string_view text) { return Record(lxn::kEvent, Text(text, 9)); }
    LxnWriter& IDefinition(std::uint16_t mask) { return Definition(lxn::kIDefinition, mask); }
    LxnWriter& JDefinition(std::uint16_t mask) { return Definition(lxn::kJDefinition, mask); }
    LxnWriter& Origin(std::uint32_t time, std::int32_t latitude, std::int32_t longitude) {
        std::vector<std::uint8_t> body(12);
        codec::PutBe<std::uint32_t>(&body[0], time);
        codec::PutBe<std::int32_t>(&body[4], latitude);
        codec::PutBe<std::int32_t>(&body[8], longitude);
        m_haveOrigin = true;
        m_originTime = time;
        m_originLat = latitude;
        m_originLon = longitude;
        return Record(lxn::kOrigin, body);
    }
    // A fix by its offsets from the origin written last.
    LxnWriter& FixOffsets(bool valid, std::uint16_t dt, std::int16_t dlat, std::int16_t dlon,
                          std::int16_t pressureAlt, std::int16_t gpsAlt) {
        std::vector<std::uint8_t> body(10);
        codec::PutBe<std::uint16_t>(&body[0], dt);
        codec::PutBe<std::int16_t>(&body[2], dlat);
        codec::PutBe<std::int16_t>(&body[4], dlon);
        codec::PutBe<std::int16_t>(&body[6], pressureAlt);
        codec::PutBe<std::int16_t>(&body[8], gpsAlt);
        return Record(valid ? lxn::kFix : lxn::kInvalidFix, body);
    }
    // A fix at absolute values, with a new origin first when an offset leaves its 16 bits.
    LxnWriter& Fix(bool valid, std::uint32_t time, std::int32_t latitude, std::int32_t longitude,
                   int pressureAlt, int gpsAlt) {
        const auto fits16 = [](long long v) { return v >= -32768 && v <= 32767; };
        const long long dt = static_cast<long long>(time) - m_originTime;
        const long long dlat = static_cast<long long>(latitude) - m_originLat;
        const long long dlon = static_cast<long long>(longitude) - m_originLon;
        if (!m_haveOrigin || dt < 0 || dt > 0xFFFF || !fits16(dlat) || !fits16(dlon)) {
            Origin(time, latitude, longitude);
            return Fix(valid, time, latitude, longitude, pressureAlt, gpsAlt);
        }
        if (!fits16(pressureAlt) || !fits16(gpsAlt)) {
            throw std::out_of_range("an altitude outside 16 bits");
        }
        return FixOffsets(valid, static_cast<std::uint16_t>(dt), static_cast<std::int16_t>(dlat),
                          static_cast<std::int16_t>(dlon), static_cast<std::int16_t>(pressureAlt),
                          static_cast<std::int16_t>(gpsAlt));
    }
    LxnWriter& IValues(const std::vector<std::uint16_t>& values) {
        return Record(lxn::kIValues, Words(values));
    }
    LxnWriter& KRecord(std::uint8_t dt, const std::vector<std::uint16_t>& values) {
        std::vector<std::uint8_t> body{dt};
        const std::vector<std::uint8_t> w = Words(values);
        body.insert(body.end(), w.begin(), w.end());
        return Record(lxn::kKRecord, body);
    }
    // A G0, G1 or G2 security record (kind 13, 14, 15) of up to 64 bytes.
    LxnWriter& Security(std::uint8_t kind, std::span<const std::uint8_t> data) {
        std::vector<std::uint8_t> body(66, 0);
        const std::size_t n = std::min<std::size_t>(data.size(), 64);
        body[0] = static_cast<std::uint8_t>(n);
        body[1] = kind;
        std::copy_n(data.begin(), n, body.begin() + 2);
        return Record(lxn::kSecurity, body);
    }
    // A G3 security record of 2 to 130 bytes (its count byte holds the length less 2).
    LxnWriter& Security3(std::span<const std::uint8_t> data) {
        std::vector<std::uint8_t> body(131, 0);
        const std::size_t n = std::clamp<std::size_t>(data.size(), 2, 130);
        body[0] = static_cast<std::uint8_t>(n - 2);
        std::copy_n(data.begin(), std::min(n, data.size()), body.begin() + 1);
        return Record(lxn::kSecurity3, body);
    }
    LxnWriter& TextG(std::string_view text) { return Record(lxn::kTextG, Text(text, 22)); }
    LxnWriter& Task(std::uint32_t declTime, std::array<std::uint8_t, 3> declDate,
                    std::array<std::uint8_t, 3> flightDate, std::int16_t taskNumber,
                    std::int8_t turnPoints, const std::vector<LxnTaskPoint>& points) {
        std::vector<std::uint8_t> body(lxn::kTaskSize, 0);
        codec::PutBe<std::uint32_t>(&body[0], declTime);
        std::copy(declDate.begin(), declDate.end(), body.begin() + 4);
        std::copy(flightDate.begin(), flightDate.end(), body.begin() + 7);
        codec::PutBe<std::int16_t>(&body[10], taskNumber);
        body[12] = static_cast<std::uint8_t>(turnPoints);
        for (std::size_t j = 0; j < points.size() && j < 12; ++j) {
            body[13 + j] = 1;
            codec::PutBe<std::int32_t>(&body[25 + 4 * j], points[j].longitude);
            codec::PutBe<std::int32_t>(&body[73 + 4 * j], points[j].latitude);
            Put(body, 121 + 9 * j, points[j].name, 9);
        }
        return Record(lxn::kTask, body);
    }
    LxnWriter& End() { return Record(lxn::kEnd, std::vector<std::uint8_t>(9, 0)); }

    // The bytes of a text field of `size` bytes, cut to leave its terminating zero.
    static std::vector<std::uint8_t> Text(std::string_view text, std::size_t size) {
        std::vector<std::uint8_t> out(size, 0);
        std::copy_n(text.begin(), std::min(text.size(), size - 1), out.begin());
        return out;
    }

private:
    static void Put(std::vector<std::uint8_t>& body, std::size_t at, std::string_view text,
                    std::size_t size) {
        const std::vector<std::uint8_t> t = Text(text, size);
        std::copy(t.begin(), t.end(), body.begin() + static_cast<long>(at));
    }
    static std::vector<std::uint8_t> Words(const std::vector<std::uint16_t>& values) {
        std::vector<std::uint8_t> out(2 * values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            codec::PutBe<std::uint16_t>(&out[2 * i], values[i]);
        }
        return out;
    }
    LxnWriter& Definition(std::uint8_t tag, std::uint16_t mask) {
        std::vector<std::uint8_t> body(4, 0);
        codec::PutBe<std::uint16_t>(&body[2], mask);
        return Record(tag, body);
    }

    bool m_haveOrigin = false;
    std::uint32_t m_originTime = 0;
    std::int32_t m_originLat = 0, m_originLon = 0;
};

// The tail as a recorder sends it: the body length of every tag of fixed length.
inline std::vector<std::uint8_t> LxnTail() {
    std::vector<std::uint8_t> tail(lxn::kTailSize, 0);
    for (int t = 1; t <= 0x3F; ++t) {
        tail[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(t);
    }
    const std::pair<std::uint8_t, std::uint8_t> fixed[] = {
        {lxn::kEnd, 9},         {lxn::kVersions, 2},   {lxn::kFlightNumber, 9},
        {lxn::kOrigin, 12},     {lxn::kFix, 10},       {lxn::kInvalidFix, 10},
        {lxn::kSecurity3, 131}, {lxn::kSecurity, 66},  {lxn::kClassName, 9},
        {lxn::kEvent, 9},       {lxn::kTextG, 22},     {lxn::kARecord, 9},
        {lxn::kTask, 229},      {lxn::kDate, 4},       {lxn::kFlightInfo, 118},
        {lxn::kJDefinition, 4}, {lxn::kIDefinition, 4}};
    for (const auto& [tag, length] : fixed) {
        tail[tag] = length;
    }
    return tail;
}

// What LxnStreamOnly takes from the IGC flight besides its fixes.
struct LxnOptions {
    // The source's I columns whose code the recorder knows become its I definition and every
    // fix's extension values (the recorder's column widths, not the source's).
    bool extensions = true;
    // The recorder's security bytes: up to three G0/G1/G2 records of 64 bytes, the rest in G3
    // records of up to 130 bytes. Empty: no security records.
    std::vector<std::uint8_t> security = DefaultSecurity();
    std::uint8_t flightNumber = 1;
    std::string aRecord; // empty: the source's manufacturer and serial ("LXNGII" without one)
    std::uint8_t datum = 100;

    static std::vector<std::uint8_t> DefaultSecurity() {
        std::vector<std::uint8_t> s(200);
        for (std::size_t i = 0; i < s.size(); ++i) {
            s[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        return s;
    }
};

namespace lxn_detail {

inline std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) {
        ++a;
    }
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) {
        --b;
    }
    return std::string(s.substr(a, b - a));
}

inline std::string HeaderValue(std::string_view line) {
    const std::size_t colon = line.find(':');
    return Trim(colon == std::string_view::npos ? line.substr(std::min<std::size_t>(5, line.size()))
                                                : line.substr(colon + 1));
}

inline long Number(std::string_view s) {
    long v = 0;
    bool negative = false;
    for (char c : s) {
        if (c == '-') {
            negative = true;
        } else if (c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
        }
    }
    return negative ? -v : v;
}

inline std::string Upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

} // namespace lxn_detail

// The memory bytes of the IGC flight (without the tail): date, flight number, A record, flight
// info (and class name), the I definition, every B record as a fix (and its extension values),
// the security records and the end record.
inline std::vector<std::uint8_t> LxnStreamOnly(std::string_view igc,
                                               const LxnOptions& options = {}) {
    using namespace lxn_detail;
    std::vector<std::string> lines;
    for (std::size_t from = 0; from < igc.size();) {
        std::size_t eol = igc.find('\n', from);
        if (eol == std::string_view::npos) {
            eol = igc.size();
        }
        std::string line(igc.substr(from, eol - from));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        from = eol + 1;
    }

    std::string aText = options.aRecord;
    int day = 1, month = 1, year = 2000;
    LxnFlightInfo info;
    info.datum = options.datum;
    std::string className;
    bool haveClass = false;
    struct Column {
        int bit, first, last;
    };
    std::vector<Column> columns;
    for (const std::string& l : lines) {
        const std::string key = l.size() >= 5 ? Upper(l.substr(2, 3)) : std::string();
        if (l.starts_with("A") && aText.empty()) {
            for (char c : l.substr(1)) {
                if (!std::isalnum(static_cast<unsigned char>(c)) || aText.size() == 6) {
                    break;
                }
                aText += c;
            }
        } else if (l.starts_with("HFDTE")) {
            std::string digits;
            for (char c : l.substr(5)) {
                if (c >= '0' && c <= '9') {
                    digits += c;
                } else if (!digits.empty()) {
                    break;
                }
            }
            if (digits.size() >= 6) {
                day = static_cast<int>(Number(digits.substr(0, 2)));
                month = static_cast<int>(Number(digits.substr(2, 2)));
                year = 2000 + static_cast<int>(Number(digits.substr(4, 2)));
            }
        } else if (l.starts_with("H") && key == "FXA") {
            info.fixAccuracy = static_cast<std::uint8_t>(Number(l.substr(5, 3)));
        } else if (l.starts_with("H") && key == "PLT") {
            info.pilot = HeaderValue(l);
        } else if (l.starts_with("H") && key == "GTY") {
            info.gliderType = HeaderValue(l);
        } else if (l.starts_with("H") && key == "GID") {
            info.gliderId = HeaderValue(l);
        } else if (l.starts_with("H") && key == "CID") {
            info.competitionId = HeaderValue(l);
        } else if (l.starts_with("H") && key == "GPS") {
            info.gps = HeaderValue(l);
        } else if (l.starts_with("H") && key == "CCL") {
            className = HeaderValue(l);
            haveClass = true;
        } else if (l.starts_with("I") && l.size() >= 3 && options.extensions) {
            const long n = Number(l.substr(1, 2));
            for (long i = 0; i < n && 3 + 7 * (i + 1) <= static_cast<long>(l.size()); ++i) {
                const std::string e = l.substr(static_cast<std::size_t>(3 + 7 * i), 7);
                for (int bit = 0; bit < 16; ++bit) {
                    if (e.substr(4) == lxn::kExtensions[static_cast<std::size_t>(bit)].code) {
                        columns.push_back({bit, static_cast<int>(Number(e.substr(0, 2))),
                                           static_cast<int>(Number(e.substr(2, 2)))});
                    }
                }
            }
        }
    }
    if (aText.size() < 6) {
        aText = "LXNGII";
    }
    info.classIndex = 7;
    for (std::size_t i = 0; i < lxn::kClasses.size(); ++i) {
        if (Upper(className) == lxn::kClasses[i]) {
            info.classIndex = static_cast<std::uint8_t>(i);
        }
    }
    std::sort(columns.begin(), columns.end(),
              [](const Column& a, const Column& b) { return a.bit < b.bit; });
    std::uint16_t mask = 0;
    for (const Column& c : columns) {
        mask = static_cast<std::uint16_t>(mask | (1u << c.bit));
    }

    LxnWriter w;
    w.Date(day, month, year).FlightNumber(options.flightNumber).ARecord(aText).FlightInfo(info);
    if (info.classIndex == 7) {
        w.ClassName(haveClass ? className : std::string());
    }
    if (mask != 0) {
        w.IDefinition(mask);
    }
    for (const std::string& l : lines) {
        if (!l.starts_with("B") || l.size() < 35) {
            continue;
        }
        const std::string_view b(l);
        const auto coordinate = [](std::string_view degrees, std::string_view minutes,
                                   char hemisphere) {
            const long v = Number(degrees) * 60000 + Number(minutes);
            return static_cast<std::int32_t>(hemisphere == 'S' || hemisphere == 'W' ? -v : v);
        };
        const auto time = static_cast<std::uint32_t>(
            Number(b.substr(1, 2)) * 3600 + Number(b.substr(3, 2)) * 60 + Number(b.substr(5, 2)));
        w.Fix(b[24] == 'A', time, coordinate(b.substr(7, 2), b.substr(9, 5), b[14]),
              coordinate(b.substr(15, 3), b.substr(18, 5), b[23]),
              static_cast<int>(Number(b.substr(25, 5))), static_cast<int>(Number(b.substr(30, 5))));
        if (mask != 0) {
            std::vector<std::uint16_t> values;
            for (const Column& c : columns) {
                const auto first = static_cast<std::size_t>(c.first - 1);
                const long v =
                    first < l.size() && c.last >= c.first
                        ? Number(b.substr(first, static_cast<std::size_t>(c.last - c.first + 1)))
                        : 0;
                values.push_back(static_cast<std::uint16_t>(v));
            }
            w.IValues(values);
        }
    }
    const std::span<const std::uint8_t> s(options.security);
    std::size_t at = 0;
    for (std::uint8_t kind = 13; kind <= 15 && at < s.size(); ++kind) {
        const std::size_t n = std::min<std::size_t>(64, s.size() - at);
        w.Security(kind, s.subspan(at, n));
        at += n;
    }
    while (at < s.size()) {
        const std::size_t n = std::min<std::size_t>(130, s.size() - at);
        if (n < 2) {
            // A G3 record holds at least two bytes: the last single byte goes in a G2-sized
            // record of its own kind.
            w.Security(15, s.subspan(at, n));
        } else {
            w.Security3(s.subspan(at, n));
        }
        at += n;
    }
    w.End();
    return w.bytes;
}

// The memory bytes followed by the tail: the input of the conversion, as the raw file holds it.
inline std::vector<std::uint8_t> LxnFromIgc(std::string_view igc, const LxnOptions& options = {}) {
    std::vector<std::uint8_t> out = LxnStreamOnly(igc, options);
    const std::vector<std::uint8_t> tail = LxnTail();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

} // namespace test
