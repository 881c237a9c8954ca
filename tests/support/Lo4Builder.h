#pragma once

#include "support/IgcLines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An LO4 recorder's flight memory (three banks of 0x8000 bytes, a ring of 6144 records of 16
// bytes) written record by record, or from the fixes of an IGC flight. The record bytes are
// put together here on their own (not with the driver's readers), so a fault in one side is
// not hidden by the other.
//
// Record: byte 0 kind (bit 7: position valid); position kinds: longitude and latitude as
// little-endian IEEE floats in degrees at 1 and 5, altitude in feet big-endian at 9, seconds
// since midnight big-endian at 11. Task point k: kind 16 + 3k with the name's first character
// at byte 15, then kind 17 + 3k with the other seven characters at 1-7, latitude at 8 and
// longitude at 12. Date: kind 50 with "DD.MM.YY" at 1-8. Turn point n reached: kind 4 + n.

namespace test {

class Lo4Builder {
public:
    static constexpr int kRecords = 6144;
    static constexpr std::size_t kRecordSize = 16;
    static constexpr std::size_t kMemorySize = kRecords * kRecordSize;
    using Record = std::array<std::uint8_t, kRecordSize>;

    // Records go to the ring from startRecord on, wrapping after the last record.
    explicit Lo4Builder(int startRecord = 0) : m_memory(kMemorySize, 0) {
        if (startRecord < 0 || startRecord >= kRecords) {
            throw std::out_of_range("start record outside the ring");
        }
        m_cursor = startRecord;
    }

    // --- single records -------------------------------------------------------------------

    static Record PositionRecord(int kind, bool valid, double latitude, double longitude,
                                 unsigned feet, std::uint32_t seconds) {
        Record r{};
        r[0] = static_cast<std::uint8_t>((kind & 0x7F) | (valid ? 0x80 : 0));
        PutFloat(&r[1], static_cast<float>(longitude));
        PutFloat(&r[5], static_cast<float>(latitude));
        r[9] = static_cast<std::uint8_t>(feet >> 8);
        r[10] = static_cast<std::uint8_t>(feet);
        r[11] = static_cast<std::uint8_t>(seconds >> 24);
        r[12] = static_cast<std::uint8_t>(seconds >> 16);
        r[13] = static_cast<std::uint8_t>(seconds >> 8);
        r[14] = static_cast<std::uint8_t>(seconds);
        return r;
    }

    // Raw floats (NaN, infinities, values off the globe) for the checks of bad memory.
    static Record RawPositionRecord(int kind, bool valid, float latitude, float longitude,
                                    unsigned feet, std::uint32_t seconds) {
        Record r = PositionRecord(kind, valid, 0.0, 0.0, feet, seconds);
        PutFloat(&r[1], longitude);
        PutFloat(&r[5], latitude);
        return r;
    }

    static Record EventRecord(int turnPoint, std::uint32_t seconds) {
        Record r = PositionRecord(4 + turnPoint, false, 0.0, 0.0, 0, seconds);
        return r;
    }

    static Record DateRecord(std::string_view text) {
        Record r{};
        r[0] = 50;
        for (std::size_t i = 0; i < 8 && i < text.size(); ++i) {
            r[1 + i] = static_cast<std::uint8_t>(text[i]);
        }
        return r;
    }

    // The two records of task point k; the name is padded with blanks to eight characters.
    static std::array<Record, 2> TaskPointRecords(int k, std::string_view name, double latitude,
                                                  double longitude) {
        std::string padded(name.substr(0, 8));
        padded.resize(8, ' ');
        Record first{};
        first[0] = static_cast<std::uint8_t>(16 + 3 * k);
        first[15] = static_cast<std::uint8_t>(padded[0]);
        Record second{};
        second[0] = static_cast<std::uint8_t>(17 + 3 * k);
        for (std::size_t i = 0; i < 7; ++i) {
            second[1 + i] = static_cast<std::uint8_t>(padded[1 + i]);
        }
        PutFloat(&second[8], static_cast<float>(latitude));
        PutFloat(&second[12], static_cast<float>(longitude));
        return {first, second};
    }

