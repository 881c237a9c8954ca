#include "core/text/Format.h"

#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "core/text/LoadStr.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/types/Unknown.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr wchar_t kDegreeSign = L'\u00B0';
constexpr double kThousandthMinutesPerRadian = 3437746.770784939;

// A rounded or truncated value as an int, false when it does not fit (or is not a number):
// coordinates and bearings far outside their range must not reach an undefined conversion.
bool FitsInt(double value, int& out) {
    if (!(value > -2147483648.0 && value < 2147483647.0)) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

std::wstring WithUnit(std::wstring text, const UnitSetting& unit, bool withUnit) {
    if (withUnit) {
        text += unit.name;
    }
    return text;
}

// The short display forms: the first format below the first threshold, the second below the
// second, else the third. Thresholds compare the signed display value.
std::wstring FormatStepped(UnitQuantity quantity, double value, bool withUnit,
                           const wchar_t* below1, double threshold1, const wchar_t* below2,
                           double threshold2, const wchar_t* above) {
    const auto units = Units();
    const UnitSetting& unit = units->Get(quantity);
    if (IsUnknown(value)) {
        return WithUnit(L"---", unit, withUnit);
    }
    const double display = value * unit.factor;
    const wchar_t* format = display < threshold1 ? below1 : (display < threshold2 ? below2 : above);
    return WithUnit(StrPrintf(format, display), unit, withUnit);
}

std::wstring Placeholder(int format, bool latitude) {
    switch (format) {
    case 1:
        return latitude ? L"N--\u00B0--.---'" : L"E---\u00B0--.---'";
    case 2:
        return latitude ? L"N--.----\u00B0" : L"E---.----\u00B0";
    default:
        return latitude ? L"N--\u00B0--'--\"" : L"E---\u00B0--'--\"";
    }
}

std::wstring FormatDisplayCoordinate(double angle, bool latitude) {
    const auto units = Units();
    int format = units->latLonFormat;
    if (format < 0 || format > 2) {
        format = 0;
    }
    if (IsUnknown(angle)) {
        return Placeholder(format, latitude);
    }
    double degrees = angle * kDegreesPerRadian;
    wchar_t letter = latitude ? L'N' : L'E';
    if (degrees < 0) {
        letter = latitude ? L'S' : L'W';
        degrees = -degrees;
    }
    const wchar_t* degreeFormat = latitude ? L"%c%02d\u00B0" : L"%c%03d\u00B0";
    switch (format) {
    case 0: {
        int s = 0;
        if (!FitsInt(RoundHalfUp(degrees * 3600.0), s)) {
            return Placeholder(format, latitude);
        }
        return StrPrintf(degreeFormat, letter, s / 3600) +
               StrPrintf(L"%02d%c%02d%c", (s % 3600) / 60, L'\'', s % 60, L'"');
    }
    case 1: {
        int m = 0;
        if (!FitsInt(RoundHalfUp(degrees * 60000.0), m)) {
            return Placeholder(format, latitude);
        }
        return StrPrintf(degreeFormat, letter, m / 60000) +
               StrPrintf(L"%06.3f%c", (m % 60000) * 0.001, L'\'');
    }
    default: {
        const double rounded = RoundHalfUp(degrees * 10000.0);
        if (!std::isfinite(rounded)) {
            return Placeholder(format, latitude);
        }
        return StrPrintf(latitude ? L"%c%07.4f%c" : L"%c%08.4f%c", letter, rounded * 0.0001,
                         kDegreeSign);
    }
    }
}

std::wstring FormatFileCoordinate(double angle, bool latitude, bool withPoint, bool withComma) {
    int rounded = 0;
    if (IsUnknown(angle) || !FitsInt(RoundHalfUp(angle * kThousandthMinutesPerRadian), rounded)) {
        return NotAvailableText;
    }
    const int m = rounded < 0 ? -rounded : rounded;
    std::wstring text = StrPrintf(latitude ? L"%02d" : L"%03d", m / 60000);
    if (withPoint) {
        text += StrPrintf(L"%06.3f", (m % 60000) * 0.001);
    } else {
        text += StrPrintf(L"%05.0f", static_cast<double>(m % 60000));
    }
    if (withComma) {
        text += L',';
    }
    text += angle < 0 ? (latitude ? L'S' : L'W') : (latitude ? L'N' : L'E');
    return text;
}

// The buffer forms truncate toward zero and take the letter from the sign of the truncated
// value.
std::wstring BufferCoordinate(double angle, bool latitude, bool withPoint) {
    int m = 0;
    if (IsUnknown(angle) || !FitsInt(std::trunc(angle * kThousandthMinutesPerRadian), m)) {
        return NotAvailableText;
    }
    const wchar_t letter = m < 0 ? (latitude ? L'S' : L'W') : (latitude ? L'N' : L'E');
    const int magnitude = m < 0 ? -m : m;
    if (withPoint) {
        return StrPrintf(latitude ? L"%02d%06.3f%c" : L"%03d%06.3f%c", magnitude / 60000,
                         (magnitude % 60000) * 0.001, letter);
    }
    return StrPrintf(latitude ? L"%02d%05d%c" : L"%03d%05d%c", magnitude / 60000, magnitude % 60000,
                     letter);
}

template <class Ch> std::size_t CopyToBuffer(std::span<Ch> buffer, const std::wstring& text) {
    if (buffer.empty()) {
        return 0;
    }
    const std::size_t count = text.size() < buffer.size() - 1 ? text.size() : buffer.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        // The forms hold only ASCII characters.
        buffer[i] = static_cast<Ch>(text[i]);
    }
    buffer[count] = Ch(0);
    return count;
}

} // namespace

