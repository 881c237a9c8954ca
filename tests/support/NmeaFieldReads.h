#pragma once

#include "live/nmea/NMEAString.h"

#include <cmath>
#include <string>

namespace test {

// Every field reader of a sentence on every index from first to last, in and out of range:
// what the robustness tests and the sentence fuzz target both ask of a parsed sentence. Returns
// the first promise it finds broken (a field outside the text, a non-finite number), or null.
inline const char* ReadEveryField(const CNMEAString& s, int first, int last) {
    if (s.GetFieldCount() < 0 || s.GetFieldCount() >= CNMEAString::kMaxFields) {
        return "field count out of range";
    }
    if (s.GetLength() < 0 || s.GetLength() >= CNMEAString::kMaxText) {
        return "length out of range";
    }
    s.IsChecksumValid();
    s.IsChecksumValid(true);
    for (int i = first; i <= last; ++i) {
        const wchar_t* start = nullptr;
        int length = 0;
        if (s.GetField(i, start, length) &&
            (start < s.GetText() || start + length > s.GetText() + s.GetLength())) {
            return "field outside the text";
        }
        wchar_t buffer[CNMEAString::kMaxText];
        s.GetFieldText(i, buffer);
        wchar_t c = 0;
        s.GetFieldChar(i, c);
        std::wstring text;
        s.GetFieldString(i, text);
        std::int32_t n = 0;
        s.GetFieldInt(i, n);
        std::uint32_t hex = 0;
        s.GetFieldHex(i, hex);
        std::uint16_t shortHex = 0;
        s.GetFieldHexShort(i, shortHex);
        double d = 0.0;
        if (s.GetFieldDouble(i, d) && !std::isfinite(d)) {
            return "field read as a non-finite number";
        }
        double dateTime = 45000.25;
        s.GetFieldDateTime(i, i + 1, dateTime);
        s.GetFieldDateTime(-1, i, dateTime);
        if (!std::isfinite(dateTime)) {
            return "date and time read as a non-finite number";
        }
    }
    return nullptr;
}

} // namespace test
