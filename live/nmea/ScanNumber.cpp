#include "live/nmea/ScanNumber.h"

#include "core/codec/TextBasics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace {

bool IsBlank(wchar_t c) {
    return codec::IsBlank(c, codec::Blanks::CSpace);
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Bases up to 16.
int DigitValue(wchar_t c, int base) {
    const int d = codec::HexDigitValue(c);
    return d < base ? d : -1;
}

// Whether a decimal number (digits, point, exponent, no sign) that lies outside the double
// range lies below it: the power of ten of its first significant digit is negative. Both a
// long run of zeros after the point and a negative exponent can put it there, and digits
// before the point or a positive exponent can take it back.
bool BelowRange(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    // The exponent saturates far beyond any run of digits a text can hold.
    constexpr std::int64_t kLimit = std::int64_t{1} << 52;
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t k = e + 1;
        const bool negative = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '-' || number[k] == '+')) {
            ++k;
        }
        for (; k < number.size(); ++k) {
            exponent = std::min(kLimit, exponent * 10 + (number[k] - '0'));
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::size_t lead = whole.find_first_not_of('0');
    std::int64_t power = 0;
    if (lead != std::string_view::npos) {
        power = static_cast<std::int64_t>(whole.size() - lead) - 1;
    } else {
        const std::string_view fraction =
            point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
        const std::size_t first = fraction.find_first_not_of('0');
        if (first == std::string_view::npos) {
            return true; // zero
        }
        power = -static_cast<std::int64_t>(first) - 1;
    }
    return power + exponent < 0;
}

} // namespace

bool ScanDouble(std::wstring_view text, double& value, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // The number is read whole, however long: a digit far down a long run (after a hundred
    // leading zeros, or before an exponent) still changes the value, so a cut copy would
    // read as another number.
    std::string buffer;
    auto put = [&](wchar_t c) { buffer.push_back(static_cast<char>(c)); };
    std::size_t j = i;
    bool negative = false;
    if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) {
        negative = text[j] == L'-';
        ++j;
    }
    std::size_t mantissaDigits = 0;
    while (j < text.size() && IsDigit(text[j])) {
        put(text[j++]);
        ++mantissaDigits;
    }
    if (j < text.size() && text[j] == L'.') {
        put(text[j++]);
        while (j < text.size() && IsDigit(text[j])) {
            put(text[j++]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    // An exponent counts only when digits follow it.
    if (j < text.size() && (text[j] == L'e' || text[j] == L'E')) {
        std::size_t k = j + 1;
        if (k < text.size() && (text[k] == L'+' || text[k] == L'-')) {
            ++k;
        }
        if (k < text.size() && IsDigit(text[k])) {
            for (std::size_t m = j; m < k; ++m) {
                put(text[m]);
            }
            j = k;
            while (j < text.size() && IsDigit(text[j])) {
                put(text[j++]);
            }
        }
    }
    double v = 0.0;
    const char* const first = buffer.data();
    const char* const last = first + buffer.size();
    const auto result = std::from_chars(first, last, v, std::chars_format::general);
    if (result.ptr != last && result.ec == std::errc()) {
        return false; // not read whole: no value rather than another one
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the double range: as large as a double gets, or zero for a number too
        // small for it.
        v = BelowRange(buffer) ? 0.0 : std::numeric_limits<double>::max();
    } else if (result.ec != std::errc()) {
        return false;
    }
    value = negative ? -v : v;
    if (used != nullptr) {
        *used = j;
    }
    return true;
}

bool ScanInt(std::wstring_view text, std::int32_t& value, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == L'0') {
        if (i + 2 < text.size() && (text[i + 1] == L'x' || text[i + 1] == L'X') &&
            DigitValue(text[i + 2], 16) >= 0) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    std::int64_t v = 0;
    std::size_t digits = 0;
    while (i < text.size()) {
        const int d = DigitValue(text[i], base);
        if (d < 0) {
            break;
        }
        v = v * base + d;
        if (v > std::int64_t{1} << 32) {
            v = std::int64_t{1} << 32; // saturated: the limit below applies
        }
        ++digits;
        ++i;
    }
    if (digits == 0) {
        return false;
    }
    if (negative) {
        v = -v;
    }
    if (v > std::numeric_limits<std::int32_t>::max()) {
        v = std::numeric_limits<std::int32_t>::max();
    } else if (v < std::numeric_limits<std::int32_t>::min()) {
        v = std::numeric_limits<std::int32_t>::min();
    }
    value = static_cast<std::int32_t>(v);
    if (used != nullptr) {
        *used = i;
    }
    return true;
}