std::wstring FormatQuantity(UnitQuantity quantity, std::wstring_view format, double value,
                            bool withUnit) {
    const auto units = Units();
    const UnitSetting& unit = units->Get(quantity);
    if (IsUnknown(value)) {
        return WithUnit(L"---", unit, withUnit);
    }
    return WithUnit(StrPrintf(format, value * unit.factor), unit, withUnit);
}

std::wstring FormatDistanceFmt(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::Distance, format, value, withUnit);
}
std::wstring FormatAltitude(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::Altitude, format, value, withUnit);
}
std::wstring FormatVario(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::Vario, format, value, withUnit);
}
std::wstring FormatSpeed(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::Speed, format, value, withUnit);
}
std::wstring FormatXcSpeed(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::XcSpeed, format, value, withUnit);
}
std::wstring FormatPressure(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::Pressure, format, value, withUnit);
}
std::wstring FormatWingLoad(std::wstring_view format, double value, bool withUnit) {
    return FormatQuantity(UnitQuantity::WingLoad, format, value, withUnit);
}

std::wstring FormatDistance(double value, bool withUnit) {
    return FormatStepped(UnitQuantity::Distance, value, withUnit, L"%.2f", 10.0, L"%.1f", 100.0,
                         L"%.0f");
}

std::wstring FormatVarioSigned(double value, bool withUnit) {
    return FormatStepped(UnitQuantity::Vario, value, withUnit, L"%+.1f", 100.0, L"%+.0f", 100.0,
                         L"%+.0f");
}

std::wstring FormatSpeedShort(double value, bool withUnit) {
    return FormatStepped(UnitQuantity::Speed, value, withUnit, L"%.1f", 10.0, L"%.0f", 10.0,
                         L"%.0f");
}

std::wstring FormatXcSpeedShort(double value, bool withUnit) {
    return FormatStepped(UnitQuantity::XcSpeed, value, withUnit, L"%.1f", 10.0, L"%.0f", 10.0,
                         L"%.0f");
}

std::wstring FormatWingLoadShort(double value, bool withUnit) {
    return FormatStepped(UnitQuantity::WingLoad, value, withUnit, L"%.1f", 10.0, L"%.0f", 10.0,
                         L"%.0f");
}

