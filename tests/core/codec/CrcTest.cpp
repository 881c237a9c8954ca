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

namespace {

using codec::Crc16Xmodem;
using codec::Crc8Lx;

// Values computed independently with Python's binascii.crc_hqx(data, 0).
TEST(Crc, Crc16XmodemKnownValues) {
    struct Case {
        std::string bytes;
        std::uint16_t crc;
    };
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const Case cases[] = {
        {"", 0x0000},
        {"123456789", 0x31C3},
        {"A", 0x58E5},
        {std::string(1, '\0'), 0x0000},
        {std::string(2, '\xFF'), 0x1D0F},
        // Command frames of the Volkslogger link: read database at 115200, read info, read
        // directory.
        {std::string("\x04\x00\x05\xFF\xFF\xFF\xFF\xFF", 8), 0x8F0C},
        {std::string("\x00\x00\x00\xFF\xFF\xFF\xFF\xFF", 8), 0xC360},
        {std::string("\x01\x00\x00\xFF\xFF\xFF\xFF\xFF", 8), 0x84B3},
        {all, 0x7E55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Crc16Xmodem::Of(c.bytes), c.crc);
    }
    EXPECT_EQ(Crc16Xmodem::Of("123456789"), Crc16Xmodem::kCheck);
}

// The receiver runs the CRC over the data and the two CRC bytes (high first) and expects 0.
TEST(Crc, Crc16XmodemOverDataAndCrcIsZero) {
    const std::string data = "The quick brown fox jumps over the lazy dog";
    const std::uint16_t crc = Crc16Xmodem::Of(data);
    Crc16Xmodem check;
    check.Update(data)
        .Update(static_cast<std::uint8_t>(crc >> 8))
        .Update(static_cast<std::uint8_t>(crc & 0xFF));
    EXPECT_EQ(check.Value(), 0);
    const std::vector<std::uint8_t> bytes(data.begin(), data.end());
    EXPECT_EQ(Crc16Xmodem::Of(bytes), crc);
}

// The LX recorders' CRC-8. The expected values come from an independent bit-by-bit computation
// of the polynomial 0x69 with initial value 0xFF (Python, outside this code).
TEST(Crc, Crc8LxKnownValues) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    const struct {
        std::string bytes;
        std::uint8_t crc;
    } cases[] = {
        {"", 0xFF},
        {"abc", 0x97},
        {std::string("abc\x97", 4), 0x00}, // data and its CRC check to 0
        {std::string(1, '\0'), 0x26},
        {std::string(2, '\xFF'), 0x26},
        {all, 0x84},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Crc8Lx::Of(c.bytes), c.crc);
    }
    EXPECT_EQ(Crc8Lx::Of("123456789"), Crc8Lx::kCheck);
    const std::vector<std::uint8_t> bytes{'a', 'b', 'c'};
    EXPECT_EQ(Crc8Lx::Of(bytes), 0x97);
}

} // namespace
