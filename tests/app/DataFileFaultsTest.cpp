#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The program started as its main starts it on a demo home in which a data file has been
// replaced by something that is no sound file: a FIFO, a link that loops, a file cut short.
// The start must go on to the window without waiting on anything, and every damaged data file
// the pilot chose is reported by name with a code that says what went wrong.
namespace {

namespace fs = std::filesystem;

// The recovery files a start after an unexpected end reads back.
const char* const kRecoveryFiles[] = {"mzm_settings.rcv", "mzm_task.rcv",    "mzm_loger.rcv",
                                      "mzm_wind.rcv",     "mzm_fltstat.rcv", "mzm_thermals.rcv",
                                      "mzm_histbuf.rcv",  "mzm_fltopt.rcv"};

// Should the program open one of the FIFOs and wait for its other end, the guard opens that
// end after a while and closes it again (the waiting open then returns and reads an empty
// file), so that the fault shows as a failure rather than a test that never ends.
class FifoGuard {
public:
    explicit FifoGuard(std::vector<fs::path> fifos) : m_fifos(std::move(fifos)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~FifoGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    int Releases() {
        std::lock_guard lock(m_mutex);
        return m_releases;
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        auto wait = std::chrono::seconds(15);
        while (!m_changed.wait_for(lock, wait, [this] { return m_done; })) {
            for (const fs::path& fifo : m_fifos) {
                const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
            ++m_releases;
            wait = std::chrono::seconds(1);
        }
    }

    std::vector<fs::path> m_fifos;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    int m_releases = 0;
    std::thread m_thread;
};

class DataFileFaults : public test::ProgramHomeTest {
protected:
    static void MakeFifo(const fs::path& path) {
        std::error_code ec;
        fs::remove(path, ec);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    }

    static void MakeLoop(const fs::path& path) {
        std::error_code ec;
        fs::remove(path, ec);
        const fs::path other = path.string() + ".other";
        fs::remove(other, ec);
        fs::create_symlink(other, path);
        fs::create_symlink(path, other);
    }

    static void CutInHalf(const fs::path& path) {
        const std::string bytes = test::ReadFileBytes(path);
        ASSERT_GT(bytes.size(), 2u);
        test::WriteFileBytes(path, bytes.substr(0, bytes.size() / 2));
    }

    // Runs the program to its window and out again through the exit question.
    bool RunToTheWindow(test::ProgramRunCodes& codes) {
        bool reached = false;
        const bool started = test::RunProgramAsMain(
            [&](CZelmarApp&, CMainFrame& frame) {
                reached = true;
                test::ExitThroughTheQuestion(frame);
            },
            codes);
        return started && reached;
    }

    // The boxes shown, one a line.
    std::string Shown() const {
        std::string all;
        for (const auto& box : m_boxes.ShownBoxes()) {
            all += std::string(box.text.begin(), box.text.end()) + "\n";
        }
        return all;
    }

    // The code of the box that names file: -1 when no box names it.
    int CodeFor(const std::string& file) const {
        const std::regex code(R"(\((-?\d+)\)!?\s*$)");
        for (const auto& box : m_boxes.ShownBoxes()) {
            const std::string text(box.text.begin(), box.text.end());
            std::smatch m;
            if (text.find(file) != std::string::npos && std::regex_search(text, m, code)) {
                return std::stoi(m[1]);
            }
        }
        return -1;
    }
};

// A FIFO where the start reads a file: the recovery files of a run that did not end in order,
// the terrain, the airspace, the waypoints. Each is refused at once; the data files are named
// to the pilot with their code.
TEST_F(DataFileFaults, AFifoInPlaceOfAFileDoesNotHoldTheStart) {
    struct Case {
        const char* what;
        std::vector<std::string> files; // replaced by FIFOs
        bool told;                      // a box names the file
    };
    std::vector<std::string> recovery(std::begin(kRecoveryFiles), std::end(kRecoveryFiles));
    const Case cases[] = {
        {"recovery files", recovery, false},
        {"terrain", {"demo.zmt"}, true},
        {"airspace", {"demo.zmb"}, true},
        {"waypoints", {"demo.zmp"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDemoHome();
        std::vector<fs::path> fifos;
        for (const std::string& name : c.files) {
            fifos.push_back(Documents() / name);
            MakeFifo(fifos.back());
        }
        ASSERT_TRUE(CSettings::WriteRecoverFlag(1));
        m_boxes.Clear();
        test::ProgramRunCodes codes;
        bool reached = false;
        int releases = 0;
        {
            FifoGuard guard(fifos);
            reached = RunToTheWindow(codes);
            releases = guard.Releases();
        }
        EXPECT_EQ(releases, 0) << "the start waited on a FIFO";
        EXPECT_TRUE(reached) << codes.exit;
        EXPECT_EQ(codes.loop, 0);
        if (c.told) {
            const int code = CodeFor((Documents() / c.files[0]).string());
            EXPECT_GT(code, 0) << Shown();
        }
        for (const fs::path& fifo : fifos) {
            std::error_code ec;
            fs::remove(fifo, ec);
        }
    }
}

// A link that loops, or a file cut short, in place of a data file: the load fails and says so
// by name with a code, never silently and never with the code 0 that says nothing.
TEST_F(DataFileFaults, ADamagedDataFileIsReportedWithARealCode) {
    struct Case {
        const char* what;
        const char* file;
        void (*damage)(const fs::path&);
    };
    const Case cases[] = {
        {"terrain that loops", "demo.zmt", MakeLoop},
        {"airspace that loops", "demo.zmb", MakeLoop},
        {"waypoints that loop", "demo.zmp", MakeLoop},
        {"terrain cut short", "demo.zmt", CutInHalf},
        {"airspace cut short", "demo.zmb", CutInHalf},
        {"waypoints cut short", "demo.zmp", CutInHalf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeDemoHome();
        const fs::path file = Documents() / c.file;
        c.damage(file);
        m_boxes.Clear();
        test::ProgramRunCodes codes;
        EXPECT_TRUE(RunToTheWindow(codes)) << codes.exit;
        EXPECT_EQ(codes.loop, 0);
        EXPECT_GT(CodeFor(file.string()), 0) << Shown();
    }
}

// The settings store's file as a link that loops: every setting it holds is back at its
// default, and the user is told which file and why.
TEST_F(DataFileFaults, ASettingsStoreThatLoopsIsReported) {
    MakeDemoHome();
    const fs::path store = m_sandbox.UserRegistryFile();
    fs::create_directories(store.parent_path());
    MakeLoop(store);
    test::ProgramRunCodes codes;
    EXPECT_TRUE(RunToTheWindow(codes)) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(CodeFor(store.string()), ELOOP) << Shown();
}

} // namespace
