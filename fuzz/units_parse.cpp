// Typed values as the dialogs and files give them to the unit parsers: numbers, integers,
// IGC digit columns, lengths, speeds, pressures, wing loads, angles, display and file
// coordinates, durations and unit suffixes. The first byte chooses the display unit factor
// and the columns of the ranged readers. Coordinates that do not report an error lie on the
// globe.
#include "core/geo/Units.h"
#include "support/FuzzInput.h"

#include <cmath>
#include <numbers>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const std::wstring text = (mode & 1) ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    constexpr double kFactors[] = {1.0, 0.001, 3.2808399, 0.0, -1.0, 1e300, 1e-300, NAN};
    const double factor = kFactors[(mode >> 1) & 7];
    const int start = (mode >> 4) - 2;
    const int length = (mode & 0x0F) - 3;

    ParseDouble(text);
    ParseDoubleAt(text, start, length);
    bool err = false;
    ParseInt(text, err);
    ParseIntOr(text, -5);
    ParseIgcDigits(text, start, length, -7);
    ParseLength(text, err, factor);
    ParseLengthOrAt(text, start, length, 1.0, factor);
    ParseSpeed(text, err, factor);
    ParsePressure(text, err, factor);
    ParseWingLoad(text, err, factor);
    ParseScaled(text, err, factor);
    ParseAngle(text, err);
    TextIsTrue(text);
    ParseDuration(text);
    FindSubstring(text, L"km");

    for (bool latitude : {true, false}) {
        const double limit = latitude ? std::numbers::pi / 2 : std::numbers::pi;
        bool bad = false;
        const double display = latitude ? ParseLatitude(text, bad) : ParseLongitude(text, bad);
        if (!bad && display != UnknownValue) {
            FUZZ_CHECK(std::fabs(display) <= limit + 1e-12);
        }
        bad = false;
        const double file = latitude ? ParseLatitudeFile(text, bad) : ParseLongitudeFile(text, bad);
        if (!bad && file != UnknownValue) {
            FUZZ_CHECK(std::fabs(file) <= limit + 1e-12);
        }
    }

    std::wstring number = text;
    std::wstring unit;
    SplitUnitSuffix(number, unit);
    FUZZ_CHECK(number.size() + unit.size() <= text.size());
    return 0;
}
