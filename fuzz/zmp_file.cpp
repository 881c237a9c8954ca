// Any bytes as a zmp waypoint file with related tasks, handed over as a memory block (as a
// driver hands one over): every waypoint kept lies on the globe, every route point is a
// waypoint of the list, a point of the route's own or missing. What is read is written and
// read again into the same waypoints and routes, and from then on written byte for byte the
// same.
#include "core/io/WriteBuffer.h"
#include "support/FuzzWaypoints.h"

#include <string>

namespace {

std::string Write(CWpContainer& waypoints) {
    CWriteBuffer buffer;
    FUZZ_CHECK(buffer.OpenMemory());
    FUZZ_CHECK(waypoints.WriteZmp(buffer));
    FUZZ_CHECK(!waypoints.IsModified());
    return buffer.GetText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LinkedContainers first;
    int error = 0;
    if (!first.waypoints.LoadZmpFromBuffer(data, static_cast<int>(size), error)) {
        FUZZ_CHECK(first.waypoints.GetCount() == 0 && first.routes.GetCount() == 0);
        FUZZ_CHECK(error != 0 || size == 0);
        return 0;
    }
    fuzz::CheckLoaded(first.waypoints, first.routes);
    if (first.waypoints.GetCount() == 0) {
        return 0; // empty data: nothing to write
    }
    const std::string text = Write(first.waypoints);

    fuzz::LinkedContainers second;
    FUZZ_CHECK(
        second.waypoints.LoadZmpFromBuffer(text.data(), static_cast<int>(text.size()), error));
    fuzz::CheckLoaded(second.waypoints, second.routes);
    // The file keeps positions to a thousandth of a minute and numbers to one decimal.
    const std::string again = Write(second.waypoints);
    fuzz::LinkedContainers third;
    FUZZ_CHECK(
        third.waypoints.LoadZmpFromBuffer(again.data(), static_cast<int>(again.size()), error));
    fuzz::CheckSameWaypoints(second.waypoints, third.waypoints, 0.0);
    fuzz::CheckSameRoutes(second.routes, third.routes);
    FUZZ_CHECK(Write(third.waypoints) == again);
    return 0;
}
