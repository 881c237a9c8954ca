// Any bytes as an LO4 recorder's flight memory (cut or padded with empty records to the three
// banks): its flight list and the IGC lines of every listed flight. The input goes once to the
// start of the ring and once across its end, so short inputs reach the wrap too. List lines
// have the five columns with an IGC file name; IGC lines are printable, B records have the
// columns their header promises and the walks stay within the ring.
#include "drivers/filseroldlink/format/Lo4Memory.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool Printable(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void CheckIgc(const std::vector<std::string>& lines) {
    FUZZ_CHECK(lines.size() >= 4);
    FUZZ_CHECK(lines[0] == "AFILLO4");
    FUZZ_CHECK(lines[1].size() == 11 && lines[1].substr(0, 5) == "HFDTE");
    // Header, C records (two walks' worth at most) and one line per record.
    FUZZ_CHECK(lines.size() <= 6 + 2 * lo4::kRecordCount);
    const bool noise = lines.size() > 4 && lines[4] == "I013638ENL";
    std::size_t fixesAndEvents = 0;
    for (const std::string& l : lines) {
        FUZZ_CHECK(!l.empty());
        FUZZ_CHECK(Printable(l));
        if (l[0] == 'B') {
            FUZZ_CHECK(l.size() == (noise ? 38u : 35u));
            FUZZ_CHECK(std::all_of(l.begin() + 1, l.begin() + 15, [](char c) {
                return (c >= '0' && c <= '9') || c == 'N' || c == 'S';
            }));
            FUZZ_CHECK(l[14] == 'N' || l[14] == 'S');
            FUZZ_CHECK(l[23] == 'E' || l[23] == 'W');
            FUZZ_CHECK(l[24] == 'A' || l[24] == 'V');
            FUZZ_CHECK(
                std::all_of(l.begin() + 25, l.end(), [](char c) { return c >= '0' && c <= '9'; }));
            ++fixesAndEvents;
        } else if (l[0] == 'E') {
            FUZZ_CHECK(l.size() == 10 && l.substr(7, 2) == "TP");
            ++fixesAndEvents;
        } else if (l[0] == 'C') {
            FUZZ_CHECK(l.size() >= 18);
        }
    }
    FUZZ_CHECK(fixesAndEvents <= lo4::kRecordCount);
}

void CheckMemory(const std::vector<std::uint8_t>& memory) {
    const std::vector<lo4::Lo4Flight> flights = lo4::BuildFlightList(memory);
    FUZZ_CHECK(flights.size() <= lo4::kRecordCount);
    for (const lo4::Lo4Flight& f : flights) {
        FUZZ_CHECK(f.startRecord >= 0 && f.startRecord < static_cast<int>(lo4::kRecordCount));
        FUZZ_CHECK(Printable(f.line));
        FUZZ_CHECK(std::count(f.line.begin(), f.line.end(), ',') == 4);
        const std::string name = f.line.substr(f.line.find(',') + 1, 12);
        FUZZ_CHECK(name.size() == 12 && name.substr(3, 4) == "fLO4" && name.substr(8) == ".IGC");
        FUZZ_CHECK(std::all_of(name.begin(), name.begin() + 8, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == 'f';
        }));
        CheckIgc(lo4::ConvertLo4ToIgc(memory, f.startRecord));
    }
    const std::string text = lo4::FlightListText(flights);
    FUZZ_CHECK(std::count(text.begin(), text.end(), '\n') == static_cast<long>(flights.size()) + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t n = std::min(size, lo4::kMemorySize);
    std::vector<std::uint8_t> memory(lo4::kMemorySize, 0);
    std::copy(data, data + n, memory.begin());
    CheckMemory(memory);

    // The same bytes from 64 records before the end of the ring on.
    std::vector<std::uint8_t> wrapped(lo4::kMemorySize, 0);
    const std::size_t from = lo4::kMemorySize - 64 * lo4::kRecordSize;
    for (std::size_t i = 0; i < n; ++i) {
        wrapped[(from + i) % lo4::kMemorySize] = data[i];
    }
    CheckMemory(wrapped);

    // A memory of another size is refused.
    const std::vector<std::uint8_t> other(data, data + n);
    if (n != lo4::kMemorySize) {
        FUZZ_CHECK(lo4::BuildFlightList(other).empty());
        FUZZ_CHECK(lo4::ConvertLo4ToIgc(other, 0).empty());
    }
    return 0;
}