    // --- writing --------------------------------------------------------------------------

    Lo4Builder& Raw(const Record& record) {
        std::copy(record.begin(), record.end(),
                  m_memory.begin() + static_cast<std::ptrdiff_t>(
                                         static_cast<std::size_t>(m_cursor) * kRecordSize));
        m_cursor = (m_cursor + 1) % kRecords;
        ++m_written;
        return *this;
    }
    Lo4Builder& Position(int kind, bool valid, double latitude, double longitude, unsigned feet,
                         std::uint32_t seconds) {
        return Raw(PositionRecord(kind, valid, latitude, longitude, feet, seconds));
    }
    Lo4Builder& Takeoff(double latitude, double longitude, unsigned feet, std::uint32_t seconds) {
        return Position(1, true, latitude, longitude, feet, seconds);
    }
    Lo4Builder& Landing(double latitude, double longitude, unsigned feet, std::uint32_t seconds) {
        return Position(2, true, latitude, longitude, feet, seconds);
    }
    Lo4Builder& Fix(double latitude, double longitude, unsigned feet, std::uint32_t seconds,
                    bool valid = true) {
        return Position(3, valid, latitude, longitude, feet, seconds);
    }
    Lo4Builder& Event(int turnPoint, std::uint32_t seconds) {
        return Raw(EventRecord(turnPoint, seconds));
    }
    Lo4Builder& Date(std::string_view text) { return Raw(DateRecord(text)); }
    Lo4Builder& TaskPoint(int k, std::string_view name, double latitude, double longitude) {
        for (const Record& r : TaskPointRecords(k, name, latitude, longitude)) {
            Raw(r);
        }
        return *this;
    }

    // Options of an IGC flight turned into records.
    struct FlightOptions {
        int enlThreshold = 500; // a fix whose ENL reaches this becomes kind 48
    };

    // An IGC flight: its first B record as the takeoff record, its date, the points of its C
    // declaration between the declared takeoff and landing as task points (at most ten), every
    // further B record as a fix (kind 48 when the I record's ENL reaches the threshold, else
    // kind 3), and a landing record at the last fix. The first fix is taken by the takeoff
    // record and the landing record repeats the last fix, so the fixes come back once each.
    // Positions are stored at the middle of the IGC's thousandth of a minute, so a conversion
    // that truncates gives the IGC digits back; altitudes (IgcAltitude) in whole feet.
    Lo4Builder& Flight(std::string_view igc, const FlightOptions& options) {
        std::vector<std::string> lines = Lines(igc);
        int enlStart = -1;
        int enlEnd = -1;
        std::string date;
        std::vector<std::string> cPoints;
        bool cHeaderSeen = false;
        std::vector<IgcFix> fixes;
        for (const std::string& l : lines) {
            if (l.rfind("HFDTE", 0) == 0) {
                for (char c : l.substr(5)) {
                    if (c >= '0' && c <= '9' && date.size() < 6) {
                        date.push_back(c);
                    }
                }
            } else if (l.size() >= 3 && l[0] == 'I') {
                const int n = std::stoi(l.substr(1, 2));
                for (int i = 0; i < n && 3 + 7 * i + 7 <= static_cast<int>(l.size()); ++i) {
                    const std::string ext = l.substr(static_cast<std::size_t>(3 + 7 * i), 7);
                    if (ext.substr(4) == "ENL") {
                        enlStart = std::stoi(ext.substr(0, 2));
                        enlEnd = std::stoi(ext.substr(2, 2));
                    }
                }
            } else if (l.size() >= 18 && l[0] == 'C') {
                if (!cHeaderSeen) {
                    cHeaderSeen = true;
                } else {
                    cPoints.push_back(l);
                }
            } else if (l.size() >= 35 && l[0] == 'B') {
                IgcFix f;
                f.seconds = static_cast<std::uint32_t>(std::stoi(l.substr(1, 2)) * 3600 +
                                                       std::stoi(l.substr(3, 2)) * 60 +
                                                       std::stoi(l.substr(5, 2)));
                f.latitude = CoordinateDegrees(l.substr(7, 8), 2);
                f.longitude = CoordinateDegrees(l.substr(15, 9), 3);
                f.valid = l[24] == 'A';
                f.feet = Feet(IgcAltitude(l));
                if (enlStart > 0 && enlEnd <= static_cast<int>(l.size())) {
                    const int enl =
                        std::stoi(l.substr(static_cast<std::size_t>(enlStart - 1),
                                           static_cast<std::size_t>(enlEnd - enlStart + 1)));
                    f.engine = enl >= options.enlThreshold;
                }
                fixes.push_back(f);
            }
        }
        if (fixes.empty()) {
            throw std::invalid_argument("an IGC flight without B records");
        }
        const IgcFix& first = fixes.front();
        Position(1, first.valid, first.latitude, first.longitude, first.feet, first.seconds);
        if (date.size() == 6) {
            Date(date.substr(0, 2) + "." + date.substr(2, 2) + "." + date.substr(4, 2));
        }
        if (cPoints.size() > 2) {
            for (std::size_t k = 1; k + 1 < cPoints.size() && k <= 10; ++k) {
                const std::string& c = cPoints[k];
                TaskPoint(static_cast<int>(k - 1), c.substr(18),
                          CoordinateDegrees(c.substr(1, 8), 2),
                          CoordinateDegrees(c.substr(9, 9), 3));
            }
        }
        for (std::size_t i = 1; i < fixes.size(); ++i) {
            const IgcFix& f = fixes[i];
            Position(f.engine ? 48 : 3, f.valid, f.latitude, f.longitude, f.feet, f.seconds);
        }
        const IgcFix& last = fixes.back();
        Position(2, last.valid, last.latitude, last.longitude, last.feet, last.seconds);
        return *this;
    }
    Lo4Builder& Flight(std::string_view igc) { return Flight(igc, FlightOptions{}); }

