// Any bytes as an LX recorder's declaration memory (349 bytes, then the 9-byte class block) read
// into the declaration text, the text written into an image again and read once more; and the
// bytes as a declaration text from the host. Texts are CR LF lines without other control
// characters, the points survive the round, and a text with more than twelve points builds
// nothing.
#include "drivers/filserlink/format/LxDeclaration.h"
#include "support/FuzzInput.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The number of lines, after checking that each ends with CR LF and holds no other control
// character.
int CheckText(const std::string& text) {
    int lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            FUZZ_CHECK(i + 1 < text.size() && text[i + 1] == '\n');
            ++i;
            ++lines;
        } else {
            FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        }
    }
    FUZZ_CHECK(text.empty() || text.back() == '\n');
    return lines;
}

// Point lines of a text from the host: C lines after the first (the C header).
int PointLines(std::string_view text) {
    int c = 0;
    bool start = true;
    for (const char ch : text) {
        if (start && ch == 'C') {
            ++c;
        }
        start = ch == '\r' || ch == '\n';
    }
    return c > 0 ? c - 1 : 0;
}

void WriteAndRead(std::string_view text, int expectedPoints) {
    std::vector<std::uint8_t> image = {1}, classBlock = {1};
    const int result = lx::DeclarationImage(text, image, classBlock);
    if (expectedPoints > static_cast<int>(lx::kMaxDeclarationPoints)) {
        FUZZ_CHECK(result == lx::kTooManyPoints && image.empty() && classBlock.empty());
        return;
    }
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK(image.size() == lx::kDeclarationSize && classBlock.size() == lx::kClassBlockSize);
    FUZZ_CHECK(lx::DeclarationUsesClassBlock(image));
    std::string again;
    FUZZ_CHECK(lx::DeclarationText(image, classBlock, again));
    FUZZ_CHECK(CheckText(again) == 6 + expectedPoints);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    WriteAndRead(fuzz::Bytes(data, size), PointLines(fuzz::Bytes(data, size)));

    std::vector<std::uint8_t> image(lx::kDeclarationSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
    const std::span<const std::uint8_t> classBlock =
        bytes.size() > image.size() ? bytes.subspan(image.size()) : std::span<const std::uint8_t>{};
    std::string text;
    FUZZ_CHECK(lx::DeclarationText(image, classBlock, text));
    int points = 0;
    for (std::size_t i = 0; i < lx::kMaxDeclarationPoints; ++i) {
        points += image[119 + 14 + i] != 0 ? 1 : 0;
    }
    FUZZ_CHECK(CheckText(text) == 6 + points);
    WriteAndRead(text, points);
    return 0;
}
