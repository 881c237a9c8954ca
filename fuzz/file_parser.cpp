// Comma-separated text through the file parser in its whole calling order (first pass, walk,
// restore) and as one line of text: fields stay within their record and hold byte values
// only, and no byte of the input is ever taken as the parser's own field end or record mark.
// The first byte chooses the field limit.
#include "core/io/FileParser.h"
#include "support/FuzzInput.h"

namespace {

void CheckRecord(const CFileParser& p) {
    FUZZ_CHECK(p.GetFieldCount() >= 0 && p.GetFieldCount() <= p.GetMaxFields());
    for (int i = -1; i <= p.GetFieldCount(); ++i) {
        const char16_t* field = p.GetField(i);
        const int n = p.GetFieldLength(i);
        FUZZ_CHECK(field != nullptr && n >= 0);
        const std::wstring raw = p.GetFieldRaw(i);
        FUZZ_CHECK(raw.size() <= static_cast<std::size_t>(n));
        for (wchar_t c : raw) {
            FUZZ_CHECK(c <= 255);
            FUZZ_CHECK(c != 0 && c != 2);
        }
        if (i < 2) {
            p.GetFieldText(i); // through the code page: slow, so only for the first fields
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    constexpr int kLimits[] = {2, 3, 5, 100};
    const int maxFields = kLimits[data[0] % 4];
    const std::string_view text = fuzz::Bytes(data + 1, size - 1);

    CFileParser p(L"fuzz", maxFields);
    FUZZ_CHECK(p.SetData(text.data(), static_cast<int>(text.size())));
    if (data[0] & 4) {
        p.SetFieldFlag(data[0] % 5);
    }
    if (p.Rewind(0)) {
        int records = 0;
        while (p.ReadRecord()) {
            FUZZ_CHECK(p.GetFieldCount() <= maxFields);
            if (++records == 1 && (data[0] & 8)) {
                p.SetEndMark(true);
                CheckRecord(p);
                p.SetEndMark(false);
            }
        }
        FUZZ_CHECK(p.SeekItem(0));
        while (p.NextRecord()) {
            CheckRecord(p);
        }
        p.RestoreEndMark();
    }

    CFileParser line(fuzz::Widen(text), maxFields);
    if (line.ParseLine()) {
        CheckRecord(line);
    }
    return 0;
}
