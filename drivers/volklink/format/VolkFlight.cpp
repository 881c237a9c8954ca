/*
 * Converts a binary flight to IGC text in two passes over the same records. The first gathers the
 * header tags, the start time and the position of the end record, because the header and the
 * declaration must stand before the fixes whatever the order of the tags in the stream. The second
 * replays the time steps from that start time and writes fixes and events as it meets them. The
 * raw bytes then follow as G records. The writers dereference the start time and rely on the end
 * position, so they may run only after the first pass has succeeded.
 */
#include "drivers/volklink/format/VolkFlight.h"

#include "drivers/volklink/format/VolkPointRecord.h"
#include "drivers/volklink/format/VolkRecordReader.h"
#include "drivers/volklink/format/VolkText.h"
#include "drivers/volklink/format/VolkTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* kEol = "\r\n";
constexpr std::size_t kFlightTextLength = 40;  // pilot name parts in a flight
constexpr std::size_t kFlightFieldLength = 50; // glider and competition fields
constexpr unsigned kMaxTurnpoints = 12;
constexpr unsigned kMaxTaskNumber = 9999;
constexpr int kGroupsPerLine = 18;

// Declared points by their place: takeoff, start, finish, landing, turnpoints 1 to 12.
constexpr int kTakeoff = 0;
constexpr int kStart = 1;
constexpr int kFinish = 2;
constexpr int kLanding = 3;
constexpr int kFirstTurnpoint = 4;
constexpr int kPointSlots = kFirstTurnpoint + kMaxTurnpoints;

// Index into the points array, or -1 for a tag that is no declared point: tag 35 gives 3
// (landing), tag 49 gives 4 (turnpoint 1) and tag 60 gives 15, the last slot.
int PointSlot(std::uint8_t tag) {
    if (tag >= 32 && tag <= 35) {
        return tag - 32;
    }
    if (tag >= 49 && tag <= 60) {
        return kFirstTurnpoint + (tag - 49);
    }
    return -1;
}

// What the first pass collects from the header records.
struct FlightHeader {
    std::string pilotParts[4];
    std::string gliderType;
    std::string gliderId;
    std::string competitionId;
    std::string competitionClass;
    std::optional<int> timeZone; // quarters of an hour
    // The count as recorded, up to 255; it is limited only when the declaration is written.
    unsigned turnpoints = 0;
    unsigned taskNumber = 0;
    // Stays unset when neither tag 16 nor tag 18 occurs, and then no declaration is written.
    std::optional<std::int64_t> declarationOffset; // seconds from the flight's start
    std::optional<CVolkPointRecord> points[kPointSlots];
    unsigned serial = 0;
    unsigned datum = 0;
    std::uint8_t hardware = 0;
    std::uint8_t firmware = 0;
    unsigned accuracy = 0;
    std::optional<CVolkTime> start;
    // Counted from the flight's first byte; meaningful only once ReadHeader has returned true.
    std::size_t endOffset = 0;

    // Comparing text works because both halves are a single upper-case hex digit and ASCII sorts
    // "A" to "F" after "9": 0x32 gives "3.2" and false, 0x3A gives "3.A" and true.
    bool HasNoise() const { return VersionText(hardware) >= "3.3"; }

    static std::string VersionText(std::uint8_t v) {
        char text[8];
        std::snprintf(text, sizeof text, "%X.%X", v >> 4, v & 0x0F);
        return text;
    }
};

