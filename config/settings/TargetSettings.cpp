#include "config/settings/TargetSettings.h"

#include "config/settings/Settings.h"
#include "config/store/ZelConfig.h"
#include "core/codec/TextBasics.h"
#include "navdata/target/TargetData.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace {

constexpr std::wstring_view kSection = L"Target";
constexpr std::wstring_view kUnitDegrees = L"deg";

// Within the globe: longitude above -pi up to pi, latitude -pi/2 to pi/2 with both ends. A
// coordinate that is not a number is outside (every comparison with it fails).
bool OnTheGlobe(double lat, double lon) {
    constexpr double pi = std::numbers::pi;
    return lon > -pi && lon <= pi && lat >= -pi / 2.0 && lat <= pi / 2.0;
}

} // namespace

void ReadTarget(const CSettings& settings, CTargetData& target) {
    CZelConfig* store = settings.GetConfig();
    if (store == nullptr) {
        return;
    }
    const std::wstring unit = codec::UnicodeUpper(store->GetString(kSection, L"LaLoUnit", L""));
    target.Reset();
    target.kind = store->GetInt(kSection, L"Source", target.kind);
    target.name = store->GetString(kSection, L"Name", target.name);
    target.code = store->GetString(kSection, L"Code", target.code);
    target.desc = store->GetString(kSection, L"Desc", target.desc);
    if (unit == L"DEG") {
        target.lat = store->GetAngle(kSection, L"Lat", target.lat);
        target.lon = store->GetAngle(kSection, L"Lon", target.lon);
    } else {
        target.lat = store->GetDouble(kSection, L"Lat", target.lat);
        target.lon = store->GetDouble(kSection, L"Lon", target.lon);
    }
    target.elev = store->GetDouble(kSection, L"Elev", target.elev);
    if (!OnTheGlobe(target.lat, target.lon)) {
        target.Reset();
    }
}

bool WriteTarget(const CSettings& settings, const CTargetData& target) {
    CZelConfig* store = settings.GetConfig();
    if (store == nullptr) {
        return false;
    }
    bool ok = store->WriteInt(kSection, L"Source", target.kind);
    ok = store->WriteString(kSection, L"Name", target.name) && ok;
    ok = store->WriteString(kSection, L"Code", target.code) && ok;
    ok = store->WriteString(kSection, L"Desc", target.desc) && ok;
    ok = store->WriteAngle(kSection, L"Lat", target.lat) && ok;
    ok = store->WriteAngle(kSection, L"Lon", target.lon) && ok;
    ok = store->WriteDouble(kSection, L"Elev", target.elev) && ok;
    ok = store->WriteString(kSection, L"LaLoUnit", kUnitDegrees) && ok;
    return ok;
}
