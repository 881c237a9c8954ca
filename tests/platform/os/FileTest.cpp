/*
 * Tests file access against the real file system, in a temporary folder for each test: plain
 * descriptors, whole files, replacement through a temporary beside the target, the sweep of
 * temporaries left behind, and read-only views of a file. Results are checked from outside the
 * classes as well, by listing the folder, counting the entries of /proc/self/fd and reading the
 * bytes back with the test's own helper. Some tests change state of the whole process, such as the
 * umask, a resource limit or a signal action, and put it back before they go on. Others use
 * threads or forked children as competing writers, held at known points by pipes or signals.
 */
#include "platform/os/File.h"

#include "support/ChildProcess.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using plat::AtomicFile;
using plat::File;
using plat::FileMap;

namespace {

bool IsCloseOnExec(int fd) {
    // A descriptor without this flag would stay open in a program started by exec.
    return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // A folder is listed in no particular order. Sorted, the whole list can be compared, so a
    // leftover temporary fails the test as surely as a missing file.
    std::sort(names.begin(), names.end());
    return names;
}

int OpenDescriptorCount() {
    int n = 0;
    // The iterator's own descriptor is counted too. It adds the same to both sides of a
    // comparison, so use differences between two calls, not the number itself.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) {
        ++n;
    }
    return n;
}

