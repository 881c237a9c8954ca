#include "core/io/ByteStream.h"
#include "core/io/FileStream.h"
#include "core/io/HeapStream.h"
#include "core/io/MappedFileStream.h"
#include "core/io/MemReadStream.h"
#include "core/text/TextConverter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint8_t kOk = StreamStatus::Ok;
constexpr std::uint8_t kEnd = StreamStatus::End;
constexpr std::uint8_t kBad = StreamStatus::BadArgument;
constexpr std::uint8_t kIo = StreamStatus::IoError;

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return v;
}

// ----- CHeapStream ---------------------------------------------------------------------------

TEST(HeapStream, ReadToTheEnd) {
    CHeapStream s;
    auto data = Pattern(10);
    std::uint32_t count = 99;
    EXPECT_EQ(s.Write(data.data(), 10, &count), kOk);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(s.Seek(0, 0, nullptr), kOk);
    std::uint8_t buf[20] = {};
    EXPECT_EQ(s.Read(buf, 20, &count), kOk);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 10), data);
    EXPECT_EQ(s.Read(buf, 20, &count), kEnd);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.Read(buf, 0, &count), kOk); // nothing asked, nothing wrong
}

TEST(HeapStream, CapacityGrowsByDoublingAndShrinksBackOnSetSize) {
    CHeapStream s;
    EXPECT_EQ(s.Capacity(), 4000u);
    std::uint32_t pos = 0;
    EXPECT_EQ(s.Seek(6000, 0, &pos), kOk);
    EXPECT_EQ(pos, 6000u);
    EXPECT_EQ(s.Size(), 6000u);
    EXPECT_EQ(s.Capacity(), 8000u);

    CHeapStream big;
    auto data = Pattern(100000);
    EXPECT_EQ(big.Write(data.data(), 100000, nullptr), kOk);
    EXPECT_EQ(big.Seek(0, 0, nullptr), kOk);
    EXPECT_EQ(big.SetSize(0), kOk);
    EXPECT_EQ(big.Size(), 0u);
    EXPECT_EQ(big.Capacity(), 4000u);

    EXPECT_EQ(big.Write(data.data(), 100, nullptr), kOk);
    EXPECT_EQ(big.Seek(50, 0, nullptr), kOk);
    EXPECT_EQ(big.SetSize(0), kOk); // never below the position
    EXPECT_EQ(big.Size(), 50u);
    // The bytes before the position survived the shrink.
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(big.GetBuffer(&p, &size), kOk);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 50),
              std::vector<std::uint8_t>(data.begin(), data.begin() + 50));
}

TEST(HeapStream, BadArguments) {
    CHeapStream s;
    std::uint32_t pos = 77;
    EXPECT_EQ(s.Seek(0, 3, &pos), kBad);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(s.Seek(-1, 0, nullptr), kBad);
    EXPECT_EQ(s.Seek(-1, 1, nullptr), kBad);
    EXPECT_EQ(s.Read(nullptr, 5, nullptr), kBad);
    EXPECT_EQ(s.Write(nullptr, 5, nullptr), kBad);
    EXPECT_EQ(s.Write(nullptr, 0, nullptr), kOk);
    std::uint32_t size = 5;
    EXPECT_EQ(s.GetBuffer(nullptr, &size), kBad);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(s.CopyTo(nullptr, 10, nullptr, nullptr), kBad);
    EXPECT_EQ(s.CopyTo(&s, 10, nullptr, nullptr), kBad);
}

TEST(HeapStream, SeekFromEndAndCurrent) {
    CHeapStream s;
    auto data = Pattern(100);
    ASSERT_EQ(s.Write(data.data(), 100, nullptr), kOk);
    std::uint32_t pos = 0;
    EXPECT_EQ(s.Seek(-10, 2, &pos), kOk);
    EXPECT_EQ(pos, 90u);
    EXPECT_EQ(s.Seek(-5, 1, &pos), kOk);
    EXPECT_EQ(pos, 85u);
    EXPECT_EQ(s.Seek(5, 2, &pos), kOk); // extends
    EXPECT_EQ(s.Size(), 105u);
}

// ----- CMemReadStream ------------------------------------------------------------------------

