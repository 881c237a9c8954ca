// An IGC file as the flight reader takes it from memory (LoadData; Load reads the file into
// memory and goes the same way): the reader's promises are that every fix kept lies on the
// globe, times never run backwards, and a load without fixes fails with kErrorEmpty.
#include "navdata/igc/Flight.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFlight flight;
    int error = -1;
    const bool ok = flight.LoadData(fuzz::Bytes(data, size), 0, error);
    FUZZ_CHECK(ok == (flight.GetCount() > 0));
    FUZZ_CHECK(error == (ok ? 0 : CFlight::kErrorEmpty));
    double previous = -1.0;
    for (int i = 0; i < flight.GetCount(); ++i) {
        const CFixRecord& f = flight.GetAt(i);
        FUZZ_CHECK(std::fabs(f.lat) <= std::numbers::pi / 2);
        FUZZ_CHECK(std::fabs(f.lon) <= std::numbers::pi);
        FUZZ_CHECK(std::isfinite(f.time));
        if (f.time >= 0.0) {
            FUZZ_CHECK(f.time >= previous);
            previous = f.time;
        } else {
            FUZZ_CHECK(f.time == -1.0);
        }
        for (float v : {f.pressAlt, f.gpsAlt, f.vario, f.groundSpeed, f.tas, f.heading, f.track}) {
            FUZZ_CHECK(std::isfinite(v));
        }
    }
    for (int which = 0; which < CFlight::kExtCount; ++which) {
        flight.GetExtension(which);
    }
    FUZZ_CHECK(std::isfinite(flight.GetDate()));
    return 0;
}
