#include "app/TermSignals.h"

#include "app/ExitSave.h"
#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "platform/os/Registry.h"
#include "support/ChildProcess.h"
#include "support/DialogDriving.h"
#include "support/Eventually.h"
#include "support/KilledSave.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// The signals that end the program from outside: a file size limit must make a save fail as a
// write, and the system's requests to end (SIGTERM, SIGHUP) must end it as the frame's close
// does, with everything saved.
namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

// ---- a child that saves the settings under a file size limit ------------------------------

constexpr char kRoleVariable[] = "ZEL_TERM_SIGNALS_ROLE";
constexpr rlim_t kFileSizeLimit = 4096; // above the version stamp, below a profile or the
                                        // registry with every setting

// "save:<profile>": the program's start-up as main does it, a file size limit, then the close's
// save into the profile, which fails and falls back to the registry, which fails too. 0 when
// both failed as writes (EFBIG) and the process lived to tell.
int RunRole(const std::string& role) {
    if (role.rfind("save:", 0) != 0) {
        return 99;
    }
    CTermSignals::IgnoreFileSizeSignal();
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        return 2;
    }
    CZelRegConfig registry(L"RegConfig");
    CSettings settings(L"Settings");
    CZelXmlConfig profile(L"XmlConfig");
    const std::wstring path = W(role.substr(5));
    if (profile.Open(path) == 0) {
        return 3;
    }
    settings.flightProps.mc = 2.5;
    if (SaveSettingsAtClose(settings, registry, &profile, path, true, true) !=
        SettingsAtClose::ProfileFailed) {
        return 4;
    }
    return registry.GetRegistry().LastWriteError() == EFBIG ? 0 : 5;
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

TEST(FileSizeLimit, ASaveBeyondTheLimitFailsAsAWriteAndLeavesNoTemporaryFile) {
    test::RegSandbox sandbox;
    const fs::path folder = sandbox.Dir() / "profiles";
    fs::create_directories(folder);
    const fs::path path = folder / "Club.xml";
    const std::string old = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n"
                            "\t<FlightProps>\r\n\t\t<Mc>0.5</Mc>\r\n\t</FlightProps>\r\n"
                            "</CONFIG>\r\n";
    test::WriteFileBytes(path, old);
    int status = -1;
    const std::string said = test::RunRoleCapturingStderr(kRoleVariable, "save:" + path.string(),
                                                          sandbox.Dir() / "stderr.txt", status);
    EXPECT_EQ(status, 0) << "128 + " << SIGXFSZ << " is the signal's end; " << said;
    EXPECT_EQ(test::ReadFileBytes(path), old);
    EXPECT_TRUE(test::TempNames(folder).empty());
    EXPECT_TRUE(test::TempNames(sandbox.UserRegistryFile().parent_path()).empty());
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
}

// ---- the handler on its own -----------------------------------------------------------------