std::string ReadAll(File& f) {
    std::string out;
    char buf[7]; // odd size: several reads per file
    for (;;) {
        // Reads on from the current position, so callers seek to 0 first if they have written.
        // Eleven bytes arrive as 7, 4 and then 0, which ends the loop; a negative result ends it
        // as well and is reported as a failure.
        const std::int64_t n = f.Read(buf, sizeof buf);
        if (n <= 0) {
            EXPECT_EQ(n, 0);
            return out;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

fs::perms Mode(const fs::path& p) {
    return fs::status(p).permissions();
}

// Restores a resource limit and the signal action that goes with it.
class FileSizeLimit {
public:
    // The limit holds for the whole process, so an object of this class should live just as long
    // as the write it is meant to break.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // EFBIG instead of a signal
        rlimit limit = m_old;
        // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft
        // one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes first: as long as it is in force the signal must stay ignored, since its
    // default action ends the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The pid of a process that has ended.
pid_t DeadPid() {
    // The child leaves by _exit, which skips the exit handlers inherited from the test program. It
    // is also waited for, because an ended child that nobody has waited for still counts as an
    // existing process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File

TEST(File, ModesCreateAppendReadWriteAndTruncate) {
    test::TempDir dir;
    const fs::path p = dir / "data.txt";
    File f;

    ASSERT_TRUE(f.Open(p, File::Mode::Create));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    EXPECT_EQ(f.Write("hello", 5), 5);
    f.Close();
    EXPECT_FALSE(f.IsOpen());

    ASSERT_TRUE(f.Open(p, File::Mode::Append));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    EXPECT_TRUE(f.Seek(0)); // append mode writes at the end whatever the position
    EXPECT_EQ(f.Write(" world", 6), 6);
    f.Close();

    ASSERT_TRUE(f.Open(p, File::Mode::Read));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    EXPECT_EQ(f.Size(), 11);
    EXPECT_EQ(ReadAll(f), "hello world");
    // Asking for nothing is no error, even without a buffer.
    EXPECT_EQ(f.Read(nullptr, 0), 0);
    EXPECT_EQ(f.Write("x", 1), -1); // read only
    EXPECT_EQ(f.LastError(), EBADF);

    ASSERT_TRUE(f.Open(p, File::Mode::ReadWrite)); // reopening closes the old descriptor
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    ASSERT_TRUE(f.Seek(6));
    EXPECT_EQ(f.Write("WORLD", 5), 5);
    // Five bytes written at position 6 leave the position at 11, the old end, so the file has been
    // overwritten in place and has not grown.
    EXPECT_EQ(f.Tell(), 11);
    ASSERT_TRUE(f.Seek(0));
    EXPECT_EQ(ReadAll(f), "hello WORLD");
    EXPECT_TRUE(f.Truncate(5));
    EXPECT_EQ(f.Size(), 5);
    EXPECT_TRUE(f.Sync());
    EXPECT_FALSE(f.Seek(-1));
    EXPECT_EQ(f.LastError(), EINVAL);
    EXPECT_FALSE(f.Truncate(-1));

    ASSERT_TRUE(f.Open(p, File::Mode::CreateRW));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    // The five bytes left by Truncate are gone: this mode empties a file that exists.
    EXPECT_EQ(f.Size(), 0);
    EXPECT_EQ(f.Write("abc", 3), 3);
    ASSERT_TRUE(f.Seek(0));
    EXPECT_EQ(ReadAll(f), "abc");
}

// A new file never takes the place of an existing name; the regular-file mode opens only a
// regular file itself, never through a symbolic link, a FIFO or a folder.
TEST(File, CreateNewAndReadWriteRegular) {
    test::TempDir dir;
    const fs::path p = dir / "log.igc";
    File f;
    ASSERT_TRUE(f.Open(p, File::Mode::CreateNew));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    EXPECT_EQ(f.Write("abc", 3), 3);
    // The file is written and read back through one descriptor, so CreateNew has to open for both.
    ASSERT_TRUE(f.Seek(0));
    EXPECT_EQ(ReadAll(f), "abc");
    f.Close();
    EXPECT_FALSE(f.Open(p, File::Mode::CreateNew));
    EXPECT_EQ(f.LastError(), EEXIST);
    // The refused open must not have emptied the file on its way.
    EXPECT_EQ(test::ReadFileBytes(p), "abc");

    const fs::path link = dir / "link.igc";
    fs::create_symlink(p, link);
    EXPECT_FALSE(f.Open(link, File::Mode::CreateNew)); // not even to create the link's target
    EXPECT_EQ(f.LastError(), EEXIST);
    EXPECT_FALSE(f.Open(link, File::Mode::ReadWriteRegular));
    // ELOOP is what the system reports when a link is met by an open told not to follow it; the
    // link's target is a regular file and would have been accepted.
    EXPECT_EQ(f.LastError(), ELOOP);
    const fs::path dangling = dir / "dangling.igc";
    fs::create_symlink(dir / "nowhere", dangling);
    EXPECT_FALSE(f.Open(dangling, File::Mode::CreateNew));
    // An open that followed the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    const fs::path fifo = dir / "fifo.igc";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(f.Open(fifo, File::Mode::ReadWriteRegular)); // returns at once
    EXPECT_EQ(f.LastError(), EINVAL);
    EXPECT_FALSE(f.Open(dir.path(), File::Mode::ReadWriteRegular));
    EXPECT_FALSE(f.Open(dir / "missing", File::Mode::ReadWriteRegular));
    EXPECT_EQ(f.LastError(), ENOENT);

    ASSERT_TRUE(f.Open(p, File::Mode::ReadWriteRegular));
    EXPECT_TRUE(IsCloseOnExec(f.Fd()));
    // Should the open use O_NONBLOCK to avoid waiting, the flag must be gone from the descriptor
    // that callers get.
    EXPECT_EQ((::fcntl(f.Fd(), F_GETFL) & O_NONBLOCK), 0);
    EXPECT_EQ(ReadAll(f), "abc");
    // Written where ReadAll stopped, at position 3, which makes abcde.
    EXPECT_EQ(f.Write("de", 2), 2);
    f.Close();
    EXPECT_EQ(test::ReadFileBytes(p), "abcde");
}

TEST(File, OpenFailuresAndClosedFile) {
    test::TempDir dir;
    File f;
    EXPECT_FALSE(f.Open(dir / "missing", File::Mode::Read));
    EXPECT_EQ(f.LastError(), ENOENT);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_FALSE(f.Open(dir / "missing", File::Mode::ReadWrite));
    EXPECT_FALSE(f.Open(dir / "no" / "such" / "folder", File::Mode::Create));
    EXPECT_EQ(f.LastError(), ENOENT);
    EXPECT_FALSE(f.Open(dir.path(), File::Mode::Read)); // a folder is not a file
    // The system lets a folder be opened for reading, so this error has to come from a look at
    // what was opened.
    EXPECT_EQ(f.LastError(), EISDIR);

    // f has just failed to open. Each call from here on must report failure and not reach a
    // descriptor of an earlier file.
    char c;
    EXPECT_EQ(f.Read(&c, 1), -1);
    EXPECT_EQ(f.Write(&c, 1), -1);
    EXPECT_EQ(f.Size(), -1);
    EXPECT_EQ(f.Tell(), -1);
    EXPECT_FALSE(f.Sync());
}

namespace {

// Runs what. Should it wait for the other end of the FIFO fifo, a guard opens that end after a
// while (and closes it again), so that the failure shows as such instead of holding the test.
// True when the guard had to.
bool Waited(const fs::path& fifo, const std::function<void()>& what) {
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool waited = false;
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        // wait_for gives false when ten seconds have passed and what is still running. The loop
        // then frees it and waits again, in case it opens the FIFO more than once.
        while (!changed.wait_for(lock, std::chrono::seconds(10), [&] { return returned; })) {
            waited = true;
            // On Linux a FIFO opened for reading and writing does not wait for a partner and
            // counts as both ends, so this frees a blocked reader as well as a blocked writer.
            const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (other >= 0) {
                ::close(other);
            }
        }
    });
    what();
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so that the guard cannot miss the change between its look at
        // returned and going to sleep.
        returned = true;
    }
    changed.notify_all();
    // The join comes before waited is read, so its value is final.
    guard.join();
    return waited;
}

} // namespace

// Nothing but a regular file is opened, and nothing waits: a FIFO, a device, a folder or a link
// that loops, put where a data file should be, is refused at once with its own error, in every
// mode (the writing modes still take a character device such as /dev/full).
TEST(File, OpenNeverWaitsAndTakesOnlyRegularFiles) {
    test::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(dir / "loop.b", dir / "loop.a");
    fs::create_symlink(dir / "loop.a", dir / "loop.b");
    // Where the device is absent or closed to this user, its rows are skipped below.
    const bool haveNull = ::access("/dev/null", R_OK | W_OK) == 0;
    constexpr int kNotRegular = File::kNotRegular;
    struct Case {
        fs::path path;
        File::Mode mode;
        int error; // 0: opens
    };
    // The error tells which rule refused. CreateNew fails because the name is taken, whatever
    // stands there, so the FIFO gives EEXIST in that row and kNotRegular in the others. /dev/null
    // is accepted by Create and Append but not by Read or ReadWriteRegular.
    const Case cases[] = {
        {fifo, File::Mode::Read, kNotRegular},
        {fifo, File::Mode::ReadWrite, kNotRegular},
        {fifo, File::Mode::Create, kNotRegular},
        {fifo, File::Mode::CreateRW, kNotRegular},
        {fifo, File::Mode::Append, kNotRegular},
        {fifo, File::Mode::CreateNew, EEXIST},
        {fifo, File::Mode::ReadWriteRegular, kNotRegular},
        {dir.path(), File::Mode::Read, EISDIR},
        {dir.path(), File::Mode::ReadWrite, EISDIR},
        {dir.path(), File::Mode::Create, EISDIR},
        {dir / "loop.a", File::Mode::Read, ELOOP},
        {dir / "loop.a", File::Mode::Create, ELOOP},
        {dir / "loop.a", File::Mode::ReadWriteRegular, ELOOP},
        {"/dev/null", File::Mode::Read, kNotRegular},
        {"/dev/null", File::Mode::ReadWriteRegular, kNotRegular},
        {"/dev/null", File::Mode::Create, 0},
        {"/dev/null", File::Mode::Append, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " mode " + std::to_string(static_cast<int>(c.mode)));
        if (c.path == "/dev/null" && !haveNull) {
            continue;
        }
        // A new object for each row, so that LastError cannot be left over from the row before.
        File f;
        bool ok = false;
        EXPECT_FALSE(Waited(fifo, [&] { ok = f.Open(c.path, c.mode); }));
        EXPECT_EQ(ok, c.error == 0);
        // Holds for both outcomes: after a successful open LastError is 0, the same value that
        // marks such a row.
        EXPECT_EQ(f.LastError(), c.error);
        if (ok) {
            EXPECT_EQ((::fcntl(f.Fd(), F_GETFL) & O_NONBLOCK), 0);
        }
    }

    // The helpers built on it refuse at once as well.
    std::string out = "stale";
    // Starts as true, so the false below is the function's own answer.
    bool read = true;
    EXPECT_FALSE(Waited(fifo, [&] { read = plat::ReadWholeFile(fifo, out); }));
    EXPECT_FALSE(read);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(plat::ReadWholeFile(dir / "loop.a", out));

    // A regular file is read with blocking reads as ever.
    test::WriteFileBytes(dir / "data", "abc");
    File f;
    ASSERT_TRUE(f.Open(dir / "data", File::Mode::Read));
    EXPECT_EQ((::fcntl(f.Fd(), F_GETFL) & O_NONBLOCK), 0);
    EXPECT_EQ(ReadAll(f), "abc");
}

TEST(File, MoveHandsOverTheDescriptor) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a", "first");
    test::WriteFileBytes(dir / "b", "second");
    const int before = OpenDescriptorCount();
    {
        File a;
        ASSERT_TRUE(a.Open(dir / "a", File::Mode::Read));
        File b(std::move(a));
        // The source must count as closed, or its destructor would close a descriptor that now
        // belongs to b.
        EXPECT_FALSE(a.IsOpen());
        EXPECT_EQ(ReadAll(b), "first");

        File c;
        ASSERT_TRUE(c.Open(dir / "b", File::Mode::Read));
        c = std::move(b); // c's own descriptor is closed
        // Three File objects exist here and one descriptor between them: b's has gone to c, and
        // the one c held before is closed.
        EXPECT_EQ(OpenDescriptorCount(), before + 1);
        // The position belongs to the descriptor and moves with it. b has read to the end, so c
        // must go back to the start.
        ASSERT_TRUE(c.Seek(0));
        EXPECT_EQ(ReadAll(c), "first");
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

namespace {
// Does nothing, but has to exist: an ignored signal interrupts no system call, and the default
// action of SIGUSR2 ends the process.
void IgnoreSignal(int) {}
} // namespace

// A write into a slow pipe is cut short by signals (partial writes, EINTR); Write must still
// deliver every byte in order.
TEST(File, WriteSurvivesPartialWritesAndSignals) {
    test::TempDir dir;
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    struct sigaction action {};
    struct sigaction old {};
    action.sa_handler = IgnoreSignal; // no SA_RESTART: system calls return early
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR2, &action, &old), 0);

    // At 3 MiB the data is far larger than a pipe usually holds, so Write has to wait again and
    // again and gives the signals their chance.
    std::string sent(3 << 20, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // The value rises by about one for each byte but skips now and then: byte 42 holds 42,
        // byte 43 holds 44. That breaks a plain cycle of 256, so a lost block of 4096 bytes shows,
        // as values 96 too high from there on.
        sent[i] = static_cast<char>((i * 131) >> 7);
    }
    std::string received;
    // File opens no FIFO; both ends are opened here and handed to it.
    std::thread reader([&] {
        File in;
        // Opening either end waits for the other, so the two opens must run on different threads.
        // Adopt hands the descriptor to the File, which then looks after it.
        in.Adopt(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(in.IsOpen());
        char buf[4096];
        std::int64_t n;
        int rounds = 0;
        // Reads with the system call itself, so that the receiving side does not depend on
        // File::Read. Zero means that the writer has closed its end.
        while ((n = ::read(in.Fd(), buf, sizeof buf)) != 0) {
            if (n < 0) {
                ASSERT_EQ(errno, EINTR);
                continue;
            }
            received.append(buf, static_cast<std::size_t>(n));
            if (++rounds % 64 == 0) {
                std::this_thread::yield(); // keep the pipe full now and then
            }
        }
    });

    File out;
    out.Adopt(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC)); // waits for the reader
    ASSERT_TRUE(out.IsOpen());
    std::atomic<bool> done{false};
    // Taken on the thread that is going to call Write, because the signals must hit that thread
    // and not the reader.
    const pthread_t writer = ::pthread_self();
    std::thread signaller([&] {
        while (!done.load()) {
            ::pthread_kill(writer, SIGUSR2);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    const std::int64_t written = out.Write(sent.data(), sent.size());
    done = true;
    // The signaller must have stopped before the old action is put back; a late SIGUSR2 could
    // otherwise meet the default action and end the process.
    signaller.join();
    // Closing the write end gives the reader its end of file; joined before that, it would wait
    // for ever.
    out.Close();
    reader.join();
    ::sigaction(SIGUSR2, &old, nullptr);

    EXPECT_EQ(written, static_cast<std::int64_t>(sent.size()));
    // Compared with == inside EXPECT_TRUE, so that a failure prints the size and not megabytes of
    // data.
    EXPECT_TRUE(received == sent) << "received " << received.size() << " bytes";
}

// ---------------------------------------------------------------------------------------------
// Whole files

TEST(File, ReadWholeFile) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "empty", "");
    std::string big(200000, 'x');
    // A zero byte in the middle shows that the contents are taken by length and not as a C string.
    big[12345] = '\0';
    test::WriteFileBytes(dir / "big", big);

    // Filled beforehand, to see that a failed read clears the string and does not leave old
    // contents to be taken for the file's.
    std::string out = "stale";
    EXPECT_FALSE(plat::ReadWholeFile(dir / "missing", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(plat::ReadWholeFile(dir.path(), out));
    EXPECT_TRUE(plat::ReadWholeFile(dir / "empty", out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(plat::ReadWholeFile(dir / "big", out));
    EXPECT_TRUE(out == big);
    // The limit is inclusive: 200000 bytes pass with a limit of 200000. With 199999 the read is
    // refused and no shortened contents are left.
    EXPECT_TRUE(plat::ReadWholeFile(dir / "big", out, big.size()));
    EXPECT_TRUE(out == big);
    EXPECT_FALSE(plat::ReadWholeFile(dir / "big", out, big.size() - 1));
    EXPECT_TRUE(out.empty());
}

TEST(File, AtomicWriteCreatesAndReplaces) {
    test::TempDir dir;
    const fs::path p = dir / "profile.xml";

    // Under this mask a file asked for with mode 0666 gets 0640. The old mask is put back before
    // the assertion, so that a failure cannot leave it changed for later tests.
    const mode_t oldMask = ::umask(027);
    const bool created = plat::WriteFileAtomic(p, std::string("first"));
    ::umask(oldMask);
    ASSERT_TRUE(created);
    EXPECT_EQ(test::ReadFileBytes(p), "first");
    EXPECT_EQ(Mode(p), fs::perms(0640)); // as any new file of the process

    // An odd mode on purpose: neither the mask nor the 0600 of a temporary would give 0604, so it
    // must be carried over from the old file.
    fs::permissions(p, fs::perms(0604));
    ASSERT_TRUE(plat::WriteFileAtomic(p, std::string("second, longer")));
    EXPECT_EQ(test::ReadFileBytes(p), "second, longer");
    EXPECT_EQ(Mode(p), fs::perms(0604)); // the replaced file's mode stays

    // Null is allowed with length 0 and empties the file; it does not count as a failure.
    ASSERT_TRUE(plat::WriteFileAtomic(p, nullptr, 0));
    EXPECT_EQ(fs::file_size(p), 0u);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"profile.xml"}); // no temporaries
}

TEST(File, AtomicWriteThroughSymbolicLinkKeepsTheLink) {
    test::TempDir dir;
    fs::create_directory(dir / "real");
    test::WriteFileBytes(dir / "real" / "data", "old");
    // The link's text is relative to the folder of the link, not to the working directory, and has
    // to be resolved that way.
    fs::create_symlink("real/data", dir / "link");

    ASSERT_TRUE(plat::WriteFileAtomic(dir / "link", std::string("new")));
    // Putting the new file in place at the link's own name would have replaced the link and left
    // the old data behind it.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(test::ReadFileBytes(dir / "real" / "data"), "new");
    EXPECT_EQ(Names(dir / "real"), std::vector<std::string>{"data"});
}

TEST(File, AtomicWriteFailureKeepsTheOldFile) {
    test::TempDir dir;
    const fs::path p = dir / "track.igc";
    test::WriteFileBytes(p, "old contents");

    // Folder missing: nothing can be written, nothing is created.
    EXPECT_FALSE(plat::WriteFileAtomic(dir / "missing" / "x", std::string("data")));
    EXPECT_FALSE(fs::exists(dir / "missing"));

    // Disk full, as far as this process is concerned: the write fails half-way (EFBIG).
    {
        FileSizeLimit limit(4096);
        // Of the 65536 bytes the first 4096 fit below the limit, so the failure comes after part
        // of the data has been written.
        EXPECT_FALSE(plat::WriteFileAtomic(p, std::string(65536, 'n')));
    }
    EXPECT_EQ(test::ReadFileBytes(p), "old contents");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"track.igc"});

    // A folder that cannot be written (root writes everywhere, so only as a normal user).
    if (::geteuid() != 0) {
        // The folder can still be read and entered, but no name can be created in it, so the
        // temporary cannot be made. The old file must not be written directly instead.
        fs::permissions(dir.path(), fs::perms(0500));
        EXPECT_FALSE(plat::WriteFileAtomic(p, std::string("new")));
        // Put back before anything else is checked; without write permission the folder's contents
        // could not be removed later.
        fs::permissions(dir.path(), fs::perms(0700));
        EXPECT_EQ(test::ReadFileBytes(p), "old contents");
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"track.igc"});
    }
}

