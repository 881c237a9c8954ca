// Any bytes as what an LX recorder answers for its flight memory: the memory info (6 bytes),
// a block length table (32 bytes) with the length of the range it was asked for (2 bytes), and
// then a stream of 95-byte flight records read up to the one that ends the list. File names
// hold only the IGC alphabet, list lines keep their six columns on one line, a flight's range
// lies within the memory ring, range requests name only banks of the memory, and an accepted
// length table never adds up to more than its range.
#include "core/codec/BigEndian.h"
#include "drivers/filserlink/format/LxFlightRecord.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <string>

namespace {

bool InAlphabet(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

void CheckRecord(const lx::LxFlightRecord& r, int index, const lx::LxMemoryInfo& info) {
    const std::string name = lx::LxFlightFileName(r);
    FUZZ_CHECK(name.size() == 12 && name[8] == '.');
    FUZZ_CHECK(std::all_of(name.begin(), name.begin() + 8, InAlphabet));
    const std::string ext = name.substr(9);
    FUZZ_CHECK((name[3] == 'L' && ext == "LXN") || (name[3] == 'S' && ext == "SDI") ||
               (name[3] == 'F' && ext == "FIL"));
    for (const std::string* text : {&r.date, &r.takeoff, &r.landing, &r.pilot, &r.maker}) {
        FUZZ_CHECK(std::none_of(text->begin(), text->end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }));
    }
    FUZZ_CHECK(r.date.size() <= 9 && r.takeoff.size() <= 9 && r.landing.size() <= 13 &&
               r.pilot.size() <= 19 && r.maker.size() <= 32);
    const std::string line = lx::LxFlightListLine(index, r);
    FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == 5);
    FUZZ_CHECK(line.find('"') == std::string::npos);

    std::uint32_t start = 0, end = 0;
    if (!lx::FlightRange(r, info, start, end)) {
        return;
    }
    const std::uint32_t ring =
        (static_cast<std::uint32_t>(info.lastBank - info.firstBank) + 1) * 0x8000;
    FUZZ_CHECK(start <= end && end - start <= ring);
    FUZZ_CHECK(start >= info.firstBank * 0x8000u);
    for (std::uint32_t from = start; from < end; from = std::min(from + 0x2000, end)) {
        const auto request = lx::RangeRequest(from, std::min(from + 0x2000, end), info);
        for (const std::size_t bank : {std::size_t{2}, std::size_t{5}}) {
            FUZZ_CHECK(request[bank] >= info.firstBank && request[bank] <= info.lastBank);
        }
        FUZZ_CHECK(codec::GetLe<std::uint16_t>(request.data()) < 0x8000);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    lx::LxMemoryInfo info;
    if (bytes.size() >= 6) {
        const lx::LxMemoryInfo before = info;
        if (!lx::ParseMemoryInfo(bytes.first(6), info)) {
            FUZZ_CHECK(info.firstBank == before.firstBank && info.lastBank == before.lastBank);
        }
        FUZZ_CHECK(info.firstBank <= info.lastBank);
        bytes = bytes.subspan(6);
    }
    if (bytes.size() >= 34) {
        const std::size_t range = codec::GetBe<std::uint16_t>(bytes.data() + 32) * 4u;
        std::array<std::uint16_t, 16> lengths{};
        if (lx::ParseBlockLengths(bytes.first(32), range, lengths)) {
            std::size_t total = 0;
            bool ended = false;
            for (const std::uint16_t length : lengths) {
                FUZZ_CHECK(!ended || length == 0);
                ended = ended || length == 0;
                total += length;
            }
            FUZZ_CHECK(total <= range);
            FUZZ_CHECK(range == 0 || lengths[0] != 0);
        }
        bytes = bytes.subspan(34);
    }
    int index = 1;
    while (bytes.size() >= lx::kFlightRecordSize) {
        lx::LxFlightRecord record;
        FUZZ_CHECK(lx::ParseFlightRecord(bytes.first(lx::kFlightRecordSize), record));
        if (!record.used) {
            break;
        }
        CheckRecord(record, index++, info);
        bytes = bytes.subspan(lx::kFlightRecordSize);
    }
    return 0;
}
