// Bytes and text through every conversion of the text converter: UTF-8 both ways (a text that
// decodes encodes back to the same bytes), base64 both ways (bytes encode and decode back to
// themselves), code pages, and numbers, booleans and dates to and from text under the English
// and the German locale. The first byte chooses code page and locale.
#include "core/text/TextConverter.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
    constexpr std::uint32_t kCodePages[] = {0, 437, 1252, 65001, 1250, 932, 12345, 0xFFFFFFFFu};
    constexpr std::uint32_t kLocales[] = {1033, 1031};
    CTextConverter conv;
    conv.SetCodePage(kCodePages[mode % 8]);
    conv.SetLocale(kLocales[(mode >> 3) & 1]);

    // UTF-8: strict decoding, and what decodes encodes back byte for byte.
    std::wstring wide = L"unchanged";
    if (conv.Utf8ToWide(bytes, wide)) {
        std::string back;
        FUZZ_CHECK(conv.WideToUtf8(wide, back));
        FUZZ_CHECK(back == bytes);
    } else {
        FUZZ_CHECK(wide == L"unchanged");
    }
    const std::wstring units = fuzz::WideUnits(bytes);
    std::string encoded;
    conv.WideToUtf8(units, encoded);

    // Base64: any bytes encode and decode back; any text decodes without harm.
    std::wstring base64;
    FUZZ_CHECK(conv.Base64Encode(bytes.data(), bytes.size(), base64));
    std::vector<std::uint8_t> decoded;
    FUZZ_CHECK(conv.Base64Decode(base64, decoded));
    FUZZ_CHECK(
        std::equal(decoded.begin(), decoded.end(), bytes.begin(), bytes.end(),
                   [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
    const std::wstring text = fuzz::Widen(bytes);
    conv.Base64Decode(text, decoded);
    std::uint8_t small[7] = {};
    std::size_t count = 99;
    conv.Base64Decode(text, small, sizeof small, count);
    FUZZ_CHECK(count <= sizeof small);

    // Code pages.
    conv.ToWide(bytes);
    conv.ToMultiByte(units);
    conv.ToMultiByte(text);

    // Text to values and back.
    bool error = false;
    conv.IntToText(conv.TextToInt(text, 7, &error));
    const double number = conv.TextToDouble(text, 0.5, &error);
    conv.DoubleToText(number);
    conv.BoolToText(conv.TextToBool(text, true, &error));
    conv.DateVariantToText(conv.TextToDateVariant(text, 45000.0, &error));
    conv.DateToText(conv.TextToDate(text, &error));
    if (bytes.size() >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, bytes.data(), sizeof raw);
        conv.DoubleToText(raw);
        conv.DateVariantToText(raw);
        conv.DateToText(raw);
    }

    std::wstring source = text;
    while (!source.empty()) {
        const std::size_t before = source.size();
        CutToken(source, L',', 5);
        FUZZ_CHECK(source.size() < before);
    }
    return 0;
}
