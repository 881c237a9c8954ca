#include "core/codec/Crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using codec::Crc32;

// Check values of the CRC catalogues, and of zip/PNG for the other texts (Python's
// zlib.crc32 gives the same).
TEST(Crc, Crc32KnownValues) {
    struct Case {
        std::string bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"123456789", 0xCBF43926},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(1, '\0'), 0xD202EF8D},
        {std::string(4, '\xFF'), 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Crc32::Of(c.bytes), c.crc);
    }
    EXPECT_EQ(Crc32::Of("123456789"), Crc32::kCheck);
}

TEST(Crc, Crc32InPiecesEqualsWhole) {
    const std::string text = "ZELREG 1\nK \"\"\nD \"a\" 1\n";
    const std::uint32_t whole = Crc32::Of(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        Crc32 crc;
        crc.Update(std::string_view(text).substr(0, cut));
        crc.Update(std::string_view());              // an empty piece changes nothing
        crc.Update(std::span<const std::uint8_t>()); // nor does one without data
        crc.Update(std::string_view(text).substr(cut));
        EXPECT_EQ(crc.Value(), whole) << cut;
    }
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(Crc32::Of(bytes), whole);
}

// A table computed the textbook way, bit by bit: the library must agree on every single byte
// and on a long run of them.
TEST(Crc, Crc32AgreesWithBitwiseDefinition) {
    auto bitwise = [](const std::vector<std::uint8_t>& bytes) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::uint8_t b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
        }
        return c ^ 0xFFFFFFFFu;
    };
    for (int b = 0; b < 256; ++b) {
        const std::vector<std::uint8_t> one{static_cast<std::uint8_t>(b)};
        ASSERT_EQ(Crc32::Of(one), bitwise(one)) << b;
    }
    std::vector<std::uint8_t> run(100000);
    for (std::size_t i = 0; i < run.size(); ++i) {
        run[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    }
    EXPECT_EQ(Crc32::Of(run), bitwise(run));
}

} // namespace
