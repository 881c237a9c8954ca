// Any bytes as what a CAI302 answers: the first byte picks the answer (directory blocks, flight
// header, data and security blocks, pilot and glider records, the declaration block, waypoint
// answers, the identity, raw coordinates), the next ones give the numbers the session would
// bring along (block sizes, record lengths). Readers never read past the answer, refuse lengths
// that do not fit, and what they hand on makes well-formed list lines, file names and commands.
#include "core/codec/BigEndian.h"
#include "drivers/camloglink/format/Cai302Directory.h"
#include "drivers/camloglink/format/Cai302Protocol.h"
#include "drivers/camloglink/format/Cai302Records.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using namespace cai;

bool Alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool NoControl(std::string_view text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A command: one CR, at its end, and `commas` commas.
void CheckCommand(const std::string& command, long commas) {
    FUZZ_CHECK(!command.empty() && command.back() == '\r');
    FUZZ_CHECK(command.find('\r') == command.size() - 1);
    FUZZ_CHECK(command.find('\n') == std::string::npos);
    FUZZ_CHECK(std::count(command.begin(), command.end(), ',') == commas);
}

// A list line: one CR LF, at its end, and `commas` commas.
void CheckLine(const std::string& line, long commas) {
    FUZZ_CHECK(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n");
    FUZZ_CHECK(NoControl(std::string_view(line).substr(0, line.size() - 2)));
    FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == commas);
}

void CheckCoordinates(const std::string& latitude, const std::string& longitude) {
    FUZZ_CHECK(latitude.size() == 10 && (latitude[9] == 'N' || latitude[9] == 'S'));
    FUZZ_CHECK(longitude.size() == 11 && (longitude[10] == 'E' || longitude[10] == 'W'));
    FUZZ_CHECK(latitude[4] == '.' && longitude[5] == '.');
}

void Directory(std::span<const std::uint8_t> bytes) {
    const std::string serial(reinterpret_cast<const char*>(bytes.data()),
                             std::min<std::size_t>(bytes.size(), 5));
    CaiFlightDirectory directory;
    for (int block = 0; block < kDirectoryBlocks && !bytes.empty(); ++block) {
        const std::size_t take = std::min(bytes.size(), kDirectoryAnswerLength);
        const std::size_t before = directory.entries.size();
        if (ParseDirectoryBlock(bytes.first(take), block, directory)) {
            FUZZ_CHECK(directory.entries.size() <=
                       static_cast<std::size_t>((block + 1) * kEntriesPerBlock));
        } else {
            FUZZ_CHECK(directory.entries.size() == before);
        }
        FUZZ_CHECK(directory.entries.size() <= static_cast<std::size_t>(kMaxFlights));
        bytes = bytes.subspan(take);
        if (DirectoryComplete(directory)) {
            break;
        }
    }
    NameFlights(directory, serial);
    int index = 0;
    for (const CaiDirectoryEntry& entry : directory.entries) {
        const std::string& name = entry.fileName;
        FUZZ_CHECK(name.size() >= 9 && name.substr(name.size() - 4) == ".igc");
        FUZZ_CHECK(name[3] == 'C');
        FUZZ_CHECK(std::all_of(name.begin(), name.end() - 4, Alnum));
        FUZZ_CHECK(entry.pilot.size() <= 24 && NoControl(entry.pilot));
        CheckLine(CaiFlightListLine(index++, entry), 5);
    }
}

void Flight(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) {
        return;
    }
    const std::uint16_t size = codec::GetBe<std::uint16_t>(bytes.data());
    bytes = bytes.subspan(2);
    CaiFlightHeader header;
    if (ParseFlightHeader(bytes, header)) {
        FUZZ_CHECK(!header.present || header.blockSize > 0);
        FUZZ_CHECK(FlightProgressStep(header.blockCount) >= 0 &&
                   FlightProgressStep(header.blockCount) <= 100);
    }
    if (const auto data = FlightBlockData(bytes, size)) {
        FUZZ_CHECK(data->size() <= size && data->data() == bytes.data() + kFlightDataOffset);
        FUZZ_CHECK(kFlightDataOffset + data->size() <= bytes.size());
    }
    if (const auto security = SecurityBlockData(bytes)) {
        FUZZ_CHECK(security->size() == kSecurityLength && bytes.size() >= 208);
    }
    FUZZ_CHECK(FlightBlockAnswerLength(size) == size + 13u);
}

void Pilot(std::span<const std::uint8_t> bytes, int r) {
    if (const auto length = ParsePilotRecordLength(bytes)) {
        FUZZ_CHECK(*length >= 42 && *length <= 246);
        r = *length;
    }
    CaiPilotRecord pilot;
    if (!ParsePilotRecord(bytes, r, pilot)) {
        FUZZ_CHECK(pilot.name.empty() && pilot.recordLength == 0);
        return;
    }
    FUZZ_CHECK(bytes.size() >= PilotRecordAnswerLength(r));
    FUZZ_CHECK(pilot.name.size() <= 24 && NoControl(pilot.name));
    const std::string command = CaiPilotCommand(pilot);
    CheckCommand(command, 18);
    FUZZ_CHECK(command.find(',', 2) == 26);
}

