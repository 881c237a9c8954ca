/*
 * Converts between texts and radians, metres or whole seconds. The parsers cut a text into its
 * number parts, let the converter read each one and then scale the result; one error flag can be
 * passed through several reads, as a good read does not clear it. The converter's distance unit is
 * fixed on construction, and its factor comes from ParseLength, so displayed and parsed distances
 * rest on the same suffix table.
 */
#include "gpsrlink/units/UnitConverter.h"

#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/Format.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "core/types/Unknown.h"

#include <cmath>
#include <langinfo.h>
#include <limits>
#include <locale.h>

namespace gpsr {

namespace {

// Both names must match an entry of kLengthSuffixes once upper-cased, as the constructor parses
// them to get its factor.
constexpr wchar_t kKilometres[] = L"km";
constexpr wchar_t kMiles[] = L"ml";

// The text must be in upper case, since it is searched for in an upper-cased copy.
struct LengthSuffix {
    const wchar_t* text;
    double metresPerUnit;
};

// Searched in this order, each anywhere in the upper-cased text: the first found wins, not the
// first by position (so "5MILES" is cut at its M).
constexpr LengthSuffix kLengthSuffixes[] = {
    {L"KM", 1000.0}, {L"ML", 1609.343}, {L"NM", 1853.181}, {L"F", 0.3048}, {L"PIED", 0.3048},
    {L"IN", 0.0254}, {L"\"", 0.0254},   {L"MM", 0.001},    {L"CM", 0.01},  {L"M", 1.0},
};

struct DurationSuffix {
    const wchar_t* text;
    double secondsPerUnit;
};

// Matched in the case given.
constexpr DurationSuffix kDurationSuffixes[] = {
    {L"s", 1.0},
    {L"sec", 1.0},
    {L"min", 60.0},
    {L"h", 3600.0},
};

std::wstring_view Trim(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::CSpace);
}

// Reads fixed columns: "4730.500N" gives 47, 30 and 500, so (2820000 + 30000 + 500) / 60000 =
// 47.50833 degrees. The text "N/A" is caught first, before its letters could count as damaged
// digits.
double ParseFileCoordinate(const CUnitConverter& converter, std::wstring_view text, bool* error,
                           bool latitude) {
    if (text.substr(0, 3) == NotAvailableText) {
        return UnknownValue;
    }
    const int width = latitude ? 2 : 3;
    const double degrees = ParseIgcDigits(converter, text, 0, width, error);
    const double minutes = ParseIgcDigits(converter, text, width, 2, error);
    // Width + 3 steps over the decimal point, which stands at width + 2.
    const double thousandths = ParseIgcDigits(converter, text, width + 3, 3, error);
    double value = (degrees * 60000.0 + minutes * 1000.0 + thousandths) * (1.0 / 60000.0);
    const std::size_t letter = latitude ? 8 : 9;
    if (text.size() > letter && text[letter] == (latitude ? L'S' : L'W')) {
        value = -value;
    }
    // Checked while the value is still in degrees. 180 E passes and 180 W does not, so that
    // meridian has a single value.
    const bool outOfRange =
        latitude ? (value > 90.0 || value < -90.0) : (value > 180.0 || value <= -180.0);
    if (outOfRange && error) {
        *error = true;
    }
    return value * kRadiansPerDegree;
}

} // namespace

// Builds a locale object for the measurement category alone from the user's environment, leaving
// the program's own locale as it is.
std::wstring LocaleMeasurementSystem() {
    locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return L"0";
    }
    // glibc answers 1 for metric and 2 for U.S. units.
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    // The answer is a byte holding the number itself, not the digit '2'. It belongs to the locale
    // object, so it is read before freelocale.
    const bool us = value != nullptr && value[0] == 2;
    freelocale(locale);
    return us ? L"1" : L"0";
}

CUnitConverter::CUnitConverter() : CUnitConverter(LocaleMeasurementSystem()) {}

CUnitConverter::CUnitConverter(std::wstring_view measurementSystem)
    : m_distanceUnit(!measurementSystem.empty() && measurementSystem[0] == L'1' ? kMiles
                                                                                : kKilometres) {
    // Parsing "1.0000km" gives 1000 metres and so a factor of 0.001. This works during
    // construction because m_distanceUnit is already set and ParseLength does not use
    // m_distanceFactor.
    const double metres =
        ParseLength(*this, StrPrintf(L"%.4f%s", 1.0, m_distanceUnit.c_str()), 1.0);
    m_distanceFactor = 1.0 / metres;
}

CUnitConverter::~CUnitConverter() = default;

// The leading :: reaches the global function; without it the name would resolve to this one, which
// takes a converter first.
std::wstring FormatLatitudeFile(const CUnitConverter& /*converter*/, double latitude,
                                bool zmpForm) {
    return ::FormatLatitudeFile(latitude, zmpForm, false);
}

std::wstring FormatLongitudeFile(const CUnitConverter& /*converter*/, double longitude,
                                 bool zmpForm) {
    return ::FormatLongitudeFile(longitude, zmpForm, false);
}