TEST(File, AtomicFileStreamsIntoAPrivateTemporary) {
    test::TempDir dir;
    const fs::path p = dir / "waypoints.cup";
    test::WriteFileBytes(p, "old");
    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(p));
        EXPECT_TRUE(f.IsOpen());
        // The temporary sits beside the target and its descriptor is close-on-exec.
        // Its name tells whose temporary it is: "<target>.<pid>.<6 random>.tmp".
        const auto names = Names(dir.path());
        // Two names, the target and its temporary. The target's name is the beginning of the other
        // and so sorts first, which makes names[1] the temporary.
        ASSERT_EQ(names.size(), 2u);
        const std::string prefix = "waypoints.cup." + std::to_string(::getpid()) + ".";
        EXPECT_EQ(names[1].rfind(prefix, 0), 0u) << names[1];
        EXPECT_EQ(names[1].size(), prefix.size() + std::string("XXXXXX.tmp").size());
        EXPECT_EQ(names[1].substr(names[1].size() - 4), ".tmp");
        // Less than an ordinary new file would usually get, so other users cannot read data that
        // is not finished.
        EXPECT_EQ(Mode(dir / names[1]), fs::perms(0600)); // private while it is written
        bool sawTemp = false;
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            // With an error code, an entry that cannot be read gives an empty path instead of an
            // exception.
            std::error_code ec;
            // The descriptor is private to the AtomicFile, so it is found by the path it leads to.
            if (fs::read_symlink(e.path(), ec) == dir / names[1]) {
                sawTemp = true;
                EXPECT_TRUE(IsCloseOnExec(std::stoi(e.path().filename().string())));
            }
        }
        EXPECT_TRUE(sawTemp);

        EXPECT_TRUE(f.Write("line 1\n", 7));
        EXPECT_TRUE(f.Write("line 2\n", 7));
        EXPECT_EQ(test::ReadFileBytes(p), "old"); // nothing visible before Commit
        EXPECT_TRUE(f.Commit());
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(test::ReadFileBytes(p), "line 1\nline 2\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"waypoints.cup"});
}

