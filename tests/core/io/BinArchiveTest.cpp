#include "core/io/BinArchive.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (unsigned v : values) {
        out += static_cast<char>(v);
    }
    return out;
}

const std::string kHeader = Bytes({0x03, 0x00, 0x00, 0x00, 0x32, 0x00, 0x2E, 0x00, 0x33, 0x00});

// One item of every kind, as written by WriteAllKinds, byte for byte.
const std::string kAllKinds =
    kHeader + Bytes({
                  0x7F,                                           // 8-bit 0x7F
                  0xFE, 0xFF, 0xFF, 0xFF,                         // 32-bit -2
                  0x00, 0x00, 0xC0, 0x3F,                         // float 1.5
                  0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // 64-bit 0x0102030405060708
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0, // double -2.5
                  0x05, 0x00, 0x00, 0x00,                         // string of 5 UTF-16 units:
                  0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20,             //   A, a-umlaut, euro,
                  0x3D, 0xD8, 0x00, 0xDE,                         //   U+1F600 as a pair
                  0x00, 0x00, 0x00, 0x00,                         // empty string
                  0x03, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03,       // block of 3 bytes
              });

const std::wstring kText = L"A\u00e4\u20ac\U0001F600";

void WriteAllKinds(CBinArchive& ar) {
    ar.Write8(0x7F);
    ar.Write32(std::int32_t{-2});
    ar.WriteFloat(1.5f);
    ar.Write64(std::uint64_t{0x0102030405060708});
    ar.WriteDouble(-2.5);
    ar.WriteString(kText);
    ar.WriteString(L"");
    const std::uint8_t block[3] = {1, 2, 3};
    ar.WriteBlob(block, 3);
}

TEST(BinArchive, NewFileHoldsExactlyTheHeader) {
    test::TempDir dir;
    CBinArchive ar;
    ASSERT_TRUE(ar.Open(dir / "a.rcv", true));
    ASSERT_TRUE(ar.Close());
    EXPECT_EQ(test::ReadFileBytes(dir / "a.rcv"), kHeader);
}

TEST(BinArchive, EveryKindOfItemByteForByte) {
    test::TempDir dir;
    {
        CBinArchive ar;
        ASSERT_TRUE(ar.Open(dir / "a.rcv", true));
        WriteAllKinds(ar);
        EXPECT_TRUE(ar.IsOk());
        ASSERT_TRUE(ar.Close());
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "a.rcv"), kAllKinds);

    CBinArchive ar;
    ASSERT_TRUE(ar.Open(dir / "a.rcv", false));
    std::uint8_t b = 0;
    std::int32_t i = 0;
    float f = 0;
    std::uint64_t q = 0;
    double d = 0;
    std::wstring s1, s2 = L"x";
    std::uint8_t block[8] = {};
    EXPECT_TRUE(ar.Read8(b));
    EXPECT_TRUE(ar.Read32(i));
    EXPECT_TRUE(ar.ReadFloat(f));
    EXPECT_TRUE(ar.Read64(q));
    EXPECT_TRUE(ar.ReadDouble(d));
    EXPECT_TRUE(ar.ReadString(s1));
    EXPECT_TRUE(ar.ReadString(s2));
    EXPECT_EQ(ar.BytesLeft(), 7u);
    EXPECT_TRUE(ar.ReadBlob(block, sizeof block));
    EXPECT_TRUE(ar.IsOk());
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(b, 0x7F);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(q, 0x0102030405060708u);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(s1, kText);
    EXPECT_EQ(s2, L"");
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[3], 0);
}

// Reads every item of kAllKinds into variables that start at sentinel values.
struct Items {
    std::uint8_t b = 0xEE;
    std::int32_t i = 12345;
    float f = -7.0f;
    std::uint64_t q = 77;
    double d = 99.0;
    std::wstring s1 = L"sentinel1";
    std::wstring s2 = L"sentinel2";
    std::vector<std::uint8_t> blob{9, 9};

    void ReadFrom(CBinArchive& ar) {
        ar.Read8(b);
        ar.Read32(i);
        ar.ReadFloat(f);
        ar.Read64(q);
        ar.ReadDouble(d);
        ar.ReadString(s1);
        ar.ReadString(s2);
        ar.ReadBlob(blob);
    }
};

