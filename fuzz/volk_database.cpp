// Any bytes as a Volkslogger database image (the recorder is outside input): a read either
// fails and leaves nothing, or gives tables that fit the logger's fields; what it gives is
// written and read again into the same tables, written byte for byte the same. An input
// whose first byte is odd is spread over the image (the first half of the rest at the
// tables, the second half at the declaration area, 0xFF between), so that short inputs
// reach the declaration records too.
#include "drivers/volklink/format/VolkDatabase.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void CheckPoint(const CVolkWaypoint& wp) {
    FUZZ_CHECK(wp.name.size() <= 6);
    FUZZ_CHECK(std::isfinite(wp.lat) && std::isfinite(wp.lon));
    FUZZ_CHECK(wp.type >= 0 && wp.type <= 127);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> input(data, data + size);
    if (size > 0 && (data[0] & 1)) {
        const std::size_t half = (size - 1) / 2;
        input.assign(CVolkDatabase::kImageSize, 0xFF);
        std::copy(data + 1, data + 1 + half, input.begin());
        std::copy(data + 1 + half, data + std::min(size, 1 + half + 4096), input.begin() + 12288);
    }
    CVolkDatabase db;
    if (!UnpackVolkDatabase(input, db)) {
        FUZZ_CHECK(db == CVolkDatabase{});
        return 0;
    }
    for (const CVolkWaypoint& wp : db.waypoints) {
        CheckPoint(wp);
    }
    for (const CVolkRoute& r : db.routes) {
        FUZZ_CHECK(r.name.size() <= 14 && r.points.size() <= 10);
        for (const CVolkWaypoint& wp : r.points) {
            CheckPoint(wp);
        }
    }
    FUZZ_CHECK(db.declaration.turnpoints.size() <= 12);
    FUZZ_CHECK(db.declaration.pilot.size() <= 64);

    const std::vector<std::uint8_t> image = PackVolkDatabase(db);
    FUZZ_CHECK(image.size() == CVolkDatabase::kImageSize);
    CVolkDatabase again;
    FUZZ_CHECK(UnpackVolkDatabase(image, again));
    const std::vector<std::uint8_t> second = PackVolkDatabase(again);
    FUZZ_CHECK(second == image);
    CVolkDatabase third;
    FUZZ_CHECK(UnpackVolkDatabase(second, third));
    FUZZ_CHECK(third == again);
    return 0;
}
