// The texts of a waypoint that come from files and devices: the point line of a route-owned
// point (the zmp file's related tasks), and names made fit for a device's rules. A point keeps
// only coordinates on the globe and finite elevations, and what it writes reads back into the
// same point; a device name keeps to the device's length and, where it had to be
// transliterated, to plain characters.
//
// The first byte chooses: bits 0-1 the reader (0 a point line as single bytes, 1 as wide
// units, 2 and 3 a device name as wide units); for device names the next byte gives the
// longest name (signed), the one after the flags (bit 0 upper case, bit 1 a list of allowed
// characters).
#include "core/types/Unknown.h"
#include "navdata/waypoints/DeviceName.h"
#include "navdata/waypoints/Wp.h"
#include "navdata/waypoints/WpNameRules.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double kMinuteThousandth = std::numbers::pi / 180.0 / 60000.0;

bool Sound(const CWp& wp) {
    const bool lat = IsUnknown(wp.lat) ||
                     (std::isfinite(wp.lat) && std::fabs(wp.lat) <= std::numbers::pi / 2 + 1e-12);
    const bool lon = IsUnknown(wp.lon) ||
                     (std::isfinite(wp.lon) && std::fabs(wp.lon) <= std::numbers::pi + 1e-12);
    return lat && lon && (IsUnknown(wp.elev) || std::isfinite(wp.elev));
}

void ReadPoint(const std::wstring& text) {
    CWp wp;
    wp.ParsePointText(text);
    FUZZ_CHECK(Sound(wp));
    wp.GetColumnText(CWp::kColumnName, 5);
    const std::wstring line = wp.FormatPointLine(7);
    if (line.empty()) {
        FUZZ_CHECK(IsUnknown(wp.lat) || IsUnknown(wp.lon));
        return;
    }
    CWp back;
    FUZZ_CHECK(back.ParsePointText(line));
    FUZZ_CHECK(Sound(back));
    FUZZ_CHECK(std::fabs(back.lat - wp.lat) <= kMinuteThousandth);
    FUZZ_CHECK(std::fabs(back.lon - wp.lon) <= kMinuteThousandth ||
               std::fabs(std::fabs(back.lon - wp.lon) - 2 * std::numbers::pi) <= kMinuteThousandth);
    if (IsUnknown(wp.elev)) {
        FUZZ_CHECK(IsUnknown(back.elev));
    } else {
        FUZZ_CHECK(std::fabs(back.elev - wp.elev) <= 0.05 + 1e-9 * std::fabs(wp.elev));
    }
    FUZZ_CHECK(back.FormatPointLine(7) == line || std::fabs(wp.elev) > 1e9);
}

bool Plain(wchar_t ch) {
    return ch == L' ' || ch == L'_' || (ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'Z') ||
           (ch >= L'a' && ch <= L'z');
}

void MakeDeviceName(const std::wstring& name, std::int8_t maxLength, std::uint8_t flags) {
    CWpNameRules rules;
    rules.maxNameLen = maxLength;
    rules.upperCase = (flags & 1) != 0;
    if ((flags & 2) != 0) {
        rules.allowedChars = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    }
    const std::wstring candidate = DeviceNameCandidate(name, rules);
    FUZZ_CHECK(candidate.size() <= static_cast<std::size_t>(maxLength < 0 ? 0 : maxLength));
    const std::wstring plain = TransliterateCp437(name);
    for (const wchar_t ch : plain) {
        FUZZ_CHECK(Plain(ch));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    switch (data[0] & 3) {
    case 0:
        ReadPoint(fuzz::Widen(fuzz::Bytes(data + 1, size - 1)));
        break;
    case 1:
        ReadPoint(fuzz::WideUnits(fuzz::Bytes(data + 1, size - 1)));
        break;
    default:
        MakeDeviceName(fuzz::WideUnits(fuzz::Bytes(data + 3, size - 3)),
                       static_cast<std::int8_t>(data[1]), data[2]);
        break;
    }
    return 0;
}
