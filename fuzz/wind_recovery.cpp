// The wind store's recovery file "mzm_wind.rcv" as a crash leaves it or a damaged disk gives
// it: once the input's bytes as the whole file, and once a good file with the input written
// over it (support/FuzzPatch.h), so that the layer block, longer than the inputs the fuzzer
// makes, is reached as well. A file that loads holds only finite numbers, winds within the
// bounds the store keeps, and saves and loads again to the same store; one that does not leaves the
// store reset.
#include "live/computer/WindContainer.h"
#include "live/state/PlaneData.h"
#include "support/FuzzInput.h"
#include "support/FuzzPatch.h"
#include "support/FuzzSettings.h"

#include <cmath>
#include <string>

namespace {

const std::string& GoodFile() {
    static const std::string file = [] {
        CWindContainer wind;
        for (int i = 0; i < 40; ++i) {
            wind.AddMeasurement(i * 0.3, 2.0 + i % 9, 150.0 * i, 45000.0 + i / 86400.0);
        }
        FUZZ_CHECK(wind.SaveRecovery());
        return fuzz::ReadWholeFile((fuzz::TempFolder() / "mzm_wind.rcv").string());
    }();
    return file;
}

void Check(const std::string& bytes) {
    fuzz::WriteTempFile("mzm_wind.rcv", bytes);
    CWindContainer wind;
    const bool ok = wind.LoadRecovery();
    const double thickness = wind.GetLayerThickness();
    FUZZ_CHECK(std::isfinite(thickness) && thickness > 0.0);
    FUZZ_CHECK(wind.GetTopLayer() >= CWindContainer::kMinTopLayer &&
               wind.GetTopLayer() <= CWindContainer::kLayerCount);
    const WindVector last = wind.GetLastWind();
    FUZZ_CHECK(std::isfinite(last.direction) && std::isfinite(last.speed));
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        const WindLayer layer = wind.GetLayer(i);
        for (double v :
             {layer.time, layer.lowerEdge, layer.direction, layer.speed, layer.east, layer.north}) {
            FUZZ_CHECK(std::isfinite(v));
        }
        if (!ok) {
            FUZZ_CHECK(layer.time == -1.0 && IsUnknown(layer.speed));
        }
    }
    if (!ok) {
        FUZZ_CHECK(wind.GetTopLayer() == CWindContainer::kMinTopLayer && !last.IsKnown());
        return;
    }
    // What loaded saves and loads again unchanged.
    FUZZ_CHECK(wind.SaveRecovery());
    CWindContainer again;
    FUZZ_CHECK(again.LoadRecovery());
    FUZZ_CHECK(again.GetTopLayer() == wind.GetTopLayer());
    FUZZ_CHECK(again.GetLastWind() == last);
    FUZZ_CHECK(again.GetLayerThickness() == thickness);
    for (int i = 0; i < CWindContainer::kLayerCount; ++i) {
        FUZZ_CHECK(again.GetLayer(i) == wind.GetLayer(i));
    }
    // And the store works on with it.
    double direction = 0.0;
    double speed = 0.0;
    wind.GetWindBetween(0.0, 1e6, direction, speed);
    FUZZ_CHECK((IsUnknown(direction) && IsUnknown(speed)) ||
               (std::isfinite(direction) && std::isfinite(speed) && speed >= 0.0));
    const double most = wind.GetMaxSpeed();
    FUZZ_CHECK(std::isfinite(most) && most >= 0.0);
    CPlaneData plane;
    plane.baroAltitude = 2000.0;
    wind.ApplyToPlane(plane);
    wind.AddMeasurement(1.0, 5.0, 2000.0, 45000.0);
    FUZZ_CHECK(wind.GetLastWind() == (WindVector{1.0, 5.0}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LiveSettings();
    const std::string_view input = fuzz::Bytes(data, size);
    Check(std::string(input));
    Check(fuzz::Patched(GoodFile(), input));
    return 0;
}
