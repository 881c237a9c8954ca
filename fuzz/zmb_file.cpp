// An airspace (zmb) file as the store opens it: mapped from a file, every record walked, asked
// and marked, then swept by the warning scan from inside and beside the first records. The
// store's promises are that a file either opens with every record usable or is refused with
// one of its open errors, that no question reads outside the file, that the scan reports only
// records of the file, and that the marked count always matches the words.
#include "live/airspace/AirspaceContainer.h"
#include "platform/os/Clock.h"
#include "support/FuzzInput.h"
#include "support/FuzzSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new file for every input: rewriting one cut to zero length makes ext4 flush it.
    std::error_code ignored;
    std::filesystem::remove(fuzz::TempFolder() / "input.zmb", ignored);
    const auto path = fuzz::WriteTempFile("input.zmb", fuzz::Bytes(data, size));

    CAirspaceContainer store;
    int error = -1;
    const bool ok = store.Open(path, error);
    FUZZ_CHECK(ok == (error == 0));
    if (!ok) {
        FUZZ_CHECK(error == kAirspaceErrorFormat || error == kAirspaceErrorHeader);
        FUZZ_CHECK(store.GetCount() == 0);
        return 0;
    }
    const int count = store.GetCount();
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(size > 0 || count == 0);

    CPlaneData plane;
    std::wstring text;
    std::wstring altitude;
    for (int i = 0; i < count; ++i) {
        const AirspaceRecord* record = store.GetRecord(i);
        FUZZ_CHECK(record != nullptr);
        FUZZ_CHECK(store.GetIndex(record) == i);
        const double x = (static_cast<double>(record->West()) + record->East()) / 2.0;
        const double y = (static_cast<double>(record->North()) + record->South()) / 2.0;
        double distance = 0.0;
        const int hit = store.HitTest(record, x, y, 0.001, -0.002, &distance);
        FUZZ_CHECK((hit & ~3) == 0);
        FUZZ_CHECK(!(distance < 0.0));

        plane.longitude = x;
        plane.latitude = y;
        plane.baroAltitude = 1000.0;
        const GeoRect area{y + 0.001, y - 0.001, x - 0.001, x + 0.001};
        AirspaceInfo info;
        if (store.QueryRecord(record, &info, &area, &plane)) {
            FUZZ_CHECK(std::strlen(info.name) < sizeof info.name);
            FUZZ_CHECK(info.record == record);
        }
        FUZZ_CHECK(store.QueryRecord(record, &info, nullptr, nullptr));

        store.FormatLimit(text, altitude, record->LowerKind(), record->LowerValue());
        store.FormatLimit(text, altitude, record->UpperKind(), record->UpperValue());
        CAirspaceContainer::FormatType(text, altitude, record->TypeByte());

        if (i % 2 == 0) {
            store.MarkRecord(record, 1000 + i);
        } else {
            store.UnmarkRecord(record);
        }
    }
    // With no drawing pass every record is visible, and with no area every one is near.
    FUZZ_CHECK(store.FindNear({}, nullptr, nullptr) == count);

    // The warning scan, time standing still for it: every call sweeps to the end or stops at
    // a record it reports.
    CSettings& settings = fuzz::LiveSettings();
    settings.warnings.airspaceShowWarnings = true;
    settings.warnings.asWarnMeTime = 120;
    settings.warnings.asWarnMeDis = 500.0;
    settings.warnings.asWarnMeAlt = 100.0;
    settings.warnings.asWarnings.fill(1);
    plat::SetTickSource([] { return 0u; });
    for (int i = 0; i < std::min(count, 4); ++i) {
        const AirspaceRecord* record = store.GetRecord(i);
        plane.time = 45123.5 + i / 86400.0;
        plane.longitude = record->West();
        plane.latitude = (static_cast<double>(record->North()) + record->South()) / 2.0;
        plane.groundSpeed = 40.0;
        plane.track = 1.5;
        plane.baroAltitude = 500.0 * i;
        const int result = store.CheckWarnings(plane);
        FUZZ_CHECK(result >= -1 && result < count);
        FUZZ_CHECK(store.GetScanPosition() <= static_cast<std::uint32_t>(count));
    }
    plat::SetTickSource({});

    int negative = 0;
    for (int i = 0; i < count; ++i) {
        negative += store.GetDeactivation(store.GetRecord(i)) < 0 ? 1 : 0;
    }
    FUZZ_CHECK(store.GetMarkedCount() == negative);
    return 0;
}
