#include "core/io/WriteBuffer.h"
#include "core/text/StrBuffer.h"
#include "platform/os/CodePage.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class WriteBufferTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetSystemCodePage("WINDOWS-1252"); }
    test::TempDir dir;
};

TEST_F(WriteBufferTest, MixedNarrowAndWideTextInCallOrderInTheSystemCodePage) {
    const auto path = dir / "out.txt";
    for (auto mode : {CWriteBuffer::FileMode::Atomic, CWriteBuffer::FileMode::Truncate}) {
        CWriteBuffer wb(L"wb");
        ASSERT_TRUE(wb.OpenFile(path.wstring(), mode));
        EXPECT_TRUE(wb.IsOpen());
        wb.WriteA("a,");
        wb.WriteW(L"\u00e4\u20ac");
        wb.WriteA("b", 1);
        wb.WriteW(L"xyz", 1);
        wb.WriteA("", -1);
        wb.WriteW(std::wstring(L"\r\n"));
        EXPECT_TRUE(wb.Close());
        EXPECT_FALSE(wb.IsOpen());
        EXPECT_EQ(test::ReadFileBytes(path), "a,\xE4\x80"
                                             "bx\r\n");
    }
}

TEST_F(WriteBufferTest, MemoryModeGrowsInSteps) {
    CWriteBuffer wb;
    ASSERT_TRUE(wb.OpenMemory());
    EXPECT_FALSE(wb.IsFileMode());
    wb.WriteA("abc");
    const std::uint8_t* data = nullptr;
    int length = -1;
    wb.GetBuffer(data, length);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 3), "abc");
    EXPECT_EQ(wb.GetBufferSize(), CWriteBuffer::kBufferSize);

    // Fill the 1 MiB block exactly; one more byte grows it by 32 KiB.
    const std::string fill(CWriteBuffer::kBufferSize - 3, 'f');
    wb.WriteA(fill);
    EXPECT_EQ(wb.GetBufferSize(), 1048576);
    wb.WriteA("g");
    EXPECT_EQ(wb.GetBufferSize(), 1048576 + 32768);
    EXPECT_EQ(wb.GetUsed(), 1048577);

    CWriteBuffer big;
    ASSERT_TRUE(big.OpenMemory());
    big.WriteA(std::string(CWriteBuffer::kBufferSize, 'f'));
    big.WriteA(std::string(40000, 'h'));
    EXPECT_EQ(big.GetBufferSize(), 1048576 + 40960);
    big.WriteW(L"\u20ac");
    const std::string text = big.GetText();
    ASSERT_EQ(text.size(), 1048576u + 40001u);
    EXPECT_EQ(text.substr(text.size() - 2), "h\x80");
    EXPECT_TRUE(big.Flush());
    EXPECT_TRUE(big.Close());
    EXPECT_EQ(big.GetText(), "");
}

TEST_F(WriteBufferTest, LargeTextCrossesTheBufferInBothKinds) {
    const auto path = dir / "large.txt";
    CWriteBuffer wb;
    ASSERT_TRUE(wb.OpenFile(path.wstring()));
    const std::wstring wide(700000, L'\u00e4'); // more than one buffer of wide text
    wb.WriteW(wide);
    const std::string narrow(1500000, 'n');
    wb.WriteA(narrow);
    ASSERT_TRUE(wb.Close());
    const std::string bytes = test::ReadFileBytes(path);
    ASSERT_EQ(bytes.size(), 2200000u);
    EXPECT_EQ(bytes.find_first_not_of('\xE4'), 700000u);
    EXPECT_EQ(bytes.find_first_not_of('n', 700000), std::string::npos);
}

TEST_F(WriteBufferTest, FailedWriteSticksUntilRead) {
    CWriteBuffer wb;
    ASSERT_TRUE(wb.OpenFile(L"/dev/full", CWriteBuffer::FileMode::Truncate));
    wb.WriteA("lost text");
    EXPECT_FALSE(wb.Failed()); // still in the buffer
    EXPECT_FALSE(wb.Flush());
    EXPECT_TRUE(wb.Failed());
    wb.WriteA("more");
    EXPECT_FALSE(wb.Flush()); // the error stays
    EXPECT_FALSE(wb.Close());
    EXPECT_EQ(wb.TakeError(), ENOSPC);
    EXPECT_FALSE(wb.Failed());

    // A full buffer is written out as it fills: the error shows without an explicit Flush.
    CWriteBuffer big;
    ASSERT_TRUE(big.OpenFile(L"/dev/full", CWriteBuffer::FileMode::Append));
    big.WriteW(std::wstring(CWriteBuffer::kBufferSize, L'w'));
    EXPECT_TRUE(big.Failed());
    EXPECT_FALSE(big.Close());
}