TEST(MemReadStream, AttachReadSeek) {
    CMemReadStream s;
    std::uint8_t buf[8];
    std::uint32_t count = 5;
    EXPECT_EQ(s.Read(buf, 8, &count), kEnd); // no buffer yet
    EXPECT_EQ(count, 0u);
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(1);
    std::uint32_t size = 9;
    EXPECT_EQ(s.GetBuffer(&p, &size), kIo);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(size, 0u);

    const std::string text = "0123456789";
    EXPECT_EQ(s.Write(text.data(), 10, &count), kOk);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(s.GetBuffer(&p, &size), kOk);
    EXPECT_EQ(static_cast<const void*>(p), static_cast<const void*>(text.data())); // no copy
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(s.Read(buf, 4, &count), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), count), "0123");
    EXPECT_EQ(s.Seek(10, 0, nullptr), kOk); // to the size: allowed
    EXPECT_EQ(s.Read(buf, 4, &count), kEnd);
    EXPECT_EQ(s.Seek(11, 0, nullptr), kBad); // beyond: refused
    EXPECT_EQ(s.Position(), 10u);
    EXPECT_EQ(s.Seek(-3, 2, nullptr), kOk);
    EXPECT_EQ(s.Read(buf, 8, &count), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), count), "789");
    EXPECT_EQ(s.SetSize(3), kBad);
    EXPECT_EQ(s.Seek(0, 7, nullptr), kBad);
    EXPECT_EQ(s.Read(nullptr, 1, nullptr), kBad);
}

// ----- CMappedFileStream ---------------------------------------------------------------------

TEST(MappedFileStream, ReadsTheFileAndRefusesWrites) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "f.bin", "hello mapped world");
    CMappedFileStream s(dir / "f.bin");
    ASSERT_TRUE(s.IsOpen());
    char buf[64];
    std::uint32_t count = 0;
    EXPECT_EQ(s.Read(buf, 5, &count), kOk);
    EXPECT_EQ(std::string(buf, count), "hello");
    EXPECT_EQ(s.Write("x", 1, &count), kBad);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.SetSize(1), kBad);
    EXPECT_EQ(GetSize(s), 18u);
    EXPECT_EQ(s.Position(), 5u);
    EXPECT_EQ(s.Seek(19, 0, nullptr), kBad);
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;
    EXPECT_EQ(s.GetBuffer(&p, &size), kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), "hello mapped world");
    EXPECT_EQ(s.Seek(0, 2, nullptr), kOk);
    EXPECT_EQ(s.Read(buf, 5, &count), kEnd);
}

TEST(MappedFileStream, MissingOrEmptyFileReadsAsEnd) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "empty", "");
    for (const auto& path : {dir / "missing", dir / "empty", dir.path()}) {
        CMappedFileStream s(path);
        EXPECT_FALSE(s.IsOpen());
        char buf[4];
        std::uint32_t count = 1;
        EXPECT_EQ(s.Read(buf, 4, &count), kEnd);
        EXPECT_EQ(count, 0u);
        const std::uint8_t* p = nullptr;
        EXPECT_EQ(s.GetBuffer(&p, nullptr), kIo);
        EXPECT_EQ(GetSize(s), 0u);
    }
}

// ----- CFileStream ---------------------------------------------------------------------------