TEST(File, AtomicFileWithoutCommitLeavesNoTrace) {
    test::TempDir dir;
    const fs::path p = dir / "task.tsk";
    test::WriteFileBytes(p, "old");
    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(p));
        EXPECT_TRUE(f.Write("new", 3));
    } // destroyed without Commit
    {
        AtomicFile f;
        ASSERT_TRUE(f.Open(p));
        EXPECT_TRUE(f.Write("new", 3));
        f.Discard();
        // Commit after Discard must fail and not report success for data that was thrown away.
        EXPECT_FALSE(f.Commit()); // nothing left to commit
    }
    {
        // The 100 bytes written below cannot fit into 16. The limit is already set when the file
        // is opened, and LastError is still 0 then, so the error comes from the write.
        FileSizeLimit limit(16);
        AtomicFile f;
        ASSERT_TRUE(f.Open(p));
        EXPECT_EQ(f.LastError(), 0);
        EXPECT_FALSE(f.Write(std::string(100, 'x').data(), 100));
        EXPECT_TRUE(f.Failed());
        EXPECT_FALSE(f.Write("y", 1)); // a failed file stays failed
        EXPECT_FALSE(f.Commit());
        // The refused Write and Commit that follow must not replace this error by one of their
        // own.
        EXPECT_EQ(f.LastError(), EFBIG); // the first failure, as the system reported it
    }
    {
        AtomicFile f;
        EXPECT_FALSE(f.Open(dir / "missing" / "task.tsk"));
        EXPECT_EQ(f.LastError(), ENOENT);
    }
    AtomicFile never;
    EXPECT_FALSE(never.Write("x", 1));
    EXPECT_FALSE(never.Commit());
    EXPECT_EQ(never.LastError(), EBADF);
    // Checked once for the discarded, failed and unopened files above: the target is unchanged and
    // no temporary is left.
    EXPECT_EQ(test::ReadFileBytes(p), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"task.tsk"});
}