TEST_F(WriteBufferTest, OpenFailureAndWritesToAClosedWriter) {
    CWriteBuffer wb;
    EXPECT_TRUE(wb.Close()); // never opened, nothing lost
    EXPECT_FALSE(wb.Flush());
    for (auto mode : {CWriteBuffer::FileMode::Atomic, CWriteBuffer::FileMode::Truncate}) {
        EXPECT_FALSE(wb.OpenFile((dir / "no" / "folder.txt").wstring(), mode));
        EXPECT_FALSE(wb.IsOpen());
        EXPECT_EQ(wb.GetError(), ENOENT);
        wb.WriteA("x");
        EXPECT_FALSE(wb.Close());
        wb.TakeError();
    }

    CWriteBuffer late;
    late.WriteW(L"text before any open");
    EXPECT_EQ(late.GetError(), EBADF);
    EXPECT_FALSE(late.Close());
    // A new open starts clean.
    ASSERT_TRUE(late.OpenMemory());
    EXPECT_FALSE(late.Failed());
    EXPECT_TRUE(late.Close());
}

TEST_F(WriteBufferTest, AppendModeKeepsWhatWasThere) {
    const auto path = dir / "log.txt";
    test::WriteFileBytes(path, "first\r\n");
    CWriteBuffer wb;
    ASSERT_TRUE(wb.OpenFile(path.wstring(), CWriteBuffer::FileMode::Append));
    wb.WriteA("second\r\n");
    ASSERT_TRUE(wb.Flush());
    EXPECT_EQ(test::ReadFileBytes(path), "first\r\nsecond\r\n"); // visible after Flush
    ASSERT_TRUE(wb.Close());
}

TEST_F(WriteBufferTest, AtomicFileReplacesOnlyOnSuccess) {
    const auto path = dir / "waypoints.zmp";
    test::WriteFileBytes(path, "old contents");

    {
        CWriteBuffer wb(L"ZmpFileBuf");
        ASSERT_TRUE(wb.OpenFile(path.wstring()));
        wb.WriteA("new");
        ASSERT_TRUE(wb.Flush());
        EXPECT_EQ(test::ReadFileBytes(path), "old contents"); // not before Close
        wb.Abandon();
        EXPECT_TRUE(wb.Close());
    }
    EXPECT_EQ(test::ReadFileBytes(path), "old contents");

    // A medium that fills up: the child may write no more than 4 KiB to any file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        CWriteBuffer wb;
        if (!wb.OpenFile(path.wstring())) {
            _exit(2);
        }
        wb.WriteA(std::string(CWriteBuffer::kBufferSize + 10, 'x'));
        const bool closed = wb.Close();
        _exit(!closed && wb.GetError() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::ReadFileBytes(path), "old contents");

    {
        CWriteBuffer wb;
        ASSERT_TRUE(wb.OpenFile(path.wstring()));
        wb.WriteW(L"new \u00e4");
    } // the destructor closes and commits
    EXPECT_EQ(test::ReadFileBytes(path), "new \xE4");
    // No temporary file is left beside the target.
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// A write that fails keeps the system's reason, in every file mode, so the user can be told
// that the disk is full rather than that something went wrong.
TEST_F(WriteBufferTest, FailuresKeepTheSystemsReason) {
    enum class Cause { SizeLimit, FullDisk };
    struct Case {
        Cause cause;
        CWriteBuffer::FileMode mode;
        int error;
    };
    const Case cases[] = {
        {Cause::SizeLimit, CWriteBuffer::FileMode::Atomic, EFBIG},
        {Cause::SizeLimit, CWriteBuffer::FileMode::Truncate, EFBIG},
        {Cause::FullDisk, CWriteBuffer::FileMode::Atomic, ENOSPC},
        {Cause::FullDisk, CWriteBuffer::FileMode::Truncate, ENOSPC},
    };
    constexpr int kNoSmallDisk = 254;
    constexpr int kNoOpen = 253;
    bool smallDisk = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.cause == Cause::SizeLimit ? "size limit" : "full disk")
                     << (c.mode == CWriteBuffer::FileMode::Atomic ? ", atomic" : ", in place"));
        const auto folder = dir / "small";
        std::filesystem::create_directories(folder);
        const auto path = folder / "waypoints.zmp";
        test::WriteFileBytes(path, "old contents");
        // In a child: the limit and the mount would bind the whole test program.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (c.cause == Cause::SizeLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{65536, 65536};
                setrlimit(RLIMIT_FSIZE, &limit);
            } else if (unshare(CLONE_NEWNS) != 0 ||
                       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                       mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
                _exit(kNoSmallDisk); // a disk of 64 KiB, seen by this child only
            }
            CWriteBuffer wb;
            if (!wb.OpenFile(path.wstring(), c.mode)) {
                _exit(kNoOpen);
            }
            wb.WriteA(std::string(CWriteBuffer::kBufferSize + 10, 'x'));
            _exit(wb.Close() ? 0 : wb.GetError());
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kNoSmallDisk) {
            smallDisk = false;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), c.error) << std::strerror(WEXITSTATUS(status));
        if (c.mode == CWriteBuffer::FileMode::Atomic) {
            EXPECT_EQ(test::ReadFileBytes(path), "old contents");
        }
    }
    if (!smallDisk) {
        GTEST_SKIP() << "no tmpfs can be mounted here: the full-disk cases did not run";
    }
}