TEST(FileStream, WriteReadSeekSetSize) {
    test::TempDir dir;
    const auto path = dir / "f.bin";
    {
        CFileStream s(path, plat::File::Mode::CreateRW);
        ASSERT_TRUE(s.IsOpen());
        std::uint32_t count = 0;
        EXPECT_EQ(s.Write("abcdefghij", 10, &count), kOk);
        EXPECT_EQ(count, 10u);
        std::uint32_t pos = 0;
        EXPECT_EQ(s.Seek(-4, 2, &pos), kOk);
        EXPECT_EQ(pos, 6u);
        char buf[16];
        EXPECT_EQ(s.Read(buf, 16, &count), kOk);
        EXPECT_EQ(std::string(buf, count), "ghij");
        // At the end of a file the read succeeds with nothing.
        EXPECT_EQ(s.Read(buf, 16, &count), kOk);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(s.Seek(2, 0, nullptr), kOk);
        EXPECT_EQ(s.Seek(1, 1, &pos), kOk);
        EXPECT_EQ(pos, 3u);
        EXPECT_EQ(s.SetSize(5), kOk);
        EXPECT_EQ(GetSize(s), 5u);
        EXPECT_EQ(s.Seek(0, 5, nullptr), kBad);
        EXPECT_EQ(s.Seek(-1, 0, nullptr), kIo);
        const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(1);
        std::uint32_t size = 1;
        EXPECT_EQ(s.GetBuffer(&p, &size), kBad);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(test::ReadFileBytes(path), "abcde");
}

TEST(FileStream, FailedOpenAndClosedFileReportIoErrors) {
    test::TempDir dir;
    CFileStream missing(dir / "missing", plat::File::Mode::Read);
    EXPECT_FALSE(missing.IsOpen());
    char buf[4];
    std::uint32_t count = 9;
    EXPECT_EQ(missing.Read(buf, 4, &count), kIo);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(missing.Write("x", 1, &count), kIo);
    EXPECT_EQ(missing.Seek(0, 0, nullptr), kIo);
    EXPECT_EQ(missing.SetSize(0), kIo);

    test::WriteFileBytes(dir / "f", "data");
    CFileStream closed(dir / "f", plat::File::Mode::Read);
    ASSERT_TRUE(closed.IsOpen());
    closed.Close();
    EXPECT_EQ(closed.Read(buf, 4, &count), kIo);

    // Reading a file opened for writing only fails in the system call.
    CFileStream writeOnly(dir / "w", plat::File::Mode::Create);
    ASSERT_TRUE(writeOnly.IsOpen());
    EXPECT_EQ(writeOnly.Read(buf, 4, &count), kIo);

    // A read-only file cannot be written or cut.
    CFileStream readOnly(dir / "f", plat::File::Mode::Read);
    EXPECT_EQ(readOnly.Write("x", 1, &count), kIo);
    EXPECT_EQ(readOnly.SetSize(0), kIo);
    EXPECT_EQ(test::ReadFileBytes(dir / "f"), "data");
}

TEST(FileStream, WriteToFullDeviceFails) {
    CFileStream full("/dev/full", plat::File::Mode::ReadWrite);
    if (!full.IsOpen()) {
        GTEST_SKIP() << "/dev/full not available";
    }
    std::uint32_t count = 9;
    EXPECT_EQ(full.Write("abc", 3, &count), kIo);
    EXPECT_EQ(count, 0u);
}

// ----- the common copy and the free operations ---------------------------------------------

// Records the size of every read asked of it.
class SpyStream : public CMemReadStream {
public:
    std::uint8_t Read(void* buffer, std::uint32_t n, std::uint32_t* count) override {
        reads.push_back(n);
        return CMemReadStream::Read(buffer, n, count);
    }
    std::vector<std::uint32_t> reads;
};

TEST(StreamCopy, CopiesInBouncePieces) {
    auto data = Pattern(25000);
    SpyStream src;
    ASSERT_EQ(src.Write(data.data(), 25000, nullptr), kOk);
    CHeapStream dst;
    std::uint32_t read = 0, written = 0;
    EXPECT_EQ(src.CopyTo(&dst, 25000, &read, &written), kOk);
    EXPECT_EQ(src.reads, (std::vector<std::uint32_t>{10240, 10240, 4520}));
    EXPECT_EQ(read, 25000u);
    EXPECT_EQ(written, 25000u);
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;
    dst.GetBuffer(&p, &size);
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + size), data);

    // Asking for more than there is stops at the end of the source.
    SpyStream shortSrc;
    ASSERT_EQ(shortSrc.Write(data.data(), 100, nullptr), kOk);
    CHeapStream dst2;
    EXPECT_EQ(shortSrc.CopyTo(&dst2, 50000, &read, &written), kOk);
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(written, 100u);
}

TEST(StreamCopy, ShortWriteAndFailingSource) {
    auto data = Pattern(300);
    CMemReadStream src;
    ASSERT_EQ(src.Write(data.data(), 300, nullptr), kOk);
    test::TempDir dir;
    test::WriteFileBytes(dir / "f", "x");
    CMappedFileStream readOnlyDest(dir / "f"); // refuses writes
    std::uint32_t read = 0, written = 9;
    EXPECT_EQ(src.CopyTo(&readOnlyDest, 300, &read, &written), kIo);
    EXPECT_EQ(written, 0u);

    // A source whose reads fail must not pass for a complete, empty copy.
    CFileStream broken(dir / "missing", plat::File::Mode::Read);
    CHeapStream dst;
    EXPECT_EQ(broken.CopyTo(&dst, 100, &read, &written), kIo);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(CopyAllTo(&broken, &dst), kIo);
    EXPECT_EQ(CopyAllTo(nullptr, &dst), kBad);
}

TEST(StreamCopy, GetSizeAndCopyAll) {
    auto data = Pattern(5000);
    CHeapStream src;
    ASSERT_EQ(src.Write(data.data(), 5000, nullptr), kOk);
    src.Seek(1234, 0, nullptr);
    EXPECT_EQ(GetSize(src), 5000u);
    EXPECT_EQ(src.Position(), 1234u); // left where it was

    test::TempDir dir;
    {
        CFileStream file(dir / "copy", plat::File::Mode::Create);
        EXPECT_EQ(CopyAllTo(&src, &file), kOk);
    }
    std::string bytes = test::ReadFileBytes(dir / "copy");
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), data);
}

TEST(StreamCopy, WriteTextThroughTheCodePage) {
    CTextConverter cv;
    cv.SetCodePage(1252);
    CHeapStream s;
    EXPECT_TRUE(WriteText(s, cv, L"\u00e4b\u20ac"));
    cv.SetCodePage(65001);
    // Every converted byte is written, also where a character needs several.
    EXPECT_TRUE(WriteText(s, cv, L"\u00e4"));
    const std::uint8_t* p = nullptr;
    std::uint32_t size = 0;
    s.GetBuffer(&p, &size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), size), "\xe4"
                                                                   "b\x80\xc3\xa4");
    CMappedFileStream refuses("/nonexistent/file");
    EXPECT_FALSE(WriteText(refuses, cv, L"abc"));
    EXPECT_TRUE(WriteText(s, cv, L""));
}

} // namespace
