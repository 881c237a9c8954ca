// The thermals' recovery file as a crash, a damaged card or another program leaves it: the
// store takes it whole or refuses it and starts empty; what it takes is a sound ring that
// goes on with the flight and saves back to the very same items.
#include "live/computer/Thermals.h"
#include "live/state/PlaneData.h"
#include "platform/os/File.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"

#include <cmath>

namespace {

bool IsSoundAverage(double average) {
    return IsUnknown(average) || std::isfinite(average);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CSettings& live = fuzz::LiveSettings();
    (void)live;
    const auto bytes = fuzz::Bytes(data, size);
    fuzz::WriteTempFile("mzm_thermals.rcv", bytes);

    CThermals thermals;
    if (!thermals.LoadRecovery()) {
        FUZZ_CHECK(thermals.GetCount() == 0);
        FUZZ_CHECK(IsUnknown(thermals.GetAverageClimb(ThermalRing::kSize)));
        return 0;
    }
    const ThermalRing ring = thermals.Snapshot();
    FUZZ_CHECK(ring.IsSound());
    // The archive reads its version text up to a zero character, so a read header may be
    // longer than the 10 bytes a save writes; the items behind it are exact.
    constexpr std::size_t kItems = 8 + ThermalRing::kSize * 28;
    FUZZ_CHECK(size >= 10 + kItems);
    for (int n = 0; n <= ThermalRing::kSize; ++n) {
        FUZZ_CHECK(IsSoundAverage(ring.AverageClimb(n)));
    }

    // Saved again unchanged, the file holds the items that were read.
    FUZZ_CHECK(thermals.SaveRecovery());
    std::string written;
    FUZZ_CHECK(plat::ReadWholeFile(CThermals::RecoveryPath(), written));
    FUZZ_CHECK(written.size() == 10 + kItems);
    FUZZ_CHECK(std::string_view(written).substr(10) == bytes.substr(bytes.size() - kItems));

    // The flight goes on from the restored climbs.
    CPlaneData plane;
    const ThermalEntry* newest = ring.Newest();
    const double base = newest != nullptr ? newest->endTime : 45000.0;
    std::uint16_t previous = kPlaneFlightStarted;
    for (int s : {20, 40, 90, 200}) {
        plane.time = base + s / 86400.0;
        plane.energyAltitude = 1000.0 + s;
        plane.flags = kPlaneFlightStarted | (s == 90 ? 0 : kPlaneCirclingLeft);
        thermals.OnFix(plane, previous, false);
        previous = plane.flags;
    }
    thermals.EndClimb(plane);
    const ThermalRing after = thermals.Snapshot();
    FUZZ_CHECK(after.IsSound());
    FUZZ_CHECK(IsSoundAverage(after.AverageClimb(4)));
    return 0;
}