// A program killed while it saves through the write buffer leaves the temporary file of the
// save; the next save of that file removes it as it opens.
TEST_F(WriteBufferTest, TemporaryOfAKilledSaveGoesWithTheNextSave) {
    const auto path = dir / "waypoints.zmp";
    const std::string chunk(std::size_t{1} << 20, 'w');
    auto save = [&](int chunks) {
        CWriteBuffer wb;
        if (!wb.OpenFile(path.wstring())) {
            return false;
        }
        for (int i = 0; i < chunks; ++i) {
            wb.WriteA(chunk);
        }
        return wb.Close();
    };
    ASSERT_TRUE(save(1));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const auto left = test::KillWhileSaving(dir.path(), [&] { return save(8); });
        ASSERT_FALSE(left.empty()) << "no kill came in the middle of a save";
        CWriteBuffer wb;
        ASSERT_TRUE(wb.OpenFile(path.wstring()));
        const auto open = test::TempNames(dir.path());
        EXPECT_EQ(open.size(), 1u); // its own
        for (const auto& name : left) {
            EXPECT_EQ(std::count(open.begin(), open.end(), name), 0) << name << " is still there";
        }
        wb.WriteA("next");
        ASSERT_TRUE(wb.Close());
        EXPECT_EQ(test::TempNames(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(test::ReadFileBytes(path), "next");
    }
}

TEST(StrBuffer, FillsUpToItsCapacity) {
    plat::SetSystemCodePage("WINDOWS-1252");
    CStrBuffer pool(L"WaypointContainerStrings", 10);
    const wchar_t* a = pool.AddString(u"abcd");
    EXPECT_EQ(std::wstring(a), L"abcd");
    EXPECT_EQ(pool.GetUsed(), 5);
    const wchar_t* b = pool.AddString(u"efghi");
    EXPECT_EQ(b, CStrBuffer::EmptyString()); // 5 + 5 >= 10
    EXPECT_EQ(pool.GetUsed(), 5);
    const wchar_t* c = pool.AddString(u"\u00e4\u0080xyz", 4); // raw bytes of the parser
    EXPECT_EQ(std::wstring(c), L"\u00e4\u20acxy");
    EXPECT_EQ(pool.GetUsed(), 10);
    EXPECT_EQ(std::wstring(a), L"abcd"); // earlier strings never move

    CStrBuffer empty(L"e", 3);
    const wchar_t* e = empty.AddString(u"", 0);
    EXPECT_NE(e, CStrBuffer::EmptyString());
    EXPECT_EQ(std::wstring(e), L"");
    EXPECT_EQ(empty.GetUsed(), 1);
    EXPECT_EQ(empty.AddString(nullptr), std::wstring(L""));
    EXPECT_EQ(empty.AddString(u"much too long for this pool"), CStrBuffer::EmptyString());

    // Wide texts (of the XML files) go in as they are, beyond any code page.
    CStrBuffer wide(L"w", 8);
    const wchar_t* w = wide.AddText(L"\u00e9\U0001F600z");
    EXPECT_EQ(std::wstring(w), L"\u00e9\U0001F600z");
    EXPECT_EQ(wide.GetUsed(), 4);
    EXPECT_EQ(wide.AddText(L"long"), CStrBuffer::EmptyString()); // 4 + 4 >= 8
    EXPECT_EQ(std::wstring(wide.AddText(L"")), L"");
    EXPECT_EQ(wide.GetUsed(), 5);
}

} // namespace
