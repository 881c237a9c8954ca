#include "navdata/task/TextFields.h"

#include "core/geo/Units.h"
#include "core/text/Format.h"

#include <cmath>

double StoredLengthOr(std::wstring_view value, double current) {
    if (value.find_first_of(L"0123456789") == std::wstring_view::npos) {
        return current;
    }
    const double length = ParseLengthOr(value, current, 1.0);
    return std::isfinite(length) ? length : current;
}

bool TakeFileCoordinate(double (*parse)(std::wstring_view, bool&), std::wstring_view value,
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

std::wstring FormatLongitudeFileReadable(double lon) {
    std::wstring text = FormatLongitudeFile(lon, true, false);
    if (text == L"18000.000W") {
        text = L"18000.000E";
    }
    return text;
}
