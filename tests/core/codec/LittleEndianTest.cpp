#include "core/codec/LittleEndian.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using codec::FromLeBytes;
using codec::GetLe;
using codec::LeBytes;

template <std::size_t N> std::vector<std::uint8_t> Vec(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

// Byte images written out by hand, least significant byte first.
TEST(LittleEndian, KnownByteImages) {
    EXPECT_EQ(Vec(LeBytes(std::uint8_t{0xAB})), (std::vector<std::uint8_t>{0xAB}));
    EXPECT_EQ(Vec(LeBytes(std::uint16_t{0x1234})), (std::vector<std::uint8_t>{0x34, 0x12}));
    EXPECT_EQ(Vec(LeBytes(std::uint32_t{0x12345678})),
              (std::vector<std::uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Vec(LeBytes(std::int32_t{-2})), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Vec(LeBytes(std::uint64_t{0x0102030405060708})),
              (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Vec(LeBytes(std::int64_t{std::numeric_limits<std::int64_t>::min()})),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0x80}));
    // IEEE bits: 1.0f = 0x3F800000, 1.0 = 0x3FF0000000000000, -2.5 = 0xC004000000000000.
    EXPECT_EQ(Vec(LeBytes(1.0f)), (std::vector<std::uint8_t>{0, 0, 0x80, 0x3F}));
    EXPECT_EQ(Vec(LeBytes(1.0)), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(Vec(LeBytes(-2.5)), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
}

TEST(LittleEndian, RoundTripsEveryWidth) {
    for (std::uint64_t v :
         {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x80}, std::uint64_t{0xFFFF},
          std::uint64_t{0x80000000}, std::uint64_t{0xDEADBEEFCAFEF00D}, ~std::uint64_t{0}}) {
        SCOPED_TRACE(v);
        EXPECT_EQ(FromLeBytes<std::uint64_t>(LeBytes(v)), v);
        EXPECT_EQ(FromLeBytes<std::int64_t>(LeBytes(static_cast<std::int64_t>(v))),
                  static_cast<std::int64_t>(v));
        const auto v32 = static_cast<std::uint32_t>(v);
        EXPECT_EQ(FromLeBytes<std::uint32_t>(LeBytes(v32)), v32);
        EXPECT_EQ(FromLeBytes<std::int32_t>(LeBytes(static_cast<std::int32_t>(v32))),
                  static_cast<std::int32_t>(v32));
        const auto v16 = static_cast<std::uint16_t>(v);
        EXPECT_EQ(FromLeBytes<std::uint16_t>(LeBytes(v16)), v16);
    }
    for (double d : {0.0, -0.0, 1.5, -1e300, 4.9e-324, std::numeric_limits<double>::infinity()}) {
        const double back = FromLeBytes<double>(LeBytes(d));
        EXPECT_EQ(back, d);
        EXPECT_EQ(std::signbit(back), std::signbit(d));
        const auto f = static_cast<float>(d);
        EXPECT_EQ(FromLeBytes<float>(LeBytes(f)), f);
    }
    // A NaN keeps its payload bits.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000001234});
    EXPECT_EQ(std::bit_cast<std::uint64_t>(FromLeBytes<double>(LeBytes(nan))),
              std::uint64_t{0x7FF8000000001234});
}

TEST(LittleEndian, PutGetAtAnyOffsetAndAppend) {
    std::uint8_t buffer[11] = {};
    codec::PutLe(buffer + 1, std::uint16_t{0xBEEF});
    codec::PutLe(buffer + 3, 0.25);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xEF);
    EXPECT_EQ(buffer[2], 0xBE);
    EXPECT_EQ(GetLe<std::uint16_t>(buffer + 1), 0xBEEF);
    EXPECT_EQ(GetLe<double>(buffer + 3), 0.25);

    std::vector<std::uint8_t> bytes;
    codec::AppendLe(bytes, std::int32_t{-1});
    codec::AppendLe(bytes, std::uint16_t{0x0102});
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x01}));
    std::string text;
    codec::AppendLe(text, std::uint16_t{0x4142});
    EXPECT_EQ(text, "BA");
}

// The whole form is usable at compile time, so stored constants can be checked there.
static_assert(LeBytes(std::uint32_t{0x11223344})[0] == 0x44);
static_assert(FromLeBytes<std::uint16_t>({0x01, 0x02}) == 0x0201);

} // namespace
