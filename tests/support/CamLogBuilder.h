#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Builds a Cambridge GPS-NAV's nibble-coded log data and its log directory record from the
// fixes of an IGC text, for the recorder emulator and the log conversion's round trip. It is
// written from the recorder's coding alone and shares nothing with the conversion it tests.
//
// Nibble coding: two 4-bit values a byte, high first; 14 separates fields, 15 ends a record;
// fields are base-14 numbers, most significant digit first; every record starts at a byte.

namespace test {

struct CamFix {
    int year = 0; // two digits
    int month = 1, day = 1, hour = 0, minute = 0, second = 0;
    double lat = 0.0; // degrees
    double lon = 0.0;
    int gpsAltitude = 0; // m
    int pressureAltitude = 0;
    int accuracy = 2; // the B line shows it x 15
    int value6 = 0;   // shown x 15
    int flags = 0;    // bit 7 invalid fix, bit 2 event
    int noise = 0;
};

class CamNibbles {
public:
    void Put(unsigned nibble) { m_nibbles.push_back(static_cast<std::uint8_t>(nibble & 15u)); }
    void Separator() { Put(14); }
    // A base-14 field: at least one digit, at most 5 (the reader's limit).
    void Field(std::uint32_t value) {
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>(value % 14));
            value /= 14;
        } while (value != 0);
        for (char d : digits) {
            Put(static_cast<unsigned>(d));
        }
    }
    // Year, month (nibble 3 alone), day, hour, minute, second as base-14 pairs.
    void DateTime(int year, int month, int day, int hour, int minute, int second) {
        Pair(year % 100);
        Put(0);
        Put(static_cast<unsigned>(month));
        Pair(day);
        Pair(hour);
        Pair(minute);
        Pair(second);
    }
    // A coordinate: 24-bit two's complement in units of 360 / 2^24 degree; the high byte as
    // three nibbles (a * 196 + b * 14 + c), then the low 16 bits as a field.
    void Coordinate(double degrees) {
        const long long units = std::llround(degrees * 16777216.0 / 360.0);
        const auto v = static_cast<std::uint32_t>(units) & 0xFFFFFFu;
        const std::uint32_t high = v >> 16;
        Put(high / 196);
        Put(high % 196 / 14);
        Put(high % 14);
        Field(v & 0xFFFFu);
    }
    std::size_t Size() const { return m_nibbles.size(); }
    // The record's bytes: its nibbles and the end nibble, padded with 15 to a whole byte.
    std::vector<std::uint8_t> EndRecord() const {
        std::vector<std::uint8_t> n = m_nibbles;
        n.push_back(15);
        if (n.size() % 2 != 0) {
            n.push_back(15);
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < n.size(); i += 2) {
            bytes.push_back(static_cast<std::uint8_t>(n[i] << 4 | n[i + 1]));
        }
        return bytes;
    }

private:
    void Pair(int value) {
        Put(static_cast<unsigned>(value / 14));
        Put(static_cast<unsigned>(value % 14));
    }
    std::vector<std::uint8_t> m_nibbles;
};

// One log record (one fix).
inline std::vector<std::uint8_t> CamLogRecord(const CamFix& f) {
    CamNibbles n;
    n.DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second);
    n.Separator();
    n.Coordinate(f.lat);
    n.Separator();
    n.Coordinate(f.lon);
    n.Separator();
    n.Field(static_cast<std::uint32_t>(std::max(f.gpsAltitude + 1000, 0)));
    n.Separator();
    n.Field(static_cast<std::uint32_t>(std::max(f.pressureAltitude + 1000, 0)));
    n.Separator();
    n.Field(static_cast<std::uint32_t>(f.accuracy));
    n.Separator();
    n.Field(static_cast<std::uint32_t>(f.value6));
    n.Separator();
    n.Field(static_cast<std::uint32_t>(f.flags));
    n.Separator();
    n.Field(static_cast<std::uint32_t>(f.noise));
    return n.EndRecord();
}

inline std::vector<std::uint8_t> CamLogData(const std::vector<CamFix>& fixes) {
    std::vector<std::uint8_t> data;
    for (const CamFix& f : fixes) {
        const auto record = CamLogRecord(f);
        data.insert(data.end(), record.begin(), record.end());
    }
    return data;
}

