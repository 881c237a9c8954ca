// The flight statistics' recovery file "mzm_fltstat.rcv" as a crash leaves it or a damaged card
// gives it: once the input's bytes as the whole file, and once a good file with the input
// written over it (support/FuzzPatch.h). A file that loads gives a sound state (finite values,
// a take-off site on the globe) that saves back to the very same items and goes on with the
// flight; one that does not leaves the statistics reset.
#include "live/computer/FlightStat.h"
#include "live/computer/FltOpt.h"
#include "live/computer/HistBuf.h"
#include "live/state/PlaneData.h"
#include "support/FuzzInput.h"
#include "support/FuzzPatch.h"
#include "support/FuzzSettings.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// A valid fix at the site.
void SetFix(CPlaneData& plane, double time, double altitude, std::uint16_t flags) {
    plane.fixStatus = kFixValid;
    plane.latitude = 0.8;
    plane.longitude = 0.14;
    plane.baroAltitude = altitude;
    plane.groundSpeed = 2.0;
    plane.time = time;
    plane.flags = flags;
}

const std::string& GoodFile() {
    static const std::string file = [] {
        CFlightStat stat;
        CPlaneData plane;
        SetFix(plane, 45000.5, 500.0, 0);
        stat.Update(plane, false);
        SetFix(plane, 45000.6, 700.0, kPlaneFlying | kPlaneCirclingLeft);
        stat.Update(plane, true);
        return fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_fltstat.rcv").string());
    }();
    return file;
}

// The statistics of a small history, as the statistics page asks for them.
struct Flight {
    Flight() {
        hist.Allocate(100);
        CPlaneData plane;
        for (int i = 0; i < 50; ++i) {
            plane.time = 45000.5 + i / 1440.0;
            plane.latitude = 0.8 + i * 1e-4;
            plane.longitude = 0.14;
            plane.energyAltitude = 600.0 + i;
            plane.flags = kPlaneFlying | kPlaneFlightStarted;
            hist.AddSample(plane, false);
        }
        opt.Update(hist, false);
    }
    CHistBuf hist;
    CFltOpt opt;
    ScopedGlobal registered[2] = {ScopedGlobal(hist), ScopedGlobal(opt)};
};

void Check(const std::string& bytes) {
    static Flight flight;
    fuzz::WriteTempFile("mzm_fltstat.rcv", bytes);
    CFlightStat stat;
    const bool ok = stat.LoadRecovery();
    const FlightStatState s = stat.GetState();
    FUZZ_CHECK(CFlightStat::IsSound(s));
    if (!ok) {
        FUZZ_CHECK(s.startTime == -1.0 && s.firstFix && IsUnknown(s.referenceAltitude) &&
                   IsUnknown(s.takeOffTime));
        return;
    }
    // Saved again unchanged, the file holds the items that were read, after the archive's own
    // header (which it reads up to a zero character, so a read one may be longer).
    constexpr std::size_t kItems = 7 * 8 + 1;
    FUZZ_CHECK(bytes.size() >= 10 + kItems);
    FUZZ_CHECK(stat.SaveRecovery());
    const std::string written =
        fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_fltstat.rcv").string());
    FUZZ_CHECK(written.size() == 10 + kItems);
    FUZZ_CHECK(written.substr(10) == bytes.substr(bytes.size() - kItems));

    // The texts of whatever times the file gave, and the flight going on from it.
    const FlightStatValues v = stat.GetFlightValues();
    for (double value :
         {v.averageVario, v.distance, v.circlingTime, v.averageSpeed, v.xcSpeed, v.duration}) {
        FUZZ_CHECK(std::isfinite(value));
    }
    FUZZ_CHECK(!stat.GetFlightStatistics().empty());
    FUZZ_CHECK(!stat.GetRecentStatistics().empty());
    CPlaneData plane;
    SetFix(plane, 45001.0, 600.0, 0);
    stat.Update(plane, false);
    FUZZ_CHECK(CFlightStat::IsSound(stat.GetState()));
    SetFix(plane, 45001.1, 1e6, kPlaneFlying | kPlaneCirclingRight);
    stat.Update(plane, false);
    FUZZ_CHECK(CFlightStat::IsSound(stat.GetState()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LiveSettings();
    const std::string_view input = fuzz::Bytes(data, size);
    Check(std::string(input));
    Check(fuzz::Patched(GoodFile(), input));
    return 0;
}