double ParseLatitudeFile(const CUnitConverter& converter, std::wstring_view text, bool* error) {
    return ParseFileCoordinate(converter, text, error, true);
}

double ParseLongitudeFile(const CUnitConverter& converter, std::wstring_view text, bool* error) {
    return ParseFileCoordinate(converter, text, error, false);
}

std::int32_t ParseIgcDigits(const CUnitConverter& converter, std::wstring_view text, int start,
                            int count, bool* error) {
    std::wstring_view part = text;
    if (start >= 0) {
        const auto from = static_cast<std::size_t>(start);
        // substr throws for a start beyond the end, so a short text becomes an empty part here.
        part = from >= text.size() ? std::wstring_view{} : text.substr(from);
        if (count >= 0) {
            part = part.substr(0, static_cast<std::size_t>(count));
        }
    }
    return converter.TextToInt(part, 0, error);
}

// "1500FT" is cut at the F and gives 1500 * 0.3048 = 457.2. A plain "12.5" with a default factor
// of 0.001 is multiplied by 1 / 0.001 and gives 12500.
double ParseLength(const CUnitConverter& converter, std::wstring_view text, double defaultFactor,
                   bool* error) {
    // Upper-casing maps one character to one, so a position in the copy holds for the text.
    const std::wstring upper = CStrList::ToUpper(text);
    std::size_t cut = text.size();
    // A zero or broken factor would turn every plain number into infinity.
    double multiplier =
        defaultFactor != 0.0 && std::isfinite(defaultFactor) ? 1.0 / defaultFactor : 1.0;
    // The bare M has to be tried last: tried earlier, it would cut "5KM" after the K and leave
    // "5K" as the number.
    for (const LengthSuffix& suffix : kLengthSuffixes) {
        const std::size_t at = upper.find(suffix.text);
        if (at != std::wstring::npos) {
            cut = at;
            multiplier = suffix.metresPerUnit;
            break;
        }
    }
    return converter.TextToDouble(text.substr(0, cut), 0.0, error) * multiplier;
}

double ParseLengthOr(const CUnitConverter& converter, std::wstring_view text, double defaultValue,
                     double defaultFactor) {
    // Must start out false, since ParseLength only ever sets it.
    bool error = false;
    const double value = ParseLength(converter, text, defaultFactor, &error);
    return error ? defaultValue : value;
}

// The unknown value is tested before scaling, which would change it. The unit is added to it as
// well, giving "---km".
std::wstring FormatDistanceFmt(const CUnitConverter& converter, std::wstring_view format,
                               double distance, bool withUnit) {
    std::wstring text = IsUnknown(distance)
                            ? std::wstring(L"---")
                            : StrPrintf(format, distance * converter.DistanceFactor());
    if (withUnit) {
        text += converter.DistanceUnit();
    }
    return text;
}

// A colon selects the h:mm form; otherwise the number is scaled by its suffix, "1.5h" giving 1.5 *
// 3600 = 5400, and a number without one counts as seconds.
std::int32_t ParseDuration(const CUnitConverter& converter, std::wstring_view text, bool* error) {
    const std::wstring_view t = Trim(text);
    const std::size_t colon = t.find(L':');
    if (colon == std::wstring_view::npos) {
        std::size_t cut = t.size();
        double multiplier = 1.0;
        for (const DurationSuffix& suffix : kDurationSuffixes) {
            const std::size_t at = t.find(suffix.text);
            if (at != std::wstring_view::npos) {
                cut = at;
                multiplier = suffix.secondsPerUnit;
                break;
            }
        }
        const double seconds = converter.TextToDouble(t.substr(0, cut), 0.0, error) * multiplier;
        // Halves round up: "2.5" gives 3.
        return ClampToInt32(std::floor(seconds + 0.5));
    }
    // Held in 64 bits because hours * 3600 leaves the 32-bit range from 596524 hours on.
    const std::int64_t hours = converter.TextToInt(Trim(t.substr(0, colon)), 0, error);
    const std::wstring_view rest = t.substr(colon + 1);
    const std::size_t second = rest.find(L':');
    // Without a second colon the count is npos and takes all the rest. Empty minutes count as 0,
    // so "2:" gives 7200.
    const std::wstring_view minutesText = Trim(rest.substr(0, second));
    const std::int64_t minutes =
        minutesText.empty() ? 0 : converter.TextToInt(minutesText, 0, error);
    // "1:30" has no seconds part: that is no error.
    const std::wstring_view secondsText =
        second == std::wstring_view::npos ? std::wstring_view{} : Trim(rest.substr(second + 1));
    const std::int64_t seconds =
        secondsText.empty() ? 0 : converter.TextToInt(secondsText, 0, error);
    // "1:30:15" adds up to 3600 + 1800 + 15 = 5415.
    return ClampToInt32(static_cast<double>(hours * 3600 + minutes * 60 + seconds));
}

} // namespace gpsr