TEST(BinArchive, TruncatedAtEveryLengthFailsCleanly) {
    test::TempDir dir;
    const auto path = dir / "t.rcv";
    // Offsets at which each item ends in kAllKinds.
    const std::size_t ends[] = {11, 15, 19, 27, 35, 49, 53, 60};
    ASSERT_EQ(kAllKinds.size(), 60u);
    for (std::size_t len = 0; len <= kAllKinds.size(); ++len) {
        SCOPED_TRACE("length " + std::to_string(len));
        test::WriteFileBytes(path, kAllKinds.substr(0, len));
        CBinArchive ar;
        bool opened = ar.Open(path, false);
        EXPECT_EQ(opened, len >= kHeader.size());
        Items it;
        it.ReadFrom(ar);
        EXPECT_EQ(ar.IsOk(), len == kAllKinds.size());
        const Items fresh;
        auto whole = [&](int item) { return opened && len >= ends[item]; };
        EXPECT_EQ(it.b, whole(0) ? 0x7F : fresh.b);
        EXPECT_EQ(it.i, whole(1) ? -2 : fresh.i);
        EXPECT_EQ(it.f, whole(2) ? 1.5f : fresh.f);
        EXPECT_EQ(it.q, whole(3) ? 0x0102030405060708u : fresh.q);
        EXPECT_EQ(it.d, whole(4) ? -2.5 : fresh.d);
        EXPECT_EQ(it.s1, whole(5) ? kText : fresh.s1);
        EXPECT_EQ(it.s2, whole(6) ? L"" : fresh.s2);
        EXPECT_EQ(it.blob, whole(7) ? (std::vector<std::uint8_t>{1, 2, 3}) : fresh.blob);
        if (!ar.IsOk()) {
            EXPECT_EQ(ar.BytesLeft(), 0u);
        }
    }
}

TEST(BinArchive, DamagedLengthFields) {
    test::TempDir dir;
    const auto path = dir / "d.rcv";
    struct Case {
        const char* name;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"huge string length", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0x00})},
        {"string one unit too long", Bytes({0x02, 0x00, 0x00, 0x00, 0x41, 0x00})},
        {"odd byte of a string", Bytes({0x01, 0x00, 0x00, 0x00, 0x41})},
        {"negative string length", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x41, 0x00})},
        {"most negative length", Bytes({0x00, 0x00, 0x00, 0x80})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(path, kHeader + c.body);
        CBinArchive ar;
        ASSERT_TRUE(ar.Open(path, false));
        std::wstring s = L"untouched";
        EXPECT_FALSE(ar.ReadString(s));
        EXPECT_EQ(s, L"untouched");
        EXPECT_FALSE(ar.IsOk());
        // Everything after a failure fails too.
        std::uint8_t b = 5;
        EXPECT_FALSE(ar.Read8(b));
        EXPECT_EQ(b, 5);
    }
    const std::vector<Case> blobs = {
        {"huge block length", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x01})},
        {"block one byte too long", Bytes({0x03, 0x00, 0x00, 0x00, 0x01, 0x02})},
        {"negative block length", Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"cut block length", Bytes({0x03, 0x00})},
    };
    for (const auto& c : blobs) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(path, kHeader + c.body);
        CBinArchive ar;
        ASSERT_TRUE(ar.Open(path, false));
        std::uint8_t buffer[4] = {7, 7, 7, 7};
        EXPECT_FALSE(ar.ReadBlob(buffer, sizeof buffer));
        EXPECT_EQ(buffer[0], 7);
        EXPECT_FALSE(ar.IsOk());
        ar.Rewind();
        std::vector<std::uint8_t> v{4};
        EXPECT_FALSE(ar.ReadBlob(v));
        EXPECT_EQ(v, std::vector<std::uint8_t>{4});
    }
}

TEST(BinArchive, VersionMustBe23) {
    test::TempDir dir;
    const auto path = dir / "v.rcv";
    const std::vector<std::string> bad = {
        Bytes({0x03, 0x00, 0x00, 0x00, 0x32, 0x00, 0x2E, 0x00, 0x34, 0x00}), // "2.4"
        Bytes({0x00, 0x00, 0x00, 0x00}),                                     // ""
        Bytes({0x02, 0x00, 0x00, 0x00, 0x32, 0x00, 0x2E, 0x00}),             // "2."
        "",
    };
    for (const auto& b : bad) {
        test::WriteFileBytes(path, b);
        CBinArchive ar;
        EXPECT_FALSE(ar.Open(path, false));
        EXPECT_FALSE(ar.IsOk());
    }
    CBinArchive ar;
    EXPECT_FALSE(ar.Open(dir / "missing.rcv", false));
    EXPECT_FALSE(ar.Open("", false));
    EXPECT_FALSE(ar.Open(dir.path(), false)); // a folder
}

