#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The number reads of the readers' command texts, as "%lf" and "%i" read them but without the
// process locale: leading blanks are skipped and reading stops at the first character that
// does not belong to the number. False, value unchanged, when no number starts there.

// A decimal number: sign, digits, point, exponent. Infinities and NaN are not numbers here.
// used (when given) receives the count of characters read, blanks included.
bool ScanDouble(std::wstring_view text, double& value, std::size_t* used = nullptr);

// An integer with the base of "%i": "0x" hexadecimal, a leading 0 octal, else decimal;
// limited to the 32-bit range.
bool ScanInt(std::wstring_view text, std::int32_t& value, std::size_t* used = nullptr);
