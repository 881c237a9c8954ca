// Any bytes as a Volkslogger flight (converted into an IGC file) and as its flight directory
// (read into entries and the flight list): the recorder is outside input. A converted file
// is printable text in CR LF lines, its fixes have the columns of their I record, and its G
// lines hold at most 72 characters; directory entries get IGC file names and one list line
// each, with the six columns of the list.
#include "drivers/volklink/format/VolkDirectory.h"
#include "drivers/volklink/format/VolkFlight.h"
#include "support/FuzzInput.h"
#include "support/FuzzLines.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void CheckIgc(const std::string& igc) {
    FUZZ_CHECK(igc.substr(0, 4) == "AGCS");
    bool noise = false;
    fuzz::ForEachIgcLine(igc, [&](const std::string& line) {
        if (line == "I023638FXA3941ENL") {
            noise = true;
        }
        if (line[0] == 'B') {
            FUZZ_CHECK(line.size() == (noise ? 41u : 38u));
            FUZZ_CHECK(line[14] == 'N' || line[14] == 'S');
            FUZZ_CHECK(line[23] == 'E' || line[23] == 'W');
            FUZZ_CHECK(line[24] == 'A' || line[24] == 'V');
        }
        if (line[0] == 'G') {
            FUZZ_CHECK(line.size() <= 73 && line.size() % 4 == 1);
        }
    });
}

void CheckDirectory(const std::vector<CVolkDirEntry>& entries) {
    FUZZ_CHECK(!entries.empty());
    for (const CVolkDirEntry& e : entries) {
        FUZZ_CHECK(e.fileName.size() == 12 && e.fileName.substr(8) == ".IGC");
        FUZZ_CHECK(std::all_of(e.fileName.begin(), e.fileName.begin() + 8, [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_';
        }));
        FUZZ_CHECK(e.end.Seconds() >= e.start.Seconds());
    }
    const std::string list = VolkFlightListText(entries);
    std::size_t lines = 0;
    fuzz::ForEachCrLfLine(list, [&](const std::string& line) {
        FUZZ_CHECK(std::count(line.begin(), line.end(), ',') == 5);
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
        ++lines;
    });
    FUZZ_CHECK(lines >= 2 && lines <= entries.size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string igc;
    if (ConvertVolkFlight(bytes, igc)) {
        CheckIgc(igc);
    } else {
        FUZZ_CHECK(igc.empty());
    }
    std::vector<CVolkDirEntry> entries;
    if (DecodeVolkDirectory(bytes, entries)) {
        CheckDirectory(entries);
    } else {
        FUZZ_CHECK(entries.empty());
    }
    return 0;
}
