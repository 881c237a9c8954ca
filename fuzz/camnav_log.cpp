// Any bytes as a GPS-NAV log image (the header text that gives its layout, the nibble-coded
// log, configuration, declaration, version record and waypoint database) converted into IGC
// text; and the same bytes as a log's data alone, placed into an image with an empty database.
// The recorder and the saved image are outside input: the conversion never reads past the
// image, refuses an image shorter than its header says, writes printable CR LF lines of a
// bounded length with B lines of their 47 columns, and its LBIN lines give the image back.
#include "drivers/camnavlink/format/CamLog.h"
#include "support/FuzzInput.h"
#include "support/FuzzLines.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void CheckIgc(const std::string& igc, std::span<const std::uint8_t> image) {
    fuzz::ForEachIgcLine(igc, [](const std::string& line) {
        FUZZ_CHECK(line.size() <= 120);
        if (line[0] == 'B') {
            FUZZ_CHECK(line.size() == 47);
        }
        if (line.rfind("LBIN", 0) == 0) {
            FUZZ_CHECK(line.size() == 76);
        }
    });
    Bytes back;
    FUZZ_CHECK(camnav::ImageFromLbin(igc, back));
    FUZZ_CHECK(back.size() == image.size() && std::equal(back.begin(), back.end(), image.begin()));
}

void AsImage(std::span<const std::uint8_t> image) {
    std::string igc = "stale";
    camnav::CGpsNavImageLayout layout;
    const bool readable = camnav::ParseImageLayout(image, layout);
    const bool converted = camnav::CamLogToIgc(image, igc);
    FUZZ_CHECK(readable == converted);
    if (!converted) {
        FUZZ_CHECK(igc.empty());
        return;
    }
    FUZZ_CHECK(layout.ImageSize() <= image.size());
    CheckIgc(igc, image);
}

void AsLogData(std::span<const std::uint8_t> data) {
    camnav::CGpsNavImageLayout layout;
    layout.logLength = static_cast<std::uint32_t>(data.size());
    layout.firstOffset = 32;
    Bytes image(layout.ImageSize(), 0);
    const std::string header = camnav::ImageHeaderText("C0YA", layout);
    std::copy(header.begin(), header.end(), image.begin());
    std::copy(data.begin(), data.end(), image.begin() + camnav::kImageLogOffset);
    std::string igc;
    FUZZ_CHECK(camnav::CamLogToIgc(image, igc));
    CheckIgc(igc, image);
    // The fixes are as many as the records at most, and the directory reads any bytes.
    const auto fixes = camnav::ParseLogData(data);
    FUZZ_CHECK(fixes.size() <= data.size());
    const auto entries = camnav::ParseLogDirectory(data);
    FUZZ_CHECK(entries.size() <= data.size() / 11);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the input's bytes, so that a read past them is a finding.
    const Bytes raw(data, data + size);
    AsImage(raw);
    AsLogData(raw);
    return 0;
}
