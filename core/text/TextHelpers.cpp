#include "core/text/TextHelpers.h"

#include "core/base/ZelTime.h"
#include "core/geo/DisplayMetrics.h"
#include "core/geo/Units.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr double kAutomaticOffset = -100.0;
constexpr double kMsPerDay = 86400000.0;

double DpiY() {
    const int dpi = GetDisplayMetrics().dpiY;
    return dpi > 0 ? dpi : 96.0;
}

// The int range keeps the conversion defined for absurd inputs.
int ToInt(double value) {
    if (!(value > -2147483648.0)) {
        return INT32_MIN;
    }
    if (!(value < 2147483647.0)) {
        return INT32_MAX;
    }
    return static_cast<int>(value);
}

} // namespace

std::wstring CleanDisplayText(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'&' && i + 1 < text.size() && text[i + 1] == L'&') {
            out += L'&';
            ++i;
        } else if (static_cast<std::uint32_t>(c) >= 32) {
            out += c;
        }
    }
    return out;
}

int FontHeightToPoints(int height) {
    const int points = ToInt(std::trunc(0.5 - height * 72.0 / DpiY()));
    return points == INT32_MIN ? INT32_MAX : std::abs(points);
}

int PointsToFontHeight(int points) {
    const int height = ToInt(std::trunc(points * DpiY() / 72.0 + 0.5));
    return height == INT32_MIN ? INT32_MAX : -height;
}

std::wstring UtcOffsetToText(const ComboTableRow* table, double offsetDays) {
    if (table == nullptr || table[0].id < 0) {
        return std::wstring();
    }
    const auto textOf = [](const ComboTableRow& row) {
        return row.text != nullptr ? std::wstring(row.text) : std::wstring();
    };
    if (!(offsetDays > -1.0 && offsetDays < 1.0)) {
        return textOf(table[0]);
    }
    auto ms = static_cast<std::int64_t>(RoundHalfUp(offsetDays * kMsPerDay));
    ms += ms < 0 ? -10 : 10;
    const std::int64_t hours = ms / 1000 / 60 / 60;
    const std::wstring key = StrPrintf(L"%d", static_cast<int>(hours));
    for (const ComboTableRow* row = table; row->id >= 0; ++row) {
        if (row->text != nullptr && CStrList::EqualNoCase(row->text, key)) {
            return textOf(*row);
        }
    }
    return textOf(table[0]);
}

double UtcOffsetFromText(const ComboTableRow* row, std::wstring_view text) {
    if (row == nullptr || row->id < 0 || row->text == nullptr ||
        !CStrList::EqualNoCase(row->text, text)) {
        return kAutomaticOffset;
    }
    bool err = false;
    const std::int32_t hours = ParseInt(text, err);
    return hours * 3600000.0 / kMsPerDay;
}
