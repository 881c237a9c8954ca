// The flight history's recovery file "mzm_histbuf.rcv" as a crash leaves it or a damaged disk
// gives it. A file that loads gives a history within its stated capacity (at most the
// store's limit) holding every whole sample of the file, which saves and loads again to the
// same samples; one that does not leaves the history empty. Either way the queries, the
// simplification and the next samples work on whatever the samples hold.
#include "live/computer/HistBuf.h"
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool SameBytes(const HistSample& a, const HistSample& b) {
    std::array<std::uint8_t, CHistBuf::kSampleBytes> x{};
    std::array<std::uint8_t, CHistBuf::kSampleBytes> y{};
    CHistBuf::EncodeSample(a, x);
    CHistBuf::EncodeSample(b, y);
    return x == y;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LiveSettings();
    // The wind that the speed made good takes out.
    static CWindContainer wind(L"WindContainer");
    static const ScopedGlobal registered(wind);
    static const bool windSet = (wind.AddMeasurement(1.0, 6.0, 1000.0, 45000.0), true);
    (void)windSet;

    fuzz::WriteTempFile("mzm_histbuf.rcv", fuzz::Bytes(data, size));
    CHistBuf hist;
    hist.Allocate(7);
    const bool ok = hist.LoadRecovery();
    const std::int32_t count = hist.GetCount();
    const std::int32_t capacity = hist.GetCapacity();
    if (!ok) {
        FUZZ_CHECK(count == 0 && capacity == 7);
    } else {
        FUZZ_CHECK(capacity >= 1 && capacity <= CHistBuf::kMaxCapacity);
        FUZZ_CHECK(count >= 0 && count <= capacity);
        // The samples end the file; the header before them is at least the 14 bytes the
        // history writes (a version text may read with padding after a NUL in it).
        FUZZ_CHECK(static_cast<std::size_t>(count) * 60 + 14 <= size);
        // What loaded saves and loads again unchanged.
        FUZZ_CHECK(hist.SaveRecovery());
        CHistBuf again;
        FUZZ_CHECK(again.LoadRecovery());
        FUZZ_CHECK(again.GetCount() == count && again.GetCapacity() == capacity);
        for (std::int32_t i = 0; i < count; ++i) {
            HistSample a;
            HistSample b;
            FUZZ_CHECK(hist.GetSample(i, a) && again.GetSample(i, b) && SameBytes(a, b));
        }
    }

    // The queries on whatever the file held.
    (void)hist.GetRecentSpeed();
    (void)hist.GetAverageVario();
    const double ratio = hist.GetCurrentLD();
    FUZZ_CHECK(IsUnknown(ratio) || (ratio >= -999.0 && ratio <= 999.0));
    (void)hist.GetDistanceFlown(0, count - 1);
    const std::int32_t found = hist.FindByTime(45000.0);
    FUZZ_CHECK(count == 0 ? found == -1 : (found >= 0 && found < count));
    HistTrackBuffer buffer;
    const int marked = hist.Simplify(0, count - 1, 0.0, 50.0, 0x8000, buffer);
    FUZZ_CHECK(count < 2 ? marked == -1 : (marked >= 2 && marked <= count));
    (void)hist.CopyTimeRange(44999.0, 45001.0, buffer);

    // And the history goes on: a few samples, thinning a full one.
    for (int i = 0; i < 3; ++i) {
        CPlaneData state;
        state.time = 45001.0 + i / 86400.0;
        state.latitude = 0.8;
        state.longitude = 0.1;
        state.flags = 0x000B;
        const std::int32_t before = hist.GetCount();
        const std::int32_t after = hist.AddSample(state, false);
        FUZZ_CHECK(after >= 1 && after <= before + 1 && after <= hist.GetCapacity());
    }
    return 0;
}
