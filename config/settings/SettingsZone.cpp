#include "config/settings/SettingsZone.h"

#include "core/base/ZelTime.h" // RoundHalfUp
#include "core/codec/TextBasics.h"
#include "core/io/FileParser.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"

#include <climits>
#include <cmath>

namespace {

// Whole metres of a parsed length, kept within the int range (a stored text may hold any
// number).
std::int32_t ToMetres(double value, std::int32_t current) {
    if (!std::isfinite(value)) {
        return current;
    }
    const double rounded = RoundHalfUp(value);
    if (rounded >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (rounded <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<std::int32_t>(rounded);
}

int WholeDegrees(double radians) {
    const double degrees = RoundHalfUp(radians * kDegreesPerRadian);
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1e9) {
        return 0;
    }
    return static_cast<int>(degrees);
}

// The length parser reads a text without digits as 0; such a value is not a length.
double LengthOr(const std::wstring& value, double current) {
    if (value.find_first_of(L"0123456789") == std::wstring::npos) {
        return current;
    }
    return ParseLengthOr(value, current, 1.0);
}

bool Contains(const std::wstring& text, std::wstring_view part) {
    return text.find(part) != std::wstring::npos;
}

// A centre coordinate off the globe (beyond 90 degrees of latitude or 180 of longitude) is
// refused and leaves the centre unknown: kept, it would be written back as a text that no
// longer reads.
bool TakeCoordinate(double (*parse)(std::wstring_view, bool&), const std::wstring& value,
                    double& coordinate) {
    bool err = false;
    const double v = parse(value, err);
    if (err || !std::isfinite(v)) {
        coordinate = UnknownValue;
        return false;
    }
    coordinate = v;
    return true;
}

} // namespace

std::wstring CSettingsZone::FormatText(int index, std::wstring_view prefix) const {
    std::wstring text =
        StrPrintf(L"%s=%d,Style=%d,R1=%s,A1=%d,R2=%s,A2=%d,A12=%s,Maxa=%s", std::wstring(prefix),
                  index, style, FormatDistanceFmt(L"%.3f", r1, true), WholeDegrees(a1),
                  FormatDistanceFmt(L"%.3f", r2, true), WholeDegrees(a2),
                  StrPrintf(L"%.1f", a12 * kDegreesPerRadian), StrPrintf(L"%.0fm", maxa));
    if (line) {
        text += L",Line=1";
    }
    if (aat) {
        text += L",AAT=1";
        if (lat != UnknownValue) {
            text += L",Lat=" + FormatLatitudeFile(lat, true, false);
        }
        if (lon != UnknownValue) {
            text += L",Lon=" + FormatLongitudeFile(lon, true, false);
        }
    }
    return text;
}

bool CSettingsZone::ParseText(std::wstring_view text) {
    Reset();
    CFileParser parser{std::wstring(text), 100};
    if (!parser.ParseLine()) {
        return false;
    }
    bool ok = true;
    for (int i = 1; i < parser.GetFieldCount(); ++i) {
        const std::wstring field = parser.GetFieldText(i);
        const std::size_t eq = field.find(L'=');
        if (eq == std::wstring::npos) {
            continue;
        }
        const std::wstring key =
            codec::UpperInProcessLocale(std::wstring_view(field).substr(0, eq));
        const std::wstring value = field.substr(eq + 1);
        useDefaults = false;
        if (Contains(key, L"MAXA")) {
            const double v = LengthOr(value, maxa);
            if (std::isfinite(v)) {
                maxa = v;
            }
        } else if (key == L"R1") {
            r1 = ToMetres(LengthOr(value, r1), r1);
        } else if (key == L"R2") {
            r2 = ToMetres(LengthOr(value, r2), r2);
        } else if (key == L"A1") {
            a1 = ParseIntOr(value, WholeDegrees(a1)) * kRadiansPerDegree;
        } else if (key == L"A2") {
            a2 = ParseIntOr(value, WholeDegrees(a2)) * kRadiansPerDegree;
        } else if (key == L"A12") {
            const double v = ParseDouble(value) * kRadiansPerDegree;
            if (std::isfinite(v)) {
                a12 = v;
            }
        } else if (Contains(key, L"STYLE")) {
            style = ParseIntOr(value, style);
        } else if (Contains(key, L"LINE")) {
            line = true;
        } else if (Contains(key, L"LAT")) {
            ok = TakeCoordinate(ParseLatitudeFile, value, lat) && ok;
        } else if (Contains(key, L"LON")) {
            ok = TakeCoordinate(ParseLongitudeFile, value, lon) && ok;
        } else if (Contains(key, L"AAT")) {
            aat = true;
        }
    }
    return ok;
}