// A directory record: the start date and time, the end date and time after the 9th separator
// (odd layout) or the 10th (even layout), and the record count after the 18th (even layout) or
// the 19th (odd layout) separator; the other fields hold 0.
inline std::vector<std::uint8_t> CamDirectoryRecord(const CamFix& start, const CamFix& end,
                                                    std::uint32_t records, bool oddLayout = false) {
    CamNibbles n;
    n.DateTime(start.year, start.month, start.day, start.hour, start.minute, start.second);
    int separators = 0;
    const auto field = [&](std::uint32_t v) {
        n.Separator();
        ++separators;
        n.Field(v);
    };
    if (oddLayout) {
        n.Separator(); // 1st at 12, a two-digit field puts the 9th at an odd position
        ++separators;
        n.Put(0);
        n.Put(0);
    }
    while (separators < 8) {
        field(0);
    }
    n.Separator(); // the 9th
    ++separators;
    if ((n.Size() - 1) % 2 == 0) { // at an even position: the date follows the 10th
        n.Put(0);
        n.Separator();
        ++separators;
    }
    n.DateTime(end.year, end.month, end.day, end.hour, end.minute, end.second);
    while (separators < 17) {
        field(0);
    }
    n.Separator(); // the 18th
    ++separators;
    if ((n.Size() - 1) % 2 == 0) { // at an even position: the count follows the 19th
        n.Put(0);
        n.Separator();
    }
    n.Field(records);
    return n.EndRecord();
}

// The fixes of an IGC text's B records, dated by its HFDTE line (either form) and counted on a
// day when the time of day goes back.
inline std::vector<CamFix> CamFixesFromIgc(std::string_view igc) {
    std::vector<CamFix> fixes;
    std::istringstream lines{std::string(igc)};
    std::string line;
    int day = 1, month = 1, year = 0;
    int lastSeconds = -1;
    const auto num = [](const std::string& s, std::size_t at, std::size_t n) {
        return std::stoi(s.substr(at, n));
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.rfind("HFDTE", 0) == 0) {
            const std::size_t at = line.rfind("HFDTEDATE:", 0) == 0 ? 10 : 5;
            day = num(line, at, 2);
            month = num(line, at + 2, 2);
            year = num(line, at + 4, 2);
            continue;
        }
        if (line.size() < 35 || line[0] != 'B') {
            continue;
        }
        CamFix f;
        f.hour = num(line, 1, 2);
        f.minute = num(line, 3, 2);
        f.second = num(line, 5, 2);
        const int seconds = f.hour * 3600 + f.minute * 60 + f.second;
        if (lastSeconds >= 0 && seconds < lastSeconds) {
            using namespace std::chrono;
            const sys_days next = sys_days{std::chrono::year{2000 + year} / month / day} + days{1};
            const year_month_day ymd{next};
            day = static_cast<int>(static_cast<unsigned>(ymd.day()));
            month = static_cast<int>(static_cast<unsigned>(ymd.month()));
            year = static_cast<int>(ymd.year()) % 100;
        }
        lastSeconds = seconds;
        f.year = year;
        f.month = month;
        f.day = day;
        f.lat = num(line, 7, 2) + num(line, 9, 5) / 60000.0;
        if (line[14] == 'S') {
            f.lat = -f.lat;
        }
        f.lon = num(line, 15, 3) + num(line, 18, 5) / 60000.0;
        if (line[23] == 'W') {
            f.lon = -f.lon;
        }
        if (line[24] == 'V') {
            f.flags |= 0x80;
        }
        f.pressureAltitude = num(line, 25, 5);
        f.gpsAltitude = num(line, 30, 5);
        fixes.push_back(f);
    }
    return fixes;
}

struct CamLog {
    std::vector<CamFix> fixes;
    std::vector<std::uint8_t> data;      // the log's nibble-coded records
    std::vector<std::uint8_t> directory; // its directory record
};

inline CamLog CamLogFromFixes(std::vector<CamFix> fixes, bool oddLayout = false) {
    CamLog log;
    log.fixes = std::move(fixes);
    log.data = CamLogData(log.fixes);
    if (!log.fixes.empty()) {
        log.directory = CamDirectoryRecord(log.fixes.front(), log.fixes.back(),
                                           static_cast<std::uint32_t>(log.fixes.size()), oddLayout);
    }
    return log;
}

inline CamLog CamLogFromIgc(std::string_view igc, bool oddLayout = false) {
    return CamLogFromFixes(CamFixesFromIgc(igc), oddLayout);
}

} // namespace test
