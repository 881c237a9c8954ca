// The number scanner of the readers' command texts, checked against the C library over the
// same input in the "C" locale: a decimal number must read where strtod reads one, to the
// same value (the largest double in place of an infinity) and with the same count of
// characters; the hexadecimal floats, infinities and NaNs that strtod also knows are refused
// or read only up to their decimal start. An integer must read where strtol with base 0 (the
// base of "%i": "0x" hexadecimal, a leading 0 octal, else decimal) reads one, to the same
// value held to the 32-bit range and with the same count of characters.
#include "live/nmea/ScanNumber.h"
#include "support/FuzzInput.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Whether strtod could read the text as something other than a decimal number: after the
// blanks and the sign comes a hexadecimal prefix, an infinity or a NaN.
bool OtherForm(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) &&
           static_cast<unsigned char>(text[i]) < 128) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const auto at = [&](std::size_t k) {
        return k < text.size()
                   ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])))
                   : '\0';
    };
    return (at(i) == '0' && at(i + 1) == 'x') || at(i) == 'i' || at(i) == 'n';
}

bool SameDouble(double value, double expected) {
    if (std::isinf(expected)) {
        expected = std::copysign(std::numeric_limits<double>::max(), expected);
    }
    return value == expected ||
           (value == 0.0 && std::fabs(expected) < std::numeric_limits<double>::min());
}

void CheckDouble(const std::string& narrow, const std::wstring& text) {
    double value = 0.5;
    std::size_t used = 0;
    const bool read = ScanDouble(text, value, &used);
    if (!OtherForm(narrow)) {
        char* end = nullptr;
        const double expected = strtod_l(narrow.c_str(), &end, CLocale());
        const std::size_t count = static_cast<std::size_t>(end - narrow.c_str());
        FUZZ_CHECK(read == (count > 0));
        if (read) {
            FUZZ_CHECK(used == count);
            FUZZ_CHECK(SameDouble(value, expected));
        } else {
            FUZZ_CHECK(value == 0.5);
        }
        return;
    }
    if (read) {
        // Only the decimal start of the other form: strtod reads those characters whole.
        FUZZ_CHECK(used > 0 && used <= text.size());
        FUZZ_CHECK(std::isfinite(value));
        const std::string part = narrow.substr(0, used);
        char* end = nullptr;
        const double expected = strtod_l(part.c_str(), &end, CLocale());
        FUZZ_CHECK(end == part.c_str() + part.size());
        FUZZ_CHECK(SameDouble(value, expected));
    }
}

void CheckInt(const std::string& narrow, const std::wstring& text) {
    std::int32_t value = 7;
    std::size_t used = 0;
    const bool read = ScanInt(text, value, &used);
    char* end = nullptr;
    errno = 0;
    long expected = strtol_l(narrow.c_str(), &end, 0, CLocale());
    const std::size_t count = static_cast<std::size_t>(end - narrow.c_str());
    FUZZ_CHECK(read == (count > 0));
    if (!read) {
        FUZZ_CHECK(value == 7);
        return;
    }
    FUZZ_CHECK(used == count);
    if (expected > std::numeric_limits<std::int32_t>::max()) {
        expected = std::numeric_limits<std::int32_t>::max();
    } else if (expected < std::numeric_limits<std::int32_t>::min()) {
        expected = std::numeric_limits<std::int32_t>::min();
    }
    FUZZ_CHECK(value == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    // The C functions end at the first 0 byte; the scanner sees the whole input and must stop
    // there as well.
    const std::string narrow(bytes.substr(0, bytes.find('\0')));
    const std::wstring text = fuzz::Widen(bytes);
    CheckDouble(narrow, text);
    CheckInt(narrow, text);
    return 0;
}
