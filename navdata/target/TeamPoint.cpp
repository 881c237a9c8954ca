#include "navdata/target/TeamPoint.h"

#include "config/settings/Settings.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Geometry.h"
#include "core/text/Base36.h"
#include "navdata/target/TargetData.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int kRadix = 36;
// Bearing units per full turn: two base-36 digits.
constexpr int kBearingUnits = kRadix * kRadix;
constexpr double kMetresPerUnit = 100.0;
constexpr wchar_t kNoCode[] = L"----";

// (d + shift) mod 36 and (d - shift) mod 36, in 0..35 for any shift (the smallest int32
// included, which has no negative).
int Shifted(int d, std::int32_t shift) {
    return ((d + shift % kRadix) % kRadix + kRadix) % kRadix;
}
int Unshifted(int d, std::int32_t shift) {
    return ((d - shift % kRadix) % kRadix + kRadix) % kRadix;
}

} // namespace

TeamSettings TeamSettings::Live() {
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return TeamSettings{};
    }
    return TeamSettings{settings->team.origLon, settings->team.origLat, settings->team.pwd};
}

void CTeamPoint::FillTargetData(CTargetData& target) const {
    Decode(target, code);
    target.kind = kTargetTeamCode;
    target.source = nullptr;
    target.name = code;
}

std::wstring CTeamPoint::EncodeNumber(std::int64_t value, std::int32_t shift) {
    if (value < 0) {
        value = 0;
    }
    std::wstring digits;
    do {
        digits.insert(digits.begin(),
                      Base36Digit(Shifted(static_cast<int>(value % kRadix), shift)));
        value /= kRadix;
    } while (value > 0);
    return digits;
}

std::int32_t CTeamPoint::DecodeNumber(std::wstring_view text, std::int32_t shift) {
    if (text.empty()) {
        return UnknownInt;
    }
    std::int64_t result = 0;
    for (const wchar_t ch : text) {
        const int v = Base36Value(codec::AsciiUpper(ch));
        if (IsUnknown(v)) {
            return UnknownInt;
        }
        result = result * kRadix + Unshifted(v, shift);
        if (result > std::numeric_limits<std::int32_t>::max()) {
            return UnknownInt;
        }
    }
    return static_cast<std::int32_t>(result);
}

void CTeamPoint::CleanCode(std::wstring& text, int maxLength) {
    std::wstring clean;
    for (const wchar_t ch : text) {
        const wchar_t upper = codec::AsciiUpper(ch);
        if (!IsUnknown(Base36Value(upper))) {
            clean.push_back(upper);
        }
    }
    if (maxLength >= 0 && clean.size() > static_cast<std::size_t>(maxLength)) {
        clean.resize(static_cast<std::size_t>(maxLength));
    }
    text = std::move(clean);
}

std::wstring CTeamPoint::Encode(double lon, double lat, const TeamSettings& team) {
    if (IsUnknown(lon) || IsUnknown(lat) || IsUnknown(team.origLon) || IsUnknown(team.origLat)) {
        return kNoCode;
    }
    double d = UnknownValue;
    double b = UnknownValue;
    if (!DistanceBearing(d, b, GeoPoint{team.origLat, team.origLon}, GeoPoint{lat, lon})) {
        return kNoCode;
    }
    // A bearing a hair below the full turn may round up to it: that is bearing 0 again.
    const auto units = static_cast<std::int64_t>(b * kBearingUnits / (2.0 * std::numbers::pi));
    std::wstring text = EncodeNumber(units % kBearingUnits, team.pwd);
    if (text.size() == 1) {
        text.insert(text.begin(), Base36Digit(Shifted(0, team.pwd)));
    }
    // A distance on the sphere is at most half its circumference: it fits.
    return text + EncodeNumber(static_cast<std::int64_t>(d / kMetresPerUnit), team.pwd);
}

bool CTeamPoint::Decode(CTargetData& target, std::wstring_view code, const TeamSettings& team) {
    target.Reset();
    if (code.size() < 3 || IsUnknown(team.origLon) || IsUnknown(team.origLat)) {
        return false;
    }
    const std::int32_t a = DecodeNumber(code.substr(0, 2), team.pwd);
    const std::int32_t r = DecodeNumber(code.substr(2), team.pwd);
    if (IsUnknown(a) || IsUnknown(r)) {
        return false;
    }
    const double bearing = a * 2.0 * std::numbers::pi / kBearingUnits;
    const double distance = r * kMetresPerUnit;
    const GeoPoint p = DestinationPoint(GeoPoint{team.origLat, team.origLon}, distance, bearing);
    target.lon = p.lon;
    target.lat = p.lat;
    return true;
}
