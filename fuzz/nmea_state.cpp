// Received lines through the sentence into the aircraft state, as the reader thread feeds
// them: every line that parses goes to the handler of its kind, and now and then the state is
// predicted and the flight state updated. Whatever arrives, the state stays finite and on the
// globe.
#include "live/nmea/NMEAString.h"
#include "live/state/PlaneData.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

void CheckSane(const CPlaneData& p) {
    for (double v : {p.time, p.latitude, p.longitude, p.gpsAltitude, p.groundSpeed, p.track,
                     p.baroAltitude, p.airspeed, p.windDirection, p.windSpeed}) {
        FUZZ_CHECK(std::isfinite(v));
    }
    for (double v : p.vario) {
        FUZZ_CHECK(std::isfinite(v));
    }
    FUZZ_CHECK(IsUnknown(p.latitude) || std::fabs(p.latitude) <= std::numbers::pi / 2);
    FUZZ_CHECK(IsUnknown(p.longitude) || std::fabs(p.longitude) <= std::numbers::pi);
    FUZZ_CHECK(p.varioCount >= 0 && p.varioCount <= CNMEAData::kMaxVarios);
    FUZZ_CHECK(p.fixStatus >= kFixNone && p.fixStatus <= kFixPPS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::Bytes(data, size);
    CPlaneData plane;
    // A fixed clock: the same input always gives the same state.
    plane.SetUtcClock([] { return 45123.5; });
    CNMEAString sentence;
    int lines = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        sentence.SetTextA(line.data(), static_cast<int>(std::min<std::size_t>(line.size(), 400)));
        plane.ProcessSentence(sentence);
        plane.UpdateFixStatus();
        CheckSane(plane);
        if (++lines % 5 == 0) {
            CPlaneData predicted;
            plane.Predict(1500, predicted);
            for (double v : {predicted.time, predicted.latitude, predicted.longitude}) {
                FUZZ_CHECK(std::isfinite(v));
            }
            const FlightStateSample previous{plane.flags, plane.track, plane.vario[0]};
            plane.UpdateFlightState(&previous, 1.0);
            plane.GetHeight();
            plane.GetStdAltitude(12.0);
        }
    }
    return 0;
}
