#include "platform/os/SharedFileMap.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SharedFileMap, ChangesGoIntoTheFile) {
    test::TempDir dir;
    const auto path = dir / "data.bin";
    test::WriteFileBytes(path, "0123456789");
    {
        plat::SharedFileMap map;
        ASSERT_TRUE(map.Open(path));
        ASSERT_TRUE(map.Map());
        ASSERT_EQ(map.Size(), 10u);
        std::uint8_t* p = map.At(3, 2);
        ASSERT_NE(p, nullptr);
        p[0] = 'x';
        p[1] = 'y';
        EXPECT_TRUE(map.Sync(3, 2));
        // Another reader sees the change at once, before the map is closed.
        EXPECT_EQ(test::ReadFileBytes(path), "012xy56789");
    }
    EXPECT_EQ(test::ReadFileBytes(path), "012xy56789");
}

TEST(SharedFileMap, EveryAccessIsChecked) {
    test::TempDir dir;
    const auto path = dir / "data.bin";
    test::WriteFileBytes(path, "abcd");
    plat::SharedFileMap map;
    ASSERT_TRUE(map.Open(path));
    ASSERT_TRUE(map.Map());
    EXPECT_NE(map.At(0, 4), nullptr);
    EXPECT_NE(map.At(4, 0), nullptr);
    EXPECT_EQ(map.At(1, 4), nullptr);
    EXPECT_EQ(map.At(5, 0), nullptr);
    EXPECT_EQ(map.At(UINT64_MAX, 2), nullptr);
    EXPECT_EQ(map.At(2, UINT64_MAX), nullptr);
    EXPECT_FALSE(map.Sync(2, 3));
    EXPECT_TRUE(map.Sync());
}

TEST(SharedFileMap, EmptyFileOpensWithNothingMapped) {
    test::TempDir dir;
    const auto path = dir / "empty.bin";
    test::WriteFileBytes(path, "");
    plat::SharedFileMap map;
    ASSERT_TRUE(map.Open(path));
    EXPECT_EQ(map.FileSize(), 0);
    ASSERT_TRUE(map.Map());
    EXPECT_TRUE(map.IsOpen());
    EXPECT_FALSE(map.IsMapped());
    EXPECT_EQ(map.Data(), nullptr);
    EXPECT_EQ(map.At(0, 1), nullptr);
    EXPECT_TRUE(map.Sync());
}

TEST(SharedFileMap, RefusesWhatItCannotUse) {
    test::TempDir dir;
    plat::SharedFileMap map;
    EXPECT_FALSE(map.Open(dir / "missing.bin"));
    EXPECT_EQ(map.LastError(), ENOENT);
    EXPECT_FALSE(map.IsOpen());

    // A folder and a FIFO are not data files; the FIFO must not block the open.
    EXPECT_FALSE(map.Open(dir.path()));
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(map.Open(fifo));
    EXPECT_EQ(map.LastError(), EINVAL);
    EXPECT_FALSE(map.Map());
}

TEST(SharedFileMap, SecondOpenOfTheSameFileIsRefused) {
    test::TempDir dir;
    const auto path = dir / "data.bin";
    test::WriteFileBytes(path, "abcd");
    plat::SharedFileMap first;
    ASSERT_TRUE(first.Open(path));
    plat::SharedFileMap second;
    EXPECT_FALSE(second.Open(path));
    EXPECT_EQ(second.LastError(), EWOULDBLOCK);
    first.Close();
    EXPECT_TRUE(second.Open(path));
}

TEST(SharedFileMap, ReadOnlyFileIsRefused) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    test::TempDir dir;
    const auto path = dir / "data.bin";
    test::WriteFileBytes(path, "abcd");
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    plat::SharedFileMap map;
    EXPECT_FALSE(map.Open(path));
    EXPECT_EQ(map.LastError(), EACCES);
}

} // namespace