void Glider(std::span<const std::uint8_t> bytes, int r) {
    if (const auto length = ParseGliderRecordLength(bytes)) {
        r = *length;
    }
    CaiGliderRecord glider;
    if (!ParseGliderRecord(bytes, r, glider)) {
        return;
    }
    FUZZ_CHECK(bytes.size() >= GliderRecordAnswerLength(r));
    const std::string command = CaiGliderCommand(glider);
    CheckCommand(command, 9);
    FUZZ_CHECK(command.find(',', 2) == 14 && command.find(',', 15) == 27);
}

void Declaration(std::span<const std::uint8_t> bytes) {
    const auto points = ParseDeclarationBlock(bytes);
    if (!points) {
        FUZZ_CHECK(bytes.size() < 13);
        return;
    }
    FUZZ_CHECK(points->size() <= static_cast<std::size_t>(kMaxDeclaredPoints));
    FUZZ_CHECK(13 + points->size() * 20 <= bytes.size());
    int index = 0;
    for (const CaiDeclaredPoint& point : *points) {
        FUZZ_CHECK(point.name.size() <= 12 && NoControl(point.name));
        FUZZ_CHECK(point.name.empty() || (point.name.front() != ' ' && point.name.back() != ' '));
        const std::string command =
            CaiDeclarationPointCommand(index++, point.latitude, point.longitude, point.name);
        CheckCommand(command, 4);
        CheckCoordinates(command.substr(6, 10), command.substr(17, 11));
    }
}

void Waypoints(std::span<const std::uint8_t> bytes, int r) {
    if (const auto count = ParseWaypointCount(bytes)) {
        FUZZ_CHECK(count->recordLength >= 32 && count->recordLength <= 246);
        FUZZ_CHECK(count->count >= 0 && count->count <= 0xFFFF);
        r = count->recordLength;
        for (int i : {0, count->count / 2, count->count - 1, count->count}) {
            const int progress = CaiTransferProgress(i, count->count);
            FUZZ_CHECK(progress >= 0 && progress <= 100);
        }
    }
    CaiWaypoint waypoint;
    if (!ParseWaypointRecord(bytes, r, waypoint)) {
        return;
    }
    FUZZ_CHECK(bytes.size() >= WaypointRecordAnswerLength(r));
    FUZZ_CHECK(waypoint.name.size() <= 12 && waypoint.description.size() <= 12);
    CheckLine(CaiWaypointListLine(waypoint), 5);
    const std::string line =
        CaiWaypointLine(r, waypoint.latitude, waypoint.longitude, waypoint.elevation, waypoint.name,
                        waypoint.description);
    CheckCommand(line, 9);
    const std::size_t mark = line.rfind(",~");
    FUZZ_CHECK(mark != std::string::npos);
    long sum = 0;
    for (std::size_t i = 0; i < mark; ++i) {
        sum += static_cast<unsigned char>(line[i]);
    }
    FUZZ_CHECK(line.substr(mark + 2) == std::to_string(sum) + "\r");
}

void Answers(std::span<const std::uint8_t> bytes) {
    const std::string command(reinterpret_cast<const char*>(bytes.data()),
                              std::min<std::size_t>(bytes.size(), 3));
    CheckShortAnswer(command, bytes);
    CheckBlockAnswer(command, bytes);
    CaiIdentity identity;
    if (ParseIdentity(bytes, identity)) {
        FUZZ_CHECK(identity.serial.size() <= 3 && identity.version.size() <= 6);
        FUZZ_CHECK(NoControl(identity.serial) && NoControl(identity.version));
        const std::string kept = CaiSerialForFileName(identity.serial);
        FUZZ_CHECK(std::all_of(kept.begin(), kept.end(), Alnum));
    }
    if (bytes.size() >= 16) {
        CheckCoordinates(
            CaiLatitudeText(CaiLatitudeFromRaw(codec::GetBe<std::uint32_t>(bytes.data()))),
            CaiLongitudeText(CaiLongitudeFromRaw(codec::GetBe<std::uint32_t>(bytes.data() + 4))));
        double a = 0, b = 0;
        std::memcpy(&a, bytes.data(), sizeof a);
        std::memcpy(&b, bytes.data() + 8, sizeof b);
        CheckCoordinates(CaiLatitudeText(a), CaiLongitudeText(b)); // any bit pattern
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t kind = data[0];
    const int r = data[1];
    const std::span<const std::uint8_t> bytes(data + 2, size - 2);
    switch (kind % 7) {
    case 0:
        Directory(bytes);
        break;
    case 1:
        Flight(bytes);
        break;
    case 2:
        Pilot(bytes, r);
        break;
    case 3:
        Glider(bytes, r);
        break;
    case 4:
        Declaration(bytes);
        break;
    case 5:
        Waypoints(bytes, r);
        break;
    default:
        Answers(bytes);
        break;
    }
    return 0;
}
