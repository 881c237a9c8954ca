// Any bytes as an LX recorder's flight log (the flight memory's bytes followed by the 256-byte
// tail that holds the record lengths), converted into IGC text; and the same bytes as the
// memory alone behind a recorder's usual tail. The recorder is outside input: the conversion
// never reads past the data, answers -1 only for data shorter than the tail, and writes
// printable CR LF lines (none empty, none long), security lines of at most 65 characters and
// progress in rising percent.
#include "drivers/filserlink/format/LxnToIgc.h"
#include "support/FuzzInput.h"
#include "support/FuzzLines.h"
#include "support/LxnStream.h"

#include <string>
#include <vector>

namespace {

void CheckIgc(const std::string& igc) {
    fuzz::ForEachIgcLine(igc, [](const std::string& line) {
        // Every record gives lines of a bounded length, whatever its numbers hold (the
        // recorder's own text lines included).
        FUZZ_CHECK(line.size() <= 200);
        if (line[0] == 'G') {
            FUZZ_CHECK(line.size() <= 65);
        }
    });
}

void Convert(std::span<const std::uint8_t> data) {
    std::string igc = "stale";
    std::vector<int> progress;
    const int result = lx::ConvertLxnToIgc(data, igc, [&](int p) { progress.push_back(p); });
    if (data.size() < 256) {
        FUZZ_CHECK(result == -1 && igc.empty() && progress.empty());
        return;
    }
    FUZZ_CHECK(result == 2 || result == 64);
    FUZZ_CHECK(!progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        FUZZ_CHECK(progress[i] >= 0 && progress[i] <= 100);
        FUZZ_CHECK(i == 0 || progress[i] >= progress[i - 1]);
    }
    CheckIgc(igc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is a finding.
    const std::vector<std::uint8_t> raw(data, data + size);
    Convert(raw);
    std::vector<std::uint8_t> withTail(data, data + size);
    const std::vector<std::uint8_t> tail = test::LxnTail();
    withTail.insert(withTail.end(), tail.begin(), tail.end());
    Convert(withTail);
    return 0;
}
