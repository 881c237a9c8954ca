// Text through the string list's readers: the delimited form (strict and not), whose written
// form must read back into the same items, lines of wide and 8-bit text, and the line reader
// over a caller's block. The first byte chooses the quote and delimiter characters and how the
// bytes become text.
#include "core/text/StrList.h"
#include "support/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    const std::wstring text = (mode & 1) ? fuzz::WideUnits(bytes) : fuzz::Widen(bytes);
    constexpr wchar_t kQuotes[] = {L'"', L'\''};
    constexpr wchar_t kDelimiters[] = {L',', L';', L' ', L'\t'};
    const bool strict = (mode & 2) != 0;

    CStrList list(true, CStrList::DupAccept, kQuotes[(mode >> 2) & 1], kDelimiters[(mode >> 3) & 3],
                  (mode & 32) != 0);
    list.SetDelimitedText(text, strict, mode >> 6);
    const std::wstring written = list.GetDelimitedText(strict);
    CStrList back(true, CStrList::DupAccept, list.GetQuote(), list.GetDelimiter(), true);
    back.SetDelimitedText(written, strict, 0);
    FUZZ_CHECK(back.GetCount() == list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        FUZZ_CHECK(back.GetAt(i) == list.GetAt(i));
    }
    // Written the same way, the items give the same text again.
    FUZZ_CHECK((mode & 32) == 0 || back.GetDelimitedText(strict) == written);
    back.GetText(L"prefix", L";");

    CStrList sorted(false, CStrList::DupIgnore);
    sorted.SetText(text);
    for (int i = 0; i < sorted.GetCount(); ++i) {
        int at = -1;
        FUZZ_CHECK(sorted.Find(sorted.GetAt(i), at));
    }
    sorted.SetTextA(bytes.data(), false, static_cast<int>(bytes.size()));

    CStrList lines;
    if (lines.AttachBuffer(bytes.data(), static_cast<int>(bytes.size()))) {
        lines.CountLines();
        std::wstring line;
        std::size_t read = 0;
        while (lines.ReadLine(line)) {
            FUZZ_CHECK(++read <= bytes.size() + 1); // every line takes a byte, but the last
        }
        lines.SetReadPos(static_cast<int>(bytes.size() / 2));
        lines.ReadLine(line);
        lines.CloseLineReader();
    }
    return 0;
}