std::wstring FormatGlideRatio(double ratio) {
    if (IsUnknown(ratio)) {
        return NotAvailableText;
    }
    const double magnitude = std::fabs(ratio);
    if (magnitude < 20.0) {
        return StrPrintf(L"%.1f", ratio);
    }
    if (magnitude < 999.0) {
        return StrPrintf(L"%.0f", ratio);
    }
    return L"INF";
}

std::wstring FormatGlideRatioOf(double distance, double height) {
    if (height == 0.0) {
        return L"INF";
    }
    return FormatGlideRatio(distance / height);
}

std::wstring FormatBearing(double bearing, bool degreeSign, bool zeroAs360) {
    std::wstring text;
    int degrees = 0;
    // Truncation toward zero after adding a full turn; a bearing more than a turn below zero
    // is brought into 0..359 as well instead of showing a negative number.
    const double whole = std::trunc(bearing * kDegreesPerRadian + 360.0);
    if (IsUnknown(bearing) || !std::isfinite(whole)) {
        text = L"---";
    } else {
        double wrapped = std::fmod(whole, 360.0);
        if (wrapped < 0) {
            wrapped += 360.0;
        }
        degrees = static_cast<int>(wrapped);
        if (degrees == 0 && zeroAs360) {
            degrees = 360;
        }
        text = StrPrintf(L"%d", degrees);
    }
    if (degreeSign) {
        text += kDegreeSign;
    }
    return text;
}

std::wstring BearingToCompass(double bearing) {
    static constexpr struct {
        double below;
        unsigned int id;
        const wchar_t* text;
    } kSectors[] = {
        {22.5, 45515, L"N"},  {67.5, 45516, L"NE"},  {112.5, 45517, L"E"}, {157.5, 45518, L"SE"},
        {202.5, 45519, L"S"}, {247.5, 45520, L"SW"}, {292.5, 45521, L"W"}, {337.5, 45522, L"NW"},
    };
    const double degrees =
        ModFloor(bearing + 4.0 * std::numbers::pi, 2.0 * std::numbers::pi) * kDegreesPerRadian;
    for (const auto& sector : kSectors) {
        if (degrees < sector.below) {
            return LoadStr(sector.id, sector.text);
        }
    }
    return LoadStr(kSectors[0].id, kSectors[0].text);
}

std::wstring FormatDegrees(double angle, int decimals) {
    return StrPrintf(L"%.*f%c", decimals, angle * kDegreesPerRadian, kDegreeSign);
}

std::wstring FormatLatitude(double angle) {
    return FormatDisplayCoordinate(angle, true);
}

std::wstring FormatLongitude(double angle) {
    return FormatDisplayCoordinate(angle, false);
}

std::wstring FormatLatitudeFile(double angle, bool withPoint, bool withComma) {
    return FormatFileCoordinate(angle, true, withPoint, withComma);
}

std::wstring FormatLongitudeFile(double angle, bool withPoint, bool withComma) {
    return FormatFileCoordinate(angle, false, withPoint, withComma);
}

std::size_t FormatLatitudeBuf(std::span<wchar_t> buffer, double angle, bool withPoint) {
    return CopyToBuffer(buffer, BufferCoordinate(angle, true, withPoint));
}

std::size_t FormatLongitudeBuf(std::span<wchar_t> buffer, double angle, bool withPoint) {
    return CopyToBuffer(buffer, BufferCoordinate(angle, false, withPoint));
}

std::size_t FormatLatitudeBuf(std::span<char> buffer, double angle, bool withPoint) {
    return CopyToBuffer(buffer, BufferCoordinate(angle, true, withPoint));
}

std::size_t FormatLongitudeBuf(std::span<char> buffer, double angle, bool withPoint) {
    return CopyToBuffer(buffer, BufferCoordinate(angle, false, withPoint));
}
