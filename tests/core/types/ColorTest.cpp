#include "core/types/Color.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, RedIsTheLowestByte) {
    static_assert(Rgb(0x12, 0x34, 0x56) == 0x00563412);
    EXPECT_EQ(Rgb(255, 0, 0), 0x000000FFu);
    EXPECT_EQ(Rgb(0, 255, 0), 0x0000FF00u);
    EXPECT_EQ(Rgb(0, 0, 255), 0x00FF0000u);
    // Each channel is taken modulo 256.
    EXPECT_EQ(Rgb(256 + 1, -1, 512), Rgb(1, 255, 0));
}

TEST(Color, ChannelsComeBack) {
    const Color c = Rgb(10, 20, 30);
    EXPECT_EQ(RedOf(c), 10);
    EXPECT_EQ(GreenOf(c), 20);
    EXPECT_EQ(BlueOf(c), 30);
    // The unused top byte does not leak into a channel.
    EXPECT_EQ(BlueOf(kInvalidColor), 255);
    EXPECT_EQ(RedOf(0xAB000000u), 0);
}

TEST(Color, HexIsWrittenRedFirst) {
    static_assert(RgbHex(0x99C790) == Rgb(0x99, 0xC7, 0x90));
    EXPECT_EQ(RgbHex(0x123456), 0x00563412u);
    EXPECT_EQ(RgbHex(0xFF123456), RgbHex(0x123456)); // alpha ignored
}

} // namespace
