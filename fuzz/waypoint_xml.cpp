// Any bytes as the waypoint and task XML file: every waypoint kept lies on the globe, every
// route point is a waypoint of the list, a point of the route's own or missing. What is read
// is written (a document xml readers take) and read again into the same waypoints and routes.
#include "support/FuzzWaypoints.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring in = fuzz::WriteTempFile("in.xml", fuzz::Bytes(data, size)).wstring();
    fuzz::LinkedContainers first;
    int error = 0;
    if (!first.waypoints.LoadXml(in, error)) {
        FUZZ_CHECK(error != 0 && first.waypoints.GetCount() == 0 && first.routes.GetCount() == 0);
        return 0;
    }
    fuzz::CheckLoaded(first.waypoints, first.routes);

    // The first writing drops what XML cannot hold and trims the names; from then on the
    // file keeps what it holds. Nothing is lost on the way.
    const std::wstring out = (fuzz::TempFolder() / "out.xml").wstring();
    FUZZ_CHECK(first.waypoints.SaveXml(out, error));
    fuzz::LinkedContainers second;
    FUZZ_CHECK(second.waypoints.LoadXml(out, error));
    fuzz::CheckLoaded(second.waypoints, second.routes);
    FUZZ_CHECK(second.waypoints.GetCount() == first.waypoints.GetCount());
    FUZZ_CHECK(second.routes.GetCount() == first.routes.GetCount());
    for (int r = 0; r < first.routes.GetCount(); ++r) {
        FUZZ_CHECK(first.routes.At(r)->IsEqual(*second.routes.At(r)));
    }
    FUZZ_CHECK(second.waypoints.SaveXml(out, error));
    fuzz::LinkedContainers third;
    FUZZ_CHECK(third.waypoints.LoadXml(out, error));
    fuzz::CheckSameWaypoints(second.waypoints, third.waypoints, 1e-12);
    fuzz::CheckSameRoutes(second.routes, third.routes);
    return 0;
}
