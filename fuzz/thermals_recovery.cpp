// The thermals' recovery file as a crash, a damaged card or another program leaves it: the
// store takes it whole or refuses it and starts empty; what it takes is a sound ring that
// goes on with the flight and saves back to the very same bytes.
#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/computer/Thermals.h"
#include "live/state/PlaneData.h"
#include "platform/os/File.h"
#include "support/FuzzInput.h"

#include <cmath>

namespace {

// The live settings, whose RecoverFolder is the fuzzer's own folder.
struct LiveSettings {
    LiveSettings() { settings.system.recoverFolder = fuzz::TempFolder().wstring(); }

    CSettings settings{L"Settings"};
    ScopedGlobal registered{settings};
};

bool IsSoundAverage(double average) {
    return IsUnknown(average) || std::isfinite(average);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LiveSettings live;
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
    FUZZ_CHECK(size == 10 + 8 + ThermalRing::kSize * 28);
    for (int n = 0; n <= ThermalRing::kSize; ++n) {
        FUZZ_CHECK(IsSoundAverage(ring.AverageClimb(n)));
    }

    // Saved again unchanged, the file is what was read.
    FUZZ_CHECK(thermals.SaveRecovery());
    std::string written;
    FUZZ_CHECK(plat::ReadWholeFile(CThermals::RecoveryPath(), written));
    FUZZ_CHECK(written == bytes);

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
