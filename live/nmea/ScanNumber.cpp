#include "live/nmea/ScanNumber.h"

#include "core/codec/TextBasics.h"

#include <charconv>
#include <cmath>
#include <limits>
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

} // namespace

bool ScanDouble(std::wstring_view text, double& value, std::size_t* used) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    // The longest decimal form worth reading; longer digit runs carry no more precision.
    constexpr std::size_t kMaxChars = 96;
    char buffer[kMaxChars];
    std::size_t n = 0;
    auto put = [&](wchar_t c) {
        if (n < kMaxChars) {
            buffer[n++] = static_cast<char>(c);
        }
    };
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
    const auto result = std::from_chars(buffer, buffer + n, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the double range (only an exponent gets there): as large as a double gets,
        // or zero for a negative exponent.
        const std::string_view digits(buffer, n);
        const std::size_t e = digits.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < n && digits[e + 1] == '-';
        v = tiny ? 0.0 : std::numeric_limits<double>::max();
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