TEST(File, RemoveStaleTempsRemovesOnlyTheTargetsTemporaries) {
    test::TempDir dir;
    // The number of a process that has ended, so these names look like those left by a writer that
    // was killed.
    const std::string dead = std::to_string(DeadPid());
    // Alive, but holding no lock on a file named after it: its writer is gone all the same.
    const std::string alive = std::to_string(::getppid());
    // The random part may hold capitals, small letters and digits, or be the same character six
    // times.
    const std::vector<std::string> stale = {"data.bin." + dead + ".A1b2C3.tmp",
                                            "data.bin." + dead + ".zzzzzz.tmp",
                                            "data.bin." + alive + ".000000.tmp"};
    // Besides the target itself, these names miss the pattern of target, pid, six letters or
    // digits and .tmp: five or seven characters, a dash among them, something after .tmp or no
    // .tmp, another target, or a pid that is absent, negative, not a number, too large or written
    // with a leading zero.
    std::vector<std::string> kept = {
        "data.bin",
        "data.bin.tmpA1b2C3", // no pid
        "data.bin." + dead + ".A1b2C.tmp",
        "data.bin." + dead + ".A1b2C3D.tmp",
        "data.bin." + dead + ".A1b-C3.tmp",
        "data.bin." + dead + ".A1b2C3.tmpx",
        "data.bin." + dead + ".A1b2C3",
        "data.bin.0" + dead + ".A1b2C3.tmp",
        "data.bin..A1b2C3.tmp",
        "data.bin.-1.A1b2C3.tmp",
        "data.bin.1x.A1b2C3.tmp",
        "data.bin.99999999999.A1b2C3.tmp",
        "data.bin.1." + dead + ".A1b2C3.tmp", // the temporary of data.bin.1
        "data.binX." + dead + ".A1b2C3.tmp",
        "other." + dead + ".A1b2C3.tmp",
    };
    for (const auto& name : stale) {
        test::WriteFileBytes(dir / name, "x");
    }
    for (const auto& name : kept) {
        test::WriteFileBytes(dir / name, "x");
    }
    // Named like a temporary, but no writer makes these.
    fs::create_directory(dir / ("data.bin." + dead + ".Folder.tmp"));
    fs::create_symlink("data.bin", dir / ("data.bin." + dead + ".Link00.tmp"));
    // Added after the loop that writes the files, because writing to these names would hit a
    // folder and, through the link, data.bin itself.
    kept.push_back("data.bin." + dead + ".Folder.tmp");
    kept.push_back("data.bin." + dead + ".Link00.tmp");
    // Sorted again, as Names gives a sorted list to compare with.
    std::sort(kept.begin(), kept.end());

    // The result is the number of files removed, here the three in stale.
    EXPECT_EQ(plat::RemoveStaleTemps(dir / "data.bin"), 3);
    EXPECT_EQ(Names(dir.path()), kept);
    EXPECT_EQ(test::ReadFileBytes(dir / "data.bin"), "x");
    // A folder that does not exist counts as nothing to remove.
    EXPECT_EQ(plat::RemoveStaleTemps(dir / "missing" / "data.bin"), 0);
}

