#include "platform/os/KeptCopies.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(KeptCopies, TheNewestCopyHasTheSameNameAndTheOldestBeyondTheBoundGoes) {
    test::TempDir dir;
    const fs::path file = dir / "Default.xml";
    const plat::KeptCopies copies(file, ".bad", 3);
    EXPECT_EQ(copies.Path(0), dir / "Default.xml.bad");
    EXPECT_EQ(copies.Path(2), dir / "Default.xml.bad.2");
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(copies.Keep("damage " + std::to_string(i)), 0);
    }
    EXPECT_EQ(test::ReadFileBytes(copies.Path(0)), "damage 3");
    EXPECT_EQ(test::ReadFileBytes(copies.Path(1)), "damage 2");
    EXPECT_EQ(test::ReadFileBytes(copies.Path(2)), "damage 1");
    EXPECT_FALSE(fs::exists(copies.Path(3)));
    // The file the copies belong to is never touched.
    EXPECT_FALSE(fs::exists(file));
}

TEST(KeptCopies, TheSameBytesAgainAreKeptOnce) {
    test::TempDir dir;
    const plat::KeptCopies copies(dir / "p.xml", ".bad");
    ASSERT_EQ(copies.Keep("same"), 0);
    ASSERT_EQ(copies.Keep("same"), 0);
    EXPECT_EQ(test::ReadFileBytes(copies.Path(0)), "same");
    EXPECT_FALSE(fs::exists(copies.Path(1)));
    // A longer file that starts with them is other bytes.
    ASSERT_EQ(copies.Keep("same and more"), 0);
    EXPECT_EQ(test::ReadFileBytes(copies.Path(1)), "same");
}

TEST(KeptCopies, MovingAsideTakesTheFileItself) {
    test::TempDir dir;
    const fs::path file = dir / "store.reg";
    test::WriteFileBytes(file, "first");
    const plat::KeptCopies copies(file, ".bad");
    ASSERT_EQ(copies.MoveAside(), 0);
    test::WriteFileBytes(file, "second");
    ASSERT_EQ(copies.MoveAside(), 0);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(test::ReadFileBytes(copies.Path(0)), "second");
    EXPECT_EQ(test::ReadFileBytes(copies.Path(1)), "first");
    // Nothing there to move: the copies stay as they are.
    EXPECT_EQ(copies.MoveAside(), ENOENT);
    EXPECT_EQ(test::ReadFileBytes(copies.Path(0)), "second");
}

TEST(KeptCopies, ACopyThatCannotBeWrittenSaysWhy) {
    test::TempDir dir;
    const plat::KeptCopies copies(dir / "missing-folder" / "p.xml", ".bad");
    EXPECT_NE(copies.Keep("bytes"), 0);
}

} // namespace
