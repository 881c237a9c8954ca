/*
 * Turns the recorder's directory block into flight entries, and those into the list text. Decoding
 * gathers tag values in one working entry until an end record completes it and a copy is stored;
 * the times come from that end record and the last date and time record read. File names follow in
 * a second loop, because a flight's number within its day depends on the entry before it. The list
 * text prints those names, so it needs entries that have been through the decoder.
 */
#include "drivers/volklink/format/VolkDirectory.h"

#include "drivers/volklink/format/VolkRecordReader.h"
#include "drivers/volklink/format/VolkText.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kPilotPartLength = 17;

// Big-endian, and the caller must pass at least three bytes: 0x00 0x0E 0x10 gives 3600.
unsigned Be24(std::span<const std::uint8_t> b) {
    return (unsigned{b[0]} << 16) | (unsigned{b[1]} << 8) | b[2];
}

std::string EntryLine(std::size_t index, const CVolkDirEntry& e) {
    char text[128];
    std::snprintf(text, sizeof text, "%zu,%s,%u.%u.%lld,%u:%02u:%02u,%u:%02u:%02u,", index,
                  e.fileName.c_str(), e.start.Day(), e.start.Month(),
                  static_cast<long long>(e.start.Year()), e.start.Hour(), e.start.Minute(),
                  e.start.Second(), e.end.Hour(), e.end.Minute(), e.end.Second());
    // The pilot is appended outside the fixed buffer, so a long name cannot cost the line its CR
    // LF.
    return text + CleanIgcText(e.pilot) + "\r\n";
}

} // namespace

bool DecodeVolkDirectory(std::span<const std::uint8_t> bytes, std::vector<CVolkDirEntry>& entries) {
    entries.clear();
    CVolkRecordReader reader(bytes, CVolkRecordReader::Stream::Directory);
    CVolkDirEntry entry;
    std::string pilotParts[4];
    CVolkTime instant; // of the last date and time record
    VolkRecord r;
    while (reader.Next(r)) {
        switch (r.kind) {
        case VolkRecordKind::TimedTag:
        case VolkRecordKind::Tag:
            if (r.tag >= 1 && r.tag <= 4) {
                pilotParts[r.tag - 1] = VolkFieldText(r.data, kPilotPartLength);
            } else if (r.tag == 6) {
                entry.gliderId = VolkFieldText(r.data, r.data.size());
            } else if (r.tag == 7) {
                entry.competitionId = VolkFieldText(r.data, r.data.size());
            } else if (r.tag == 80 && r.data.size() >= 2) {
                entry.serial = (unsigned{r.data[0]} << 8) | r.data[1];
            } else if (r.tag == 97) {
                entry.takeoff = true;
            }
            break;
        case VolkRecordKind::FlightStart:
            if (r.version > 1) {
                entries.clear();
                return false;
            }
            // Without this, a flight lacking one of these tags would show the values of the flight
            // before it. The serial is not cleared: an entry without tag 80 keeps the last one
            // read.
            for (std::string& part : pilotParts) {
                part.clear();
            }
            entry.gliderId.clear();
            entry.competitionId.clear();
            entry.takeoff = false;
            break;
        case VolkRecordKind::DateTime:
            instant = CVolkTime::FromDateTimeRecord(r.raw);
            break;
        case VolkRecordKind::End: {
            // The start is counted back from the last date and time, the end forward from the
            // start: with 12:00:00, 3600 in bytes 4 to 6 and 1800 in bytes 1 to 3, the flight runs
            // from 11:00:00 to 11:30:00.
            entry.start = instant.Plus(-static_cast<std::int64_t>(Be24(r.raw.subspan(4, 3))));
            entry.end = entry.start.Plus(Be24(r.raw.subspan(1, 3)));
            entry.pilot = pilotParts[0] + pilotParts[1] + pilotParts[2] + pilotParts[3];
            entries.push_back(entry);
            break;
        }
        default:
            break;
        }
    }
    // One bad record also drops the entries read before it, so the caller gets the whole directory
    // or nothing.
    if (reader.Malformed() || entries.empty()) {
        entries.clear();
        return false;
    }
    // File names: the flight of the day is 1 for the first flight of a date and counts up
    // while the following entries start on the same date.
    unsigned flightOfDay = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        CVolkDirEntry& e = entries[i];
        const bool sameDay = i > 0 && entries[i - 1].start.DateText() == e.start.DateText() &&
                             entries[i - 1].start.Year() == e.start.Year();
        flightOfDay = sameDay ? flightOfDay + 1 : 1;
        e.fileName = VolkIgcFileName(e.start, e.serial, flightOfDay);
    }
    return true;
}

std::string VolkFlightListText(const std::vector<CVolkDirEntry>& entries) {
    const bool anyTakeoff = std::any_of(entries.begin(), entries.end(),
                                        [](const CVolkDirEntry& e) { return e.takeoff; });
    std::string text = "flid,file,date,tkf,lnd,plt\r\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Skipping here rather than removing entries keeps i the download index: with takeoffs in
        // entries 0 and 2 only, the lines are numbered 0 and 2.
        if (anyTakeoff && !entries[i].takeoff) {
            continue;
        }
        text += EntryLine(i, entries[i]);
    }
    return text;
}