TEST(TermSignals, EachSignalReachesTheLoopOnceAndTheOldActionReturnsAfterwards) {
    for (const int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        struct sigaction before {};
        ASSERT_EQ(::sigaction(signo, nullptr, &before), 0);
        std::vector<int> got;
        {
            CTermSignals term([&](int s) { got.push_back(s); });
            ASSERT_TRUE(term.Ok());
            ASSERT_EQ(::raise(signo), 0); // handled: the process goes on
            ASSERT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(test::Eventually([&] {
                QCoreApplication::processEvents();
                return !got.empty();
            }));
            QCoreApplication::processEvents();
            EXPECT_EQ(got, std::vector<int>{signo}) << "once, the first";
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(signo, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

// ---- the program as its main runs it --------------------------------------------------------

struct EndCase {
    const char* name;
    int signo;
    bool questionOpen; // the exit question is showing when the signal comes
};

class ProgramEndsOnSignal : public test::ProgramHomeTest,
                            public testing::WithParamInterface<EndCase> {};

TEST_P(ProgramEndsOnSignal, AsTheFrameClosesWithTheSettingsSaved) {
    const EndCase c = GetParam();
    WriteProfile("Default.xml");
    const fs::path profile = Documents() / "Default.xml";
    ASSERT_EQ(ProfileMc(profile), -1.0);
    test::ProgramRunCodes codes;
    bool questionSeen = false;
    const bool started = test::RunProgramAsMain(
        [&](CZelmarApp&, CMainFrame& frame) {
            // A change of the pilot's, which the end is to keep.
            FindGlobal<CSettings>(L"Settings")->flightProps.mc = 2.5;
            if (c.questionOpen) {
                // The question stays open: the signal comes while it waits for an answer.
                test::Later([&, signo = c.signo] {
                    questionSeen = QApplication::activeModalWidget() != nullptr;
                    ::raise(signo);
                });
                frame.Send(plat::WM_COMMAND, CMainFrame::kCmdExit, 0);
            } else {
                ::raise(c.signo);
            }
        },
        codes);
    ASSERT_TRUE(started) << codes.exit;
    EXPECT_EQ(codes.loop, 0);
    EXPECT_EQ(codes.exit, 0);
    EXPECT_EQ(questionSeen, c.questionOpen);
    EXPECT_EQ(ProfileMc(profile), 2.5) << "the settings were not saved";
    EXPECT_TRUE(test::TempNames(Documents()).empty());
    // The end asks nothing (the boxes shown are the start-up's, if any).
    for (const auto& box : m_boxes.ShownBoxes()) {
        EXPECT_EQ(box.text.find(L"exit"), std::wstring::npos)
            << std::string(box.text.begin(), box.text.end());
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndsOnSignal,
                         testing::Values(EndCase{"Term", SIGTERM, false},
                                         EndCase{"Hup", SIGHUP, false},
                                         EndCase{"TermDuringTheExitQuestion", SIGTERM, true}),
                         [](const testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the program binary ---------------------------------------------------------------------

// Whether a process catches a signal: its handler is in place once the bit is set in the
// SigCgt mask of /proc/<pid>/status.
bool Catches(pid_t pid, int signo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
            return ((mask >> (signo - 1)) & 1ULL) != 0;
        }
    }
    return false;
}

class ProgramBinary : public test::ProgramHomeTest {};

TEST_F(ProgramBinary, SigtermEndsItWithCodeZeroAndTheSettingsSaved) {
    const std::string program = ZEL_BIN_DIR "/mZelmar";
    ASSERT_TRUE(fs::exists(program));
    WriteProfile("Default.xml");
    const fs::path profile = Documents() / "Default.xml";
    ASSERT_EQ(ProfileMc(profile), -1.0);
    test::EnvVar platform("QT_QPA_PLATFORM", "offscreen");

    const fs::path errors = m_sandbox.Dir() / "mZelmar.stderr";
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    ASSERT_EQ(rc, 0);

    // The program is in its loop once it catches the signal (before that it has nothing to
    // save, and the signal's default would end it).
    int status = 0;
    bool ended = false;
    const bool catching = test::Eventually([&] {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        return ended || Catches(pid, SIGTERM);
    });
    if (!catching || ended) {
        if (!ended) {
            ::kill(pid, SIGKILL);
            test::WaitChild(pid);
        }
        FAIL() << "the program never caught SIGTERM; " << test::ReadFileBytes(errors);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const bool gone = test::Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!gone) {
        ::kill(pid, SIGKILL);
        test::WaitChild(pid);
        FAIL() << "the program did not end; " << test::ReadFileBytes(errors);
    }
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << test::ReadFileBytes(errors);
    // The settings went into the profile: it holds the settings now, not only its version.
    EXPECT_NE(ProfileMc(profile), -1.0) << test::ReadFileBytes(errors);
    EXPECT_TRUE(test::TempNames(Documents()).empty());
}

} // namespace