// Stores one tag's value; a tag that comes again replaces the earlier value. The sum is the time
// since the flight's start at this record, its own step included.
void CollectTag(const VolkRecord& r, std::int64_t sum, FlightHeader& h) {
    const auto& d = r.data;
    if (r.tag >= 1 && r.tag <= 4) {
        h.pilotParts[r.tag - 1] = VolkFieldText(d, kFlightTextLength);
    } else if (r.tag == 5) {
        h.gliderType = VolkFieldText(d, kFlightFieldLength);
    } else if (r.tag == 6) {
        h.gliderId = VolkFieldText(d, kFlightFieldLength);
    } else if (r.tag == 7) {
        h.competitionId = VolkFieldText(d, kFlightFieldLength);
    } else if (r.tag == 8) {
        h.competitionClass = VolkFieldText(d, kFlightFieldLength);
    } else if (r.tag == 9 && !d.empty()) {
        // The byte is signed: 0xFC is -4 quarters, one hour west of UTC.
        h.timeZone = static_cast<std::int8_t>(d[0]);
    } else if (r.tag == 16 && !d.empty()) {
        h.turnpoints = d[0];
        h.declarationOffset = sum;
    } else if (r.tag == 18 && d.size() >= 2) {
        h.taskNumber = (unsigned{d[0]} << 8) | d[1];
        h.declarationOffset = sum;
    } else if (PointSlot(r.tag) >= 0 && d.size() >= CVolkPointRecord::kSize) {
        h.points[PointSlot(r.tag)] = CVolkPointRecord::Decode(d);
    } else if (r.tag == 80) {
        // Serial number (2 bytes), datum, hardware and firmware version, one unused byte and
        // the fix accuracy: each taken when the record holds it.
        if (d.size() >= 2) {
            h.serial = (unsigned{d[0]} << 8) | d[1];
        }
        if (d.size() >= 3) {
            h.datum = d[2];
        }
        if (d.size() >= 4) {
            h.hardware = d[3];
        }
        if (d.size() >= 5) {
            h.firmware = d[4];
        }
        if (d.size() >= 7) {
            h.accuracy = d[6];
        }
    }
}

// First pass: the header records, the start time and where the end record lies.
bool ReadHeader(std::span<const std::uint8_t> flight, FlightHeader& h) {
    CVolkRecordReader reader(flight, CVolkRecordReader::Stream::Flight);
    std::int64_t sum = 0;
    VolkRecord r;
    while (reader.Next(r)) {
        // Added before the record is handled, so that a date and time record's own step is part of
        // what is subtracted from it below.
        sum += r.timeStep;
        switch (r.kind) {
        case VolkRecordKind::TimedTag:
        case VolkRecordKind::Tag:
            CollectTag(r, sum, h);
            break;
        case VolkRecordKind::FlightStart:
            if (r.version > 1) {
                return false;
            }
            break;
        case VolkRecordKind::DateTime:
            // Only the first date and time record counts. If it says 10:00:20 and the steps so far
            // add up to 20 seconds, the flight started at 10:00:00.
            if (!h.start) {
                h.start = CVolkTime::FromDateTimeRecord(r.raw).Plus(-sum);
            }
            break;
        case VolkRecordKind::End:
            h.endOffset = r.offset;
            // The length check is what allows ConvertVolkFlight to take the signature bytes
            // without running past the flight; exactly 41 bytes from the end record on are enough.
            return h.start.has_value() && flight.size() - r.offset >= kVolkSignatureSpan;
        default:
            break;
        }
    }
    return false; // cut off, malformed, or the stream ended without an end record
}

void AddLine(std::string& igc, const char* text) {
    igc += text;
    igc += kEol;
}

// An empty value still gets its line, under the second prefix and with nothing after the colon.
void AddField(std::string& igc, const char* present, const char* empty, const std::string& value) {
    igc += value.empty() ? empty : present;
    igc += value;
    igc += kEol;
}