    // --- results --------------------------------------------------------------------------

    int Cursor() const { return m_cursor; }
    int Written() const { return m_written; }
    const std::vector<std::uint8_t>& Memory() const { return m_memory; }

    // The altitude of a B record the recorder holds: the GNSS altitude, the pressure altitude
    // when the GNSS one is 0.
    static int IgcAltitude(const std::string& b) {
        const int pressure = std::stoi(b.substr(25, 5));
        const int gnss = std::stoi(b.substr(30, 5));
        return gnss != 0 ? gnss : pressure;
    }

    // Whole feet of an altitude in metres (0 below sea level), as the recorder holds it.
    static unsigned Feet(int metres) {
        if (metres <= 0) {
            return 0;
        }
        return static_cast<unsigned>(std::min(65535L, std::lround(metres / 0.3048)));
    }

    // Degrees at the middle of an IGC coordinate's thousandth of a minute ("4730000N",
    // "01130000E").
    static double CoordinateDegrees(const std::string& text, int degreeDigits) {
        const auto d = static_cast<std::size_t>(degreeDigits);
        const double degrees = std::stoi(text.substr(0, d));
        const double thousandths = std::stoi(text.substr(d, 5)) + 0.5;
        const double value = degrees + thousandths / 60000.0;
        const char hemisphere = text[d + 5];
        return hemisphere == 'S' || hemisphere == 'W' ? -value : value;
    }

    static std::vector<std::string> Lines(std::string_view text) { return TextLines(text); }

private:
    struct IgcFix {
        std::uint32_t seconds = 0;
        double latitude = 0.0, longitude = 0.0;
        unsigned feet = 0;
        bool valid = true;
        bool engine = false;
    };

    static void PutFloat(std::uint8_t* out, float value) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
        }
    }

    std::vector<std::uint8_t> m_memory;
    int m_cursor = 0;
    int m_written = 0;
};

// The 98304-byte memory holding one IGC flight from startRecord on (the ring wraps when the
// flight runs past the last record).
inline std::vector<std::uint8_t> Lo4FromIgc(std::string_view igc, int startRecord = 0) {
    Lo4Builder b(startRecord);
    b.Flight(igc);
    return b.Memory();
}

} // namespace test
