#include "core/io/MemBuffer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MemBuffer, ReserveRoundsUpWithSlack) {
    CMemBuffer b;
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_EQ(b.Data(), nullptr);
    ASSERT_NE(b.Reserve(0), nullptr);
    EXPECT_EQ(b.GetCapacity(), 1024);
    std::uint8_t* first = b.Reserve(1014); // 1014 + 10 fits exactly
    EXPECT_EQ(b.GetCapacity(), 1024);
    EXPECT_EQ(b.Reserve(100), first); // a smaller request keeps the block
    b.Reserve(1015);
    EXPECT_EQ(b.GetCapacity(), 2048);
    b.Reserve(-5);
    EXPECT_EQ(b.GetCapacity(), 2048);
    b.Free();
    EXPECT_EQ(b.GetCapacity(), 0);
    ASSERT_NE(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 2048);
    // A request beyond 32 bits fails cleanly.
    EXPECT_EQ(b.Reserve(0x7FFFFFFF), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0);
}

TEST(MemBuffer, ReserveKeepMovesTheRingToTheStart) {
    CMemBuffer b;
    std::uint8_t* p = b.Reserve(1000);
    ASSERT_EQ(b.GetCapacity(), 1024);
    for (int i = 0; i < 1024; ++i) {
        p[i] = static_cast<std::uint8_t>(i & 0xFF);
    }
    // Capacity already enough: nothing moves.
    EXPECT_EQ(b.ReserveKeep(500, 1000, 10, 1024), p);

    // Wrapped ring: bytes 1000..1023 then 0..9.
    std::uint8_t* q = b.ReserveKeep(1500, 1000, 10, 1024);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(b.GetCapacity(), 2048);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(q[i], static_cast<std::uint8_t>((1000 + i) & 0xFF));
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(q[24 + i], static_cast<std::uint8_t>(i));
    }

    // Plain ring without wrap.
    q[100] = 0x11;
    q[101] = 0x22;
    std::uint8_t* r = b.ReserveKeep(3000, 100, 102, 2048);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0x11);
    EXPECT_EQ(r[1], 0x22);

    // Indexes outside the block are refused and change nothing.
    const int capacity = b.GetCapacity();
    EXPECT_EQ(b.ReserveKeep(capacity + 1, 0, 5, capacity + 100), nullptr);
    EXPECT_EQ(b.ReserveKeep(capacity + 1, -1, 5, capacity), nullptr);
    EXPECT_EQ(b.GetCapacity(), capacity);
    EXPECT_EQ(b.Data(), r);
}

TEST(MemBuffer, LoadAndSaveFiles) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "f", "abc");
    CMemBuffer b;
    std::int32_t size = -1;
    ASSERT_TRUE(b.LoadFile(dir / "f", &size));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::memcmp(b.Data(), "abc\0\0", 5), 0);

    test::WriteFileBytes(dir / "empty", "");
    ASSERT_TRUE(b.LoadFile(dir / "empty", &size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(b.Data()[0], 0);
    EXPECT_EQ(b.Data()[1], 0);

    EXPECT_FALSE(b.LoadFile(dir / "missing", &size));
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(b.LoadFile(dir.path(), &size)); // a folder

    CMemBuffer out;
    std::uint8_t* p = out.Reserve(10);
    std::memcpy(p, "0123456789", 10);
    ASSERT_TRUE(out.SaveFile(dir / "saved", 4));
    EXPECT_EQ(test::ReadFileBytes(dir / "saved"), "0123");
    ASSERT_TRUE(out.SaveFile(dir / "saved"));
    EXPECT_EQ(test::ReadFileBytes(dir / "saved").size(), 1024u);
    EXPECT_FALSE(out.SaveFile(dir / "no" / "such" / "folder"));
}

} // namespace
