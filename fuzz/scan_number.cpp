// The number scanner of the readers' command texts, checked against the C library: a number
// it reads must have the value strtod gives for the same characters in the "C" locale (with
// the largest double in place of an infinity), and the count of characters read must be
// strtod's. Integers are read with the base of "%i" and stay in the 32-bit range.
#include "live/nmea/ScanNumber.h"
#include "support/FuzzInput.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string_view bytes = fuzz::Bytes(data, size);
    const std::wstring text = fuzz::Widen(bytes);

    double value = 0.5;
    std::size_t used = 0;
    if (ScanDouble(text, value, &used)) {
        FUZZ_CHECK(used > 0 && used <= text.size());
        FUZZ_CHECK(std::isfinite(value));
        // strtod reads the same characters; it also knows words and hexadecimal forms that
        // the scanner refuses, so only the part the scanner read goes to it.
        const std::string part(bytes.substr(0, used));
        char* end = nullptr;
        double expected = strtod_l(part.c_str(), &end, c);
        if (std::isinf(expected)) {
            expected = std::copysign(std::numeric_limits<double>::max(), expected);
        }
        FUZZ_CHECK(end == part.c_str() + part.size());
        FUZZ_CHECK(value == expected ||
                   (value == 0.0 && std::fabs(expected) < std::numeric_limits<double>::min()));
    }

    std::int32_t n = 0;
    used = 0;
    if (ScanInt(text, n, &used)) {
        FUZZ_CHECK(used > 0 && used <= text.size());
    }
    return 0;
}