// The temporary of a writer at work stays, whichever process or thread sweeps; it goes once
// its writer is killed.
TEST(File, RemoveStaleTempsSparesWritersAtWork) {
    test::TempDir dir;
    const fs::path p = dir / "route.rte";
    test::WriteFileBytes(p, "old");

    // A writer in this process.
    {
        AtomicFile mine;
        ASSERT_TRUE(mine.Open(p));
        ASSERT_TRUE(mine.Write("mine", 4));
        // The pid in the name is that of the sweeping process itself, and still the file must
        // stay: its writer is at work.
        EXPECT_EQ(plat::RemoveStaleTemps(p), 0);
        ASSERT_TRUE(plat::WriteFileAtomic(p, std::string("between"))); // sweeps as it starts
        // The save in between has put its own file in place, so the one temporary left is mine's.
        EXPECT_EQ(test::TempNames(dir.path()).size(), 1u);
        // The target was replaced while mine was open. Its commit goes through all the same, and
        // the last one to commit wins.
        ASSERT_TRUE(mine.Commit());
        EXPECT_EQ(test::ReadFileBytes(p), "mine");
    }

    // A writer in another process, halted half-way: first left to finish, then killed.
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "finishing");
        // Two pipes set the pace: a byte on ready says that the child's temporary is written, and
        // the closing of go lets the child finish.
        int ready[2];
        int go[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            // The child reports by its exit code, 1 for a failed start and 2 for a failed commit,
            // and leaves by _exit without running the parent's test code. It has closed its own
            // copy of go[1]; with that open, its read would never see the end of the pipe.
            AtomicFile f;
            char c = 1;
            if (!f.Open(p) || !f.Write("child", 5) || ::write(ready[1], &c, 1) != 1 ||
                ::read(go[0], &c, 1) != 0) { // until the parent closes its end
                ::_exit(1);
            }
            ::_exit(f.Commit() ? 0 : 2);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        // The parent has closed its copy of ready[1], so a child that fails early gives 0 here and
        // ends the test, where the read would otherwise hang.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        const auto temps = test::TempNames(dir.path());
        ASSERT_EQ(temps.size(), 1u);
        // The name carries the pid of the child that writes, not that of the parent.
        EXPECT_EQ(temps[0].rfind("route.rte." + std::to_string(child) + ".", 0), 0u);
        EXPECT_EQ(plat::RemoveStaleTemps(p), 0);
        ASSERT_TRUE(plat::WriteFileAtomic(p, std::string("parent")));
        // The parent's save sweeps too; it must leave the child's temporary and remove its own.
        EXPECT_EQ(test::TempNames(dir.path()), temps);
        // In this branch go[1] is closed after the child is dead. Closed earlier, it would let the
        // child commit and there would be nothing stale to sweep.
        if (kill) {
            ::kill(child, SIGKILL);
            // Waiting here makes sure that the child has ended, and with it whatever marked its
            // temporary as in use, before the sweep looks.
            EXPECT_EQ(test::WaitChild(child), 128 + SIGKILL);
            ::close(go[1]);
            EXPECT_EQ(plat::RemoveStaleTemps(p), 1);
            EXPECT_EQ(test::ReadFileBytes(p), "parent");
        } else {
            ::close(go[1]);
            EXPECT_EQ(test::WaitChild(child), 0);
            // The child commits after the parent's save, so its contents replace it.
            EXPECT_EQ(test::ReadFileBytes(p), "child");
        }
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"route.rte"});
    }

    // Threads replacing one file at once: every save sweeps, none loses its temporary.
    std::vector<std::thread> threads;
    // The threads only count failures, and the result is checked once they have been joined: 4
    // threads with 25 saves make 100 chances to lose a temporary to another thread's sweep.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                failures += plat::WriteFileAtomic(p, std::string(65536, static_cast<char>('a' + t)))
                                ? 0
                                : 1;
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"route.rte"});
}

