// One received line through the sentence: set as 8-bit text (as the serial reader hands it
// over) and as wide text, then every field reader on every index, in and out of range.
#include "live/nmea/NMEAString.h"
#include "support/FuzzInput.h"
#include "support/NmeaFieldReads.h"

#include <algorithm>
#include <cmath>

namespace {

void ReadEverything(const CNMEAString& s) {
    const char* broken = test::ReadEveryField(s, -1, CNMEAString::kMaxFields);
    FUZZ_CHECK(broken == nullptr);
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
