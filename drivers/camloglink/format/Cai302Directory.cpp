/*
 * Builds the block commands for the CAI302's flight directory and flight headers, decodes the
 * binary answers, and turns directory entries into IGC file names and list lines. Nothing here
 * touches the port; the directory passed by reference carries the state from call to call.
 * Directory blocks must be parsed in order from 0, because block 0 sets the flight count and later
 * ones append. Naming comes after the last block, since flights are numbered from the end of the
 * list. For a flight, the header's block size is what the later length and data checks work from.
 */
#include "drivers/camloglink/format/Cai302Directory.h"

#include "core/codec/BigEndian.h"
#include "drivers/camloglink/format/Cai302Protocol.h"

#include <algorithm>
#include <cstdio>

namespace cai {

namespace {

constexpr std::size_t kDirectoryDataOffset = 6;
// The pilot's name follows the four 3-byte date and time fields, so it fills bytes 12 to 35 of an
// entry.
constexpr std::size_t kPilotOffset = 12, kPilotLength = 24;

// One character for month or day values 1 to 31.
char DateDigit(int value, int highest) {
    static constexpr char kDigits[] = "123456789abcdefghijklmnopqrstuv";
    // The clamp keeps the index inside the table: 9 gives '9', 10 gives 'a', 31 gives 'v', and an
    // invalid 0 gives '1'.
    return kDigits[std::clamp(value, 1, highest) - 1];
}

int StoredCount(const CaiFlightDirectory& directory) {
    // The recorder's count is a single byte and may exceed the directory's size; flightCount keeps
    // the raw value, so loops must use this one.
    return std::min(directory.flightCount, kMaxFlights);
}

} // namespace

std::string DirectoryBlockCommand(int block) {
    return "B " + std::to_string(kFirstDirectoryBlock + block) + "\r";
}

bool ParseDirectoryEntry(std::span<const std::uint8_t> bytes, CaiDirectoryEntry& entry) {
    if (bytes.size() < kDirectoryEntrySize) {
        return false;
    }
    CaiDirectoryEntry parsed;
    std::copy_n(bytes.begin(), 3, parsed.startDate.begin());
    std::copy_n(bytes.begin() + 3, 3, parsed.startTime.begin());
    std::copy_n(bytes.begin() + 6, 3, parsed.endDate.begin());
    std::copy_n(bytes.begin() + 9, 3, parsed.endTime.begin());
    parsed.pilot = CaiFieldText(bytes.subspan(kPilotOffset, kPilotLength));
    entry = std::move(parsed);
    return true;
}

// Works on a copy and assigns it only on success, so a rejected block leaves the directory
// unchanged and can be asked for again. Block 0 starts from an empty result, which discards an
// earlier list.
bool ParseDirectoryBlock(std::span<const std::uint8_t> answer, int block,
                         CaiFlightDirectory& directory) {
    if (block < 0 || block >= kDirectoryBlocks) {
        return false;
    }
    CaiFlightDirectory result;
    if (block == 0) {
        if (answer.size() <= kBlockAnswerHeader) {
            return false;
        }
        result.flightCount = answer[kBlockAnswerHeader];
    } else {
        result = directory;
    }
    const int first = block * kEntriesPerBlock;
    // With E entries to a block and E + 2 flights, block 1 covers E to E + 1, so its answer needs
    // to hold just two entries.
    const int last = std::min(StoredCount(result), first + kEntriesPerBlock);
    if (last <= first) {
        // A recorder without flights must still replace the old list with an empty one.
        if (block == 0) {
            directory = std::move(result);
        }
        return true; // nothing in this block
    }
    // The entry count must equal this block's first index, so a block that is skipped or parsed
    // twice is refused instead of shifting the flight numbers.
    if (result.entries.size() != static_cast<std::size_t>(first) ||
        answer.size() <
            kDirectoryDataOffset + static_cast<std::size_t>(last - first) * kDirectoryEntrySize) {
        return false;
    }
    for (int k = 0; k < last - first; ++k) {
        CaiDirectoryEntry entry;
        ParseDirectoryEntry(
            answer.subspan(kDirectoryDataOffset + static_cast<std::size_t>(k) * kDirectoryEntrySize,
                           kDirectoryEntrySize),
            entry);
        result.entries.push_back(std::move(entry));
    }
    directory = std::move(result);
    return true;
}

bool DirectoryComplete(const CaiFlightDirectory& directory) {
    return directory.entries.size() >= static_cast<std::size_t>(StoredCount(directory));
}

// The date is stored as year, month, day. For 23, 10, 31 and number 1 the name is "3avC", the
// serial part, then "1.igc".
std::string CaiFlightFileName(const CaiDirectoryEntry& entry, std::string_view serial, int number) {
    std::string name;
    name += static_cast<char>('0' + entry.startDate[0] % 10);
    name += DateDigit(entry.startDate[1], 12);
    name += DateDigit(entry.startDate[2], 31);
    name += 'C';
    name += CaiSerialForFileName(serial);
    name += std::to_string(number);
    name += ".igc";
    return name;
}

// Walks from the last entry to the first: of three flights on one day the last listed gets 1 and
// the first gets 3. Only neighbours are compared, so flights of one day must be adjacent.
void NameFlights(CaiFlightDirectory& directory, std::string_view serial) {
    int number = 0;
    const CaiDirectoryEntry* previous = nullptr;
    for (auto it = directory.entries.rbegin(); it != directory.entries.rend(); ++it) {
        number = (previous != nullptr && previous->startDate == it->startDate) ? number + 1 : 1;
        it->fileName = CaiFlightFileName(*it, serial, number);
        previous = &*it;
    }
}

std::string CaiFlightListLine(int index, const CaiDirectoryEntry& entry) {
    char fields[96];
    // Nine byte values of up to three digits and nine separators make at most 36 characters, well
    // within the buffer.
    std::snprintf(fields, sizeof fields, "%d.%02d.%02d,%d:%02d:%02d,%d:%02d:%02d,",
                  entry.startDate[2], entry.startDate[1], entry.startDate[0], entry.startTime[0],
                  entry.startTime[1], entry.startTime[2], entry.endTime[0], entry.endTime[1],
                  entry.endTime[2]);
    return std::to_string(index) + "," + CaiCommandField(entry.fileName) + "," + fields +
           CaiCommandField(entry.pilot) + "\r\n";
}

std::string FlightHeaderCommand(int index) {
    return "B " + std::to_string(kFirstFlightHeader + index) + "\r";
}

bool ParseFlightHeader(std::span<const std::uint8_t> answer, CaiFlightHeader& header) {
    if (answer.size() < 10) {
        return false;
    }
    CaiFlightHeader parsed;
    // An 'N' here means no such flight. That is still a successful parse, so callers must test
    // present before using the sizes.
    parsed.present = answer[kBlockAnswerHeader] != 'N';
    if (parsed.present) {
        parsed.blockSize = codec::GetBe<std::uint16_t>(answer.data() + 6);
        parsed.blockCount = codec::GetBe<std::uint16_t>(answer.data() + 8);
        if (parsed.blockSize == 0) {
            return false;
        }
    }
    header = parsed;
    return true;
}

std::size_t FlightBlockAnswerLength(std::uint16_t blockSize) {
    // A block size of 512 means reading 525 bytes.
    return static_cast<std::size_t>(blockSize) + 13;
}

int FlightProgressStep(std::uint16_t blockCount) {
    // The division rounds down: 30 blocks give steps of 3 that end at 90, and more than 100 blocks
    // give 0.
    return blockCount == 0 ? 100 : 100 / blockCount;
}

std::optional<std::span<const std::uint8_t>> FlightBlockData(std::span<const std::uint8_t> answer,
                                                             std::uint16_t blockSize) {
    if (answer.size() < kFlightDataOffset) {
        return std::nullopt;
    }
    const std::size_t n = codec::GetBe<std::uint16_t>(answer.data() + kBlockAnswerHeader);
    // The first check made the subtraction safe from wrapping. A length below blockSize is
    // accepted, and zero yields an empty span, not nullopt; the span points into answer and lives
    // only as long as that buffer.
    if (n > blockSize || n > answer.size() - kFlightDataOffset) {
        return std::nullopt;
    }
    return answer.subspan(kFlightDataOffset, n);
}

std::optional<std::span<const std::uint8_t>>
SecurityBlockData(std::span<const std::uint8_t> answer) {
    if (answer.size() < kFlightDataOffset + kSecurityLength) {
        return std::nullopt;
    }
    return answer.subspan(kFlightDataOffset, kSecurityLength);
}

} // namespace cai