// A process killed while it saves leaves its temporary file behind (up to the size of the
// file); the next save of that file removes it.
TEST(File, TemporaryOfAKilledSaveGoesWithTheNextSave) {
    // At 8 MiB a save takes long enough for a kill to land in the middle of it.
    const std::string big(std::size_t{8} << 20, 'b');
    struct Saver {
        const char* name;
        std::function<bool(const fs::path&, const std::string&)> save;
    };
    // The same test for the two ways to save: in one call, and in pieces of 64 KiB, which makes
    // 128 writes for the big contents.
    const Saver savers[] = {
        {"WriteFileAtomic",
         [](const fs::path& p, const std::string& bytes) {
             return plat::WriteFileAtomic(p, bytes);
         }},
        {"AtomicFile",
         [](const fs::path& p, const std::string& bytes) {
             AtomicFile f;
             if (!f.Open(p)) {
                 return false;
             }
             for (std::size_t at = 0; at < bytes.size(); at += 65536) {
                 // The last piece may be shorter, as with the few bytes of the small saves, hence
                 // the minimum.
                 if (!f.Write(bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at))) {
                     return false;
                 }
             }
             return f.Commit();
         }},
    };
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        test::TempDir dir;
        const fs::path p = dir / "flight.igc";
        // The file exists before the first kill, so the rounds replace a file and do not create
        // one.
        ASSERT_TRUE(saver.save(p, "old"));
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << "round " << round);
            const auto left = test::KillWhileSaving(dir.path(), [&] { return saver.save(p, big); });
            // Without a leftover the round would prove nothing, so it fails here instead of
            // passing by luck.
            ASSERT_FALSE(left.empty()) << "no kill came in the middle of a save";
            // Different in each round, so the contents of an earlier round cannot pass for those
            // of this one.
            const std::string next = "next " + std::to_string(round);
            ASSERT_TRUE(saver.save(p, next));
            EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"flight.igc"});
            EXPECT_EQ(test::ReadFileBytes(p), next);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FileMap