void WriteHeader(const FlightHeader& h, std::string& igc) {
    char line[160];
    igc += "AGCS" + VolkSerialDigits(h.serial) + kEol;
    igc += "HFDTE" + h.start->DateText() + kEol;
    std::snprintf(line, sizeof line, "HFFXA%03u", h.accuracy);
    AddLine(igc, line);
    const std::string pilot =
        CleanIgcText(h.pilotParts[0] + h.pilotParts[1] + h.pilotParts[2] + h.pilotParts[3]);
    AddField(igc, "HFPLTPILOT:", "HOPLTPILOT:", pilot);
    AddField(igc, "HFGTYGLIDERTYPE:", "HOGTYGLIDERTYPE:", CleanIgcText(h.gliderType));
    AddField(igc, "HFGIDGLIDERID:", "HOGIDGLIDERID:", CleanIgcText(h.gliderId));
    std::snprintf(line, sizeof line, "HFDTM%03uGPSDATUM:WGS84", h.datum);
    AddLine(igc, line);
    igc += "HFRFWFIRMWAREVERSION:" + FlightHeader::VersionText(h.firmware) + kEol;
    igc += "HFRHWHARDWAREVERSION:" + FlightHeader::VersionText(h.hardware) + kEol;
    AddLine(igc, "HFFTYFR TYPE:GARRECHT INGENIEURGESELLSCHAFT,VOLKSLOGGER 1.0");
    const std::string cid = CleanIgcText(h.competitionId);
    if (!cid.empty()) {
        igc += "HFCIDCOMPETITIONID:" + cid + kEol;
    }
    const std::string ccl = CleanIgcText(h.competitionClass);
    if (!ccl.empty()) {
        igc += "HFCCLCOMPETITIONCLASS:" + ccl + kEol;
    }
    if (h.timeZone) {
        const int minutes = *h.timeZone * 15;
        // The sign is printed apart from the digits, since -30 minutes divided by 60 is 0 and
        // would lose it. A value of -14 quarters is -210 minutes and prints as UTC-03:30.
        const int magnitude = std::abs(minutes);
        std::snprintf(line, sizeof line, "HFTZNTIMEZONE:UTC%c%02d:%02d", minutes < 0 ? '-' : '+',
                      magnitude / 60, magnitude % 60);
        AddLine(igc, line);
    }
    // Must agree with the B lines of WriteFixes: their fixed part is 35 characters, the accuracy
    // takes columns 36 to 38 and the noise, when written, 39 to 41.
    AddLine(igc, h.HasNoise() ? "I023638FXA3941ENL" : "I013638FXA");
    std::snprintf(line, sizeof line, "LCONV-VER:%01d.%02d", 4, 24);
    AddLine(igc, line);
}

// A point that was not recorded still gets its line, from a default record and without a name, so
// the points after it keep their places.
void WritePoint(const std::optional<CVolkPointRecord>& point, std::string& igc) {
    const CVolkPointRecord p = point.value_or(CVolkPointRecord{});
    igc +=
        "C" + p.IgcLatitude() + p.IgcLongitude() + (point ? CleanIgcText(p.NameText()) : "") + kEol;
}

void WriteDeclaration(const FlightHeader& h, std::string& igc) {
    if (!h.declarationOffset) {
        return;
    }
    const CVolkTime declared = h.start->Plus(*h.declarationOffset);
    // Limits both the printed count and the loop below, which would otherwise read past the point
    // slots: a recorded 200 becomes 12.
    const unsigned count = std::min(h.turnpoints, kMaxTurnpoints);
    char line[64];
    // The three zero fields print as 000000 in the place of the flight date, and the task number
    // is capped to stay within four digits.
    std::snprintf(line, sizeof line, "C%s%s%02u%02u%02u%04u%02u", declared.DateText().c_str(),
                  declared.TimeText().c_str(), 0u, 0u, 0u, std::min(h.taskNumber, kMaxTaskNumber),
                  count);
    AddLine(igc, line);
    WritePoint(h.points[kTakeoff], igc);
    WritePoint(h.points[kStart], igc);
    for (unsigned i = 0; i < count; ++i) {
        WritePoint(h.points[kFirstTurnpoint + i], igc);
    }
    // The finish has a lower slot than the turnpoints but belongs after them in the text.
    WritePoint(h.points[kFinish], igc);
    WritePoint(h.points[kLanding], igc);
}

