// Bytes and wide text through the UTF-8 converter of the XML layer: what decodes strictly
// encodes back to UTF-8 that decodes to the same text (and to the same bytes unless the input
// held surrogate pairs written unit by unit); decoding with replacement never fails; any wide
// text encodes to valid UTF-8.
#include "config/xml/Utf8Converter.h"
#include "support/FuzzInput.h"

#include <string>

namespace {

// The high half of a surrogate pair as a three-byte sequence (ED A0..AF).
bool HasSplitPair(std::string_view bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == 0xED &&
            (static_cast<unsigned char>(bytes[i + 1]) & 0xF0) == 0xA0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::Bytes(data, size);
    const CUtf8Converter cvt;

    std::wstring text = L"unchanged";
    if (cvt.Utf8ToWide(bytes, text)) {
        std::string back;
        FUZZ_CHECK(cvt.WideToUtf8(text, back));
        if (!HasSplitPair(bytes)) {
            FUZZ_CHECK(back == bytes);
        }
        std::wstring again;
        FUZZ_CHECK(cvt.Utf8ToWide(back, again));
        FUZZ_CHECK(again == text);
        FUZZ_CHECK(text.size() <= bytes.size());
    } else {
        FUZZ_CHECK(text == L"unchanged");
    }

    std::wstring replaced;
    FUZZ_CHECK(cvt.Utf8ToWide(bytes, replaced, CUtf8Converter::Invalid::Replace));
    FUZZ_CHECK(replaced.size() <= bytes.size());

    // Any 32-bit units, surrogates and values beyond Unicode included.
    const std::wstring units = fuzz::WideUnits(bytes);
    std::string encoded;
    cvt.WideToUtf8(units, encoded);
    std::wstring decoded;
    FUZZ_CHECK(cvt.Utf8ToWide(encoded, decoded));
    FUZZ_CHECK(decoded.size() <= units.size());
    std::string reencoded;
    FUZZ_CHECK(cvt.WideToUtf8(decoded, reencoded));
    FUZZ_CHECK(reencoded == encoded);
    return 0;
}