TEST(FileMap, MapsAndLoadsTheSameBytes) {
    test::TempDir dir;
    const std::string content = "0123456789";
    test::WriteFileBytes(dir / "ten", content);
    test::WriteFileBytes(dir / "empty", "");

    // Open and Load get the bytes in different ways but must look the same to the caller, down to
    // the empty file.
    for (bool load : {false, true}) {
        SCOPED_TRACE(load ? "Load" : "Open");
        FileMap m;
        ASSERT_TRUE(load ? m.Load(dir / "ten") : m.Open(dir / "ten"));
        EXPECT_TRUE(m.IsOpen());
        ASSERT_EQ(m.Size(), 10u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Data()), m.Size()), content);

        FileMap e;
        ASSERT_TRUE(load ? e.Load(dir / "empty") : e.Open(dir / "empty"));
        EXPECT_TRUE(e.IsOpen());
        EXPECT_EQ(e.Size(), 0u);
        // An empty file is open and still has no data pointer, because a mapping of length 0 is
        // not possible. Ask IsOpen, not Data, whether opening worked.
        EXPECT_EQ(e.Data(), nullptr);
        EXPECT_TRUE(e.Contains(0, 0));
        EXPECT_FALSE(e.Contains(0, 1));
        EXPECT_EQ(e.At(0, 1), nullptr);

        m.Close();
        EXPECT_FALSE(m.IsOpen());
        EXPECT_EQ(m.Size(), 0u);
        EXPECT_EQ(m.At(0, 1), nullptr);
    }
    FileMap small;
    // The limit is inclusive: ten bytes are refused with a limit of 9 and taken with 10. After the
    // refusal the object stays closed.
    EXPECT_FALSE(small.Load(dir / "ten", 9));
    EXPECT_FALSE(small.IsOpen());
    EXPECT_TRUE(small.Load(dir / "ten", 10));
}

TEST(FileMap, EveryAccessIsCheckedAgainstTheSize) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "ten", "0123456789");
    FileMap m;
    ASSERT_TRUE(m.Open(dir / "ten"));

    constexpr std::uint64_t kMax = UINT64_MAX;
    struct Case {
        std::uint64_t offset, len;
        bool inside;
    };
    // Length 0 is inside up to and including the end, so offset 10 passes and 11 does not. The
    // large values would wrap if offset and length were added: kMax - 5 plus 10 gives 4, and 4
    // plus kMax - 3 gives 0, both below the size of 10. They must be refused all the same.
    const Case cases[] = {
        {0, 10, true},       {0, 0, true},          {9, 1, true},         {10, 0, true},
        {5, 5, true},        {0, 11, false},        {5, 6, false},        {10, 1, false},
        {11, 0, false},      {kMax, 0, false},      {kMax, 1, false},     {1, kMax, false},
        {kMax, kMax, false}, {kMax - 5, 10, false}, {4, kMax - 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " len " << c.len);
        EXPECT_EQ(m.Contains(c.offset, c.len), c.inside);
        // For offset 10 with length 0 this is the address just behind the data, which may be
        // compared but not read.
        EXPECT_EQ(m.At(c.offset, c.len), c.inside ? m.Data() + c.offset : nullptr);
    }
    EXPECT_EQ(*m.At(3, 1), '3');
}

TEST(FileMap, RefusesWhatIsNotARegularFile) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The FIFO has no writer, so an open that waited for one would hang here.
    for (const fs::path& p : {dir / "missing", dir.path(), dir / "fifo"}) {
        SCOPED_TRACE(p.string());
        FileMap m;
        EXPECT_FALSE(m.Open(p));
        EXPECT_FALSE(m.IsOpen());
        EXPECT_EQ(m.Size(), 0u);
        EXPECT_EQ(m.Data(), nullptr);
    }
    FileMap m;
    // Load has to refuse a missing file and a folder just as Open does.
    EXPECT_FALSE(m.Load(dir / "missing"));
    EXPECT_FALSE(m.Load(dir.path()));
}

TEST(FileMap, HoldsNoDescriptorAndOutlivesTheName) {
    test::TempDir dir;
    const fs::path p = dir / "terrain.dem";
    test::WriteFileBytes(p, std::string(100000, 'T'));
    const int before = OpenDescriptorCount();
    FileMap m;
    ASSERT_TRUE(m.Open(p));
    // A mapping stays valid after its descriptor is closed, so many maps can be open without using
    // up descriptors.
    EXPECT_EQ(OpenDescriptorCount(), before);
    fs::remove(p);
    // The last byte is far from the first page, and it is read after the name has gone: the system
    // keeps the contents for as long as they are mapped.
    ASSERT_NE(m.At(99999, 1), nullptr);
    EXPECT_EQ(*m.At(99999, 1), 'T');

    FileMap moved(std::move(m));
    // The source must be empty after the move, or both objects would unmap the same memory.
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.Data(), nullptr);
    EXPECT_EQ(moved.Size(), 100000u);

    FileMap loaded;
    test::WriteFileBytes(dir / "small", "abc");
    ASSERT_TRUE(loaded.Load(dir / "small"));
    moved = std::move(loaded); // unmaps the old map, takes the loaded copy
    // The size has to come over together with the bytes; with the old 100000 the range check would
    // allow reads far beyond the three that are there.
    ASSERT_EQ(moved.Size(), 3u);
    EXPECT_EQ(*moved.At(2, 1), 'c');
    EXPECT_FALSE(loaded.IsOpen());
}
