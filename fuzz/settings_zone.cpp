// An observation-zone text as the settings store holds it: whatever a text leaves in the
// zone must lie on the globe, be finite, and format into a text that reads again.
#include "config/settings/SettingsZone.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>

namespace {

void CheckZone(const CSettingsZone& zone) {
    FUZZ_CHECK(zone.lat == UnknownValue || std::fabs(zone.lat) <= std::numbers::pi / 2 + 1e-12);
    FUZZ_CHECK(zone.lon == UnknownValue || std::fabs(zone.lon) <= std::numbers::pi + 1e-12);
    for (double v : {zone.a1, zone.a2, zone.a12, zone.maxa}) {
        FUZZ_CHECK(std::isfinite(v));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const std::wstring text = (data[0] & 1) ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    CSettingsZone zone;
    zone.ParseText(text);
    CheckZone(zone);
    const std::wstring written = zone.FormatText(data[0] >> 1, L"ObsZone");
    CSettingsZone back;
    FUZZ_CHECK(back.ParseText(written));
    CheckZone(back);
    FUZZ_CHECK(back.style == zone.style && back.line == zone.line && back.aat == zone.aat);
    return 0;
}