// Pressure altitude in metres from the 12-bit sensor value, truncated; limited to what the
// five columns of a B record hold (a value of 0 would otherwise be infinitely high).
long PressureAltitude(unsigned raw) {
    const double p = raw * 0.2685546875;
    double alt = 0;
    // The two formulas meet at about 11000 m, so the altitude does not jump at the switch. A raw
    // value of 3773 gives p = 1013.257 and an altitude that truncates to 0.
    if (p >= 226.32063973467166) {
        alt = 44330.76923076923 * (1.0 - std::pow(p / 1013.25, 0.19026323650848356));
    } else {
        alt = 11000.0 + 6341.620029163533 * std::log(226.32063973467166 / p);
    }
    return static_cast<long>(std::clamp(alt, -9999.0, 99999.0));
}

// Three straight pieces that join at 500 (250) and 750 (750). Raw 100 becomes 400 and gives 200,
// raw 150 becomes 600 and gives 450, and from raw 230 on the cap of 999 keeps the field at three
// digits.
unsigned Noise(unsigned raw) {
    const double v = raw * 4.0;
    double enl = 0;
    if (v < 500) {
        enl = v / 2;
    } else if (v < 750) {
        enl = (v - 375) * 2;
    } else {
        enl = 750 + (v - 750) * 1.5;
    }
    return std::min(static_cast<unsigned>(enl), 999u);
}

// Second pass: fixes and events from the start time on.
void WriteFixes(std::span<const std::uint8_t> flight, const FlightHeader& h, std::string& igc) {
    CVolkRecordReader reader(flight, CVolkRecordReader::Stream::Flight);
    CVolkTime time = *h.start;
    // The position lives across records because a differential fix holds only the change from the
    // fix before it.
    std::int64_t lat = 0;
    std::int64_t lon = 0;
    const bool noise = h.HasNoise();
    VolkRecord r;
    while (reader.Next(r)) {
        if (r.endOfData || r.kind == VolkRecordKind::End || r.kind == VolkRecordKind::StreamEnd) {
            return;
        }
        // Every record's step counts, also for records that write no line; leaving one out would
        // make all later times too early.
        time = time.Plus(r.timeStep);
        const auto& b = r.raw;
        if ((r.kind == VolkRecordKind::TimedTag || r.kind == VolkRecordKind::Tag) && r.tag == 96) {
            igc += "E" + time.TimeText() + "PEVEVENTBUTTON PRESSED" + kEol;
        } else if ((r.kind == VolkRecordKind::TimedTag || r.kind == VolkRecordKind::Tag) &&
                   r.tag == 97) {
            igc += "LGCSTKF" + time.TimeText() + "TAKEOFF DETECTED" + kEol;
        }
        if (r.kind != VolkRecordKind::FullFix && r.kind != VolkRecordKind::DiffFix) {
            continue;
        }
        unsigned gps = 0;
        unsigned accuracy = 0;
        unsigned noiseRaw = 0;
        if (r.kind == VolkRecordKind::FullFix) {
            // A 23-bit magnitude in 1/60000 degree with the sign in the top bit, not two's
            // complement: 0x2C 0x67 0x30 is 2910000, or 48 degrees 30 minutes north, and 0xAC as
            // first byte makes it south.
            lat = (std::int64_t{b[3] & 0x7F} << 16) | (b[4] << 8) | b[5];
            lat = (b[3] & 0x80) ? -lat : lat;
            // 180 degrees is 10800000 units and needs all 24 bits, so the sign sits in byte 9,
            // beside the upper three bits of the GPS altitude and the accuracy.
            lon = (std::int64_t{b[6]} << 16) | (b[7] << 8) | b[8];
            lon = (b[9] & 0x80) ? -lon : lon;
            gps = ((b[9] >> 4 & 7u) << 8) | b[10];
            accuracy = b[9] & 0x0F;
            noiseRaw = b.size() > 11 ? b[11] : 0;
        } else {
            // Byte 3 holds the latitude's sign, four upper bits of the longitude step and three of
            // the latitude step; the longitude's sign is in byte 6. One step can thus change the
            // latitude by at most 2047 units and the longitude by 4095.
            const std::int64_t latStep = ((b[3] & 7) << 8) | b[4];
            const std::int64_t lonStep = ((b[3] >> 3 & 0x0F) << 8) | b[5];
            lat += (b[3] & 0x80) ? -latStep : latStep;
            lon += (b[6] & 0x80) ? -lonStep : lonStep;
            gps = ((b[6] >> 4 & 7u) << 8) | b[7];
            accuracy = b[6] & 0x0F;
            noiseRaw = b[8];
        }
        const unsigned pressure = ((b[0] & 0x0Fu) << 8) | b[1];
        char line[96];
        // GPS altitude counts in tens of metres from -1000, so 0 prints as -1000 and 2047 as
        // 19470. The accuracy factor lies just above a third of 100, so truncation still gives
        // round values: 3 prints as 100 and 15 as 500.
        std::snprintf(line, sizeof line, "B%s%s%s%c%05ld%05ld%03u", time.TimeText().c_str(),
                      CVolkPointRecord::IgcLatitude(lat).c_str(),
                      CVolkPointRecord::IgcLongitude(lon).c_str(), (b[0] & 0x10) ? 'A' : 'V',
                      PressureAltitude(pressure), static_cast<long>(gps) * 10 - 1000,
                      static_cast<unsigned>(accuracy * 33.336666666666666));
        igc += line;
        if (noise) {
            std::snprintf(line, sizeof line, "%03u", Noise(noiseRaw));
            igc += line;
        }
        igc += kEol;
    }
}