TEST(BinArchive, HeaderOnlyFile) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "h.rcv", kHeader);
    CBinArchive ar;
    ASSERT_TRUE(ar.Open(dir / "h.rcv", false));
    std::int32_t v = 42;
    EXPECT_FALSE(ar.Read32(v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(ar.IsOk());
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(BinArchive, BlockLargerThanBufferIsPassedOver) {
    test::TempDir dir;
    std::vector<std::uint8_t> block(60);
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<std::uint8_t>(i + 1);
    }
    {
        CBinArchive ar;
        ar.Open(dir / "b.rcv", true);
        ar.WriteBlob(block.data(), 60);
        ar.Write32(std::int32_t{777});
        ar.WriteBlob(nullptr, 0);
        ASSERT_TRUE(ar.Close());
    }
    CBinArchive ar;
    ASSERT_TRUE(ar.Open(dir / "b.rcv", false));
    std::uint8_t buffer[56] = {};
    EXPECT_TRUE(ar.ReadBlob(buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[55], 56);
    std::int32_t next = 0;
    EXPECT_TRUE(ar.Read32(next));
    EXPECT_EQ(next, 777);
    std::vector<std::uint8_t> empty{1};
    EXPECT_TRUE(ar.ReadBlob(empty));
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(ar.IsOk());
}

TEST(BinArchive, StringsFromForeignFiles) {
    test::TempDir dir;
    // Count 0; a string cut at an inner zero; a lone surrogate.
    test::WriteFileBytes(dir / "s.rcv",
                         kHeader + Bytes({0x00, 0x00, 0x00, 0x00,                         //
                                          0x03, 0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, //
                                          0x42, 0x00,                                     //
                                          0x02, 0x00, 0x00, 0x00, 0x00, 0xDC, 0x43, 0x00}));
    CBinArchive ar;
    ASSERT_TRUE(ar.Open(dir / "s.rcv", false));
    std::wstring a = L"x", b, c;
    EXPECT_TRUE(ar.ReadString(a));
    EXPECT_EQ(a, L"");
    EXPECT_TRUE(ar.IsOk());
    EXPECT_TRUE(ar.ReadString(b));
    EXPECT_EQ(b, L"A");
    EXPECT_TRUE(ar.ReadString(c));
    EXPECT_EQ(c, L"\uFFFDC");
    EXPECT_TRUE(ar.IsOk());
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

TEST(BinArchive, CloseReplacesAtomicallyAndDestructorKeepsTheFile) {
    test::TempDir dir;
    const auto path = dir / "r.rcv";
    {
        CBinArchive ar;
        ar.Open(path, true);
        WriteAllKinds(ar);
        ASSERT_TRUE(ar.Close());
        EXPECT_EQ(test::ReadFileBytes(path), kAllKinds);
        // A second Close has nothing new to write and leaves the file alone.
        EXPECT_FALSE(ar.Close());
        EXPECT_EQ(test::ReadFileBytes(path), kAllKinds);
    } // the destructor must not empty the file either
    EXPECT_EQ(test::ReadFileBytes(path), kAllKinds);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);

    // Items still held at destruction are written, as a whole archive.
    {
        CBinArchive ar;
        ar.Open(path, true);
        ar.Write32(std::int32_t{5});
    }
    EXPECT_EQ(test::ReadFileBytes(path), kHeader + Bytes({5, 0, 0, 0}));

    // A failed item keeps the previous file.
    {
        CBinArchive ar;
        ar.Open(path, true);
        ar.Write32(std::int32_t{6});
        ar.SetFailed();
        EXPECT_FALSE(ar.Close());
    }
    EXPECT_EQ(test::ReadFileBytes(path), kHeader + Bytes({5, 0, 0, 0}));

    // A folder that does not exist: false, nothing created.
    CBinArchive ar;
    ar.Open(dir / "no" / "x.rcv", true);
    EXPECT_FALSE(ar.Close());
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    // Read mode and an empty path never write.
    CBinArchive reader;
    reader.Open(path, false);
    EXPECT_FALSE(reader.Close());
    CBinArchive noPath;
    noPath.Open("", true);
    EXPECT_FALSE(noPath.Close());
}

// A program killed while it saves its recovery file leaves the temporary file of the save (as
// large as the archive); the next Open, to read it at start-up, or the next save removes it.
TEST(BinArchive, TemporaryOfAKilledSaveGoesWithTheNextOpenOrSave) {
    test::TempDir dir;
    const auto path = dir / "recover.rcv";
    const std::vector<std::uint8_t> trail(std::size_t{8} << 20, 0x5A);
    auto save = [&](std::uint32_t round) {
        CBinArchive ar;
        ar.Open(path, true);
        ar.Write32(round);
        ar.WriteBlob(trail.data(), static_cast<std::uint32_t>(trail.size()));
        return ar.Close();
    };
    ASSERT_TRUE(save(0));
    for (std::uint32_t round = 1; round <= 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto left = test::KillWhileSaving(dir.path(), [&] { return save(round); });
        ASSERT_FALSE(left.empty()) << "no kill came in the middle of a save";
        const bool open = round % 2 == 1;
        if (open) {
            CBinArchive ar;
            ASSERT_TRUE(ar.Open(path, false));
            std::uint32_t saved = 0;
            EXPECT_TRUE(ar.Read32(saved)); // the last whole save
            EXPECT_LE(saved, round);
        } else {
            ASSERT_TRUE(save(round));
        }
        EXPECT_EQ(test::TempNames(dir.path()), std::vector<std::string>{})
            << (open ? "after the next open" : "after the next save");
    }
}

TEST(BinArchive, IncrementalAppend) {
    test::TempDir dir;
    const auto path = dir / "log.rcv";
    {
        CBinArchive ar;
        ar.Open(path, true);
        ar.Write32(std::int32_t{1});
        ASSERT_TRUE(ar.Close());
        ar.Reset();
        ar.Write32(std::int32_t{2});
        ASSERT_TRUE(ar.Close(true));
        ar.Reset();
        ar.Write32(std::int32_t{3});
        // Still held at destruction: appended like the chunks before.
    }
    EXPECT_EQ(test::ReadFileBytes(path), kHeader + Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

    CBinArchive ar;
    ASSERT_TRUE(ar.Open(path, false));
    std::vector<std::int32_t> values;
    while (ar.BytesLeft() >= 4) {
        std::int32_t v = 0;
        ASSERT_TRUE(ar.Read32(v));
        values.push_back(v);
    }
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, 2, 3}));

    // A chunk without the header never replaces the file, after Reset or after a Close.
    {
        CBinArchive chunk;
        chunk.Open(path, true);
        chunk.Write32(std::int32_t{7});
        ASSERT_TRUE(chunk.Close());
        const std::string whole = test::ReadFileBytes(path);
        chunk.Write32(std::int32_t{8});
        EXPECT_FALSE(chunk.Close(false));
        EXPECT_EQ(test::ReadFileBytes(path), whole);
        chunk.Reset();
        chunk.Write32(std::int32_t{9});
        EXPECT_FALSE(chunk.Close(false));
        EXPECT_EQ(test::ReadFileBytes(path), whole);
        chunk.Reset();
        chunk.Write32(std::int32_t{10});
        ASSERT_TRUE(chunk.Close(true)); // the same chunk as an addition is fine
        EXPECT_EQ(test::ReadFileBytes(path), whole + Bytes({10, 0, 0, 0}));
    }

    // Appending to a file that does not exist fails and creates nothing.
    CBinArchive missing;
    missing.Open(dir / "none.rcv", true);
    missing.Reset();
    missing.Write32(std::int32_t{9});
    EXPECT_FALSE(missing.Close(true));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.rcv"));
}

TEST(BinArchive, WriteStringEncodesUtf16) {
    test::TempDir dir;
    {
        CBinArchive ar;
        ar.Open(dir / "u.rcv", true);
        ar.WriteString(std::wstring(1, static_cast<wchar_t>(0xD800)) + L"\U0010FFFF");
        ASSERT_TRUE(ar.Close());
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "u.rcv"),
              kHeader + Bytes({0x03, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xDB, 0xFF, 0xDF}));
}

} // namespace
