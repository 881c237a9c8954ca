// One received line through the sentence: set as 8-bit text (as the serial reader hands it
// over) and as wide text, then every field reader on every index, in and out of range.
#include "live/nmea/NMEAString.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cmath>

namespace {

void ReadEverything(const CNMEAString& s) {
    FUZZ_CHECK(s.GetFieldCount() >= 0 && s.GetFieldCount() < CNMEAString::kMaxFields);
    FUZZ_CHECK(s.GetLength() >= 0 && s.GetLength() < CNMEAString::kMaxText);
    s.IsChecksumValid();
    s.IsChecksumValid(true);
    for (int i = -1; i <= CNMEAString::kMaxFields; ++i) {
        const wchar_t* start = nullptr;
        int length = 0;
        if (s.GetField(i, start, length)) {
            FUZZ_CHECK(start >= s.GetText() && length > 0);
            FUZZ_CHECK(start + length <= s.GetText() + s.GetLength());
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
        if (s.GetFieldDouble(i, d)) {
            FUZZ_CHECK(std::isfinite(d));
        }
        double dateTime = 45000.25;
        s.GetFieldDateTime(i, i + 1, dateTime);
        s.GetFieldDateTime(-1, i, dateTime);
        FUZZ_CHECK(std::isfinite(dateTime));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    static CNMEAString sentence;
    const int length = static_cast<int>(std::min<std::size_t>(size, 4096));
    sentence.SetTextA(bytes.data(), length);
    ReadEverything(sentence);

    const std::wstring wide = fuzz::Widen(bytes.substr(0, 4096));
    sentence.SetText(wide.c_str(), static_cast<int>(wide.size()));
    ReadEverything(sentence);

    const std::wstring units = fuzz::WideUnits(bytes.substr(0, 4096));
    sentence.SetText(units.c_str(), static_cast<int>(units.size()));
    ReadEverything(sentence);

    int day = 0, month = 0, year = 0, h = 0, m = 0, s = 0, ms = 0;
    CNMEAString::ParseDate(wide.c_str(), static_cast<int>(wide.size()), day, month, year);
    CNMEAString::ParseTime(wide.c_str(), static_cast<int>(wide.size()), h, m, s, ms);
    return 0;
}