// The index must be below 64. The alphabet has gaps: 9 gives "9", 10 gives "@", 36 gives "Z", 37
// jumps to 0x60 and 63 gives "z".
char GChar(unsigned index) {
    if (index < 10) {
        return static_cast<char>('0' + index);
    }
    if (index < 37) {
        return static_cast<char>(0x40 + (index - 10));
    }
    return static_cast<char>(0x60 + (index - 37));
}

} // namespace

// Splits 24 bits into four groups of six, highest first: 0x00 0x10 0x83 gives the indices 0, 1, 2,
// 3 and so "0123".
void EncodeGRecordTriplet(const std::uint8_t t[3], char out[4]) {
    out[0] = GChar(t[0] >> 2);
    out[1] = GChar(((t[0] & 3u) << 4) | (t[1] >> 4));
    out[2] = GChar(((t[1] & 15u) << 2) | (t[2] >> 6));
    out[3] = GChar(t[2] & 63u);
}

std::string WriteGRecords(std::span<const std::uint8_t> bytes) {
    std::string text;
    std::string line;
    std::uint8_t triplet[3] = {0xFF, 0xFF, 0xFF};
    std::size_t pending = 0;
    int groups = 0;
    char group[4];
    const auto flushLine = [&] {
        text += 'G' + line + kEol;
        line.clear();
        groups = 0;
    };
    for (const std::uint8_t b : bytes) {
        triplet[pending++] = b;
        if (pending < 3) {
            continue;
        }
        EncodeGRecordTriplet(triplet, group);
        line.append(group, 4);
        pending = 0;
        // A full line holds 54 bytes and is written at once, so fewer than 18 groups are open
        // after the loop and the closing group always fits.
        if (++groups == kGroupsPerLine) {
            flushLine();
        }
    }
    if (pending > 0 || groups > 0) {
        // With nothing pending this overwrites all three bytes left from the last group. 54 bytes
        // end with the full line and get no closing group, 55 give a second line of one padded
        // group, and 57 give a second line of one data group and "zzzz". Empty input gives no
        // text.
        std::fill(triplet + pending, triplet + 3, std::uint8_t{0xFF});
        EncodeGRecordTriplet(triplet, group);
        line.append(group, 4);
        flushLine();
    }
    return text;
}

bool ConvertVolkFlight(std::span<const std::uint8_t> flight, std::string& igc) {
    igc.clear();
    FlightHeader header;
    if (!ReadHeader(flight, header)) {
        return false;
    }
    WriteHeader(header, igc);
    WriteDeclaration(header, igc);
    WriteFixes(flight, header, igc);
    // Covers the flight from its first byte through the signature span; bytes behind that are not
    // encoded.
    igc += WriteGRecords(flight.first(header.endOffset + kVolkSignatureSpan));
    return true;
}
