/*
 * Checks how a registered folder and file name become a program path, and that launching such a
 * path really starts a process. The first test calls Resolve alone on a table of values. The
 * fixture tests place a small recording program in a temporary folder, launch it through
 * CTodayItemWnd or ProgramLauncher, and wait for the marker file it writes. The marker's name
 * travels to the child in an environment variable, and its content shows the argument count and
 * argv[0], so a test can tell which file ran.
 */
#include "shell/today/ProgramLauncher.h"
#include "platform/os/Registry.h"
#include "shell/today/TodayItemWnd.h"
#include "support/EnvVar.h"
#include "support/Eventually.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using Values = ProgramLauncher::Values;

TEST(ProgramLauncher, ResolvesThePathFromFolderAndFile) {
    struct Case {
        const char* what;
        Values values;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"no values: the default name in the default folder", {}, "/opt/zel/mZelmar"},
        {"folder without separator, no file", {"/home/p/z", std::nullopt}, "/home/p/z/mZelmar"},
        {"folder with separator gets no second one",
         {"/home/p/z/", std::nullopt},
         "/home/p/z/mZelmar"},
        {"folder and file", {"/home/p/z", "Other"}, "/home/p/z/Other"},
        {"an empty file value keeps the default name", {"/home/p/z/", ""}, "/home/p/z/mZelmar"},
        {"a file value with a separator is refused", {"/home/p/z/", "/home/p/y/mZelmar"}, nullptr},
        {"a file value leaving the folder is refused", {"/home/p/z/", "../y/mZelmar"}, nullptr},
        {"a relative folder is refused", {"z/", std::nullopt}, nullptr},
    };
    for (const Case& c : cases) {
        const auto path = ProgramLauncher::Resolve(c.values, "/opt/zel");
        if (c.expected == nullptr) {
            EXPECT_FALSE(path) << c.what;
        } else {
            // A fatal check, because the next line dereferences the optional. The refusal branch
            // uses EXPECT, so the remaining rows still run after a mismatch.
            ASSERT_TRUE(path) << c.what;
            EXPECT_EQ(path->string(), c.expected) << c.what;
        }
    }
    EXPECT_FALSE(ProgramLauncher::Resolve({}, "")) << "no folder known at all";
}

// The folder values as the program writes them, read back through the machine root.
class LaunchTest : public ::testing::Test {
protected:
    // The copy needs its execute permission, since Start refuses a file without it.
    void SetUp() override {
        fs::create_directories(m_programs);
        // The stand-in program under the default file name.
        fs::copy_file(ZEL_RECORD_START, m_programs / "mZelmar");
    }

    plat::Registry& Machine() { return plat::Registry::Root(plat::RegRoot::LocalMachine); }

    void SetFolder(const std::wstring& folder) {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(Machine().SetString(ProgramLauncher::kProgramKey, ProgramLauncher::kFolderValue,
                                        folder));
    }

    // Lines RecordStart wrote, once one is there.
    std::string StartRecord() {
        // The child renames the finished file into place, so the content is complete as soon as
        // the name exists.
        EXPECT_TRUE(test::Eventually([&] { return fs::exists(m_marker); }));
        std::string line = test::ReadFileBytes(m_marker);
        return line;
    }

    test::RegSandbox m_sandbox;
    // Declaration order matters here: both paths are built from m_dir, and m_markerVar is built
    // from m_marker.
    test::TempDir m_dir;
    fs::path m_programs = m_dir / "programs";
    fs::path m_marker = m_dir / "started.txt";
    // Set before the test body runs, so a child started there inherits it.
    test::EnvVar m_markerVar{"ZEL_RECORD_START_FILE", m_marker.string()};
};

TEST_F(LaunchTest, WithoutTheKeyTheDefaultProgramInTheDefaultFolderStarts) {
    CTodayItemWnd item;
    item.SetDefaultFolder(m_programs.string());
    ASSERT_TRUE(item.LaunchMainProgram());
    // No arguments: only its own absolute name.
    EXPECT_EQ(StartRecord(), "1 " + (m_programs / "mZelmar").string() + "\n");
}

TEST_F(LaunchTest, TheRegisteredFolderWinsOverTheDefault) {
    SetFolder(m_programs.wstring()); // no trailing separator, no file value
    CTodayItemWnd item;
    // This folder is never created, so a launch that preferred the default would fail.
    item.SetDefaultFolder((m_dir / "elsewhere").string());
    ASSERT_TRUE(item.LaunchMainProgram());
    EXPECT_EQ(StartRecord(), "1 " + (m_programs / "mZelmar").string() + "\n");
}

TEST_F(LaunchTest, TheFolderAndFileTheProgramWritesStartIt) {
    // The default name exists beside this copy, so only the recorded argv[0] shows that the file
    // value was used. No default folder is set either.
    fs::copy_file(ZEL_RECORD_START, m_programs / "Renamed");
    SetFolder(m_programs.wstring() + L"/");
    ASSERT_TRUE(
        Machine().SetString(ProgramLauncher::kProgramKey, ProgramLauncher::kFileValue, L"Renamed"));
    CTodayItemWnd item;
    ASSERT_TRUE(item.LaunchMainProgram());
    EXPECT_EQ(StartRecord(), "1 " + (m_programs / "Renamed").string() + "\n");
}

TEST_F(LaunchTest, NothingStartsWhatIsNoProgramOrNoAbsolutePath) {
    ProgramLauncher launcher;
    EXPECT_FALSE(launcher.Start(m_dir / "missing"));
    EXPECT_FALSE(launcher.Start(m_programs)); // a folder
    test::WriteFileBytes(m_dir / "text", "#!/bin/sh\ntouch started.txt\n");
    EXPECT_FALSE(launcher.Start(m_dir / "text")) << "not executable";
    EXPECT_FALSE(launcher.Start(fs::path("programs") / "mZelmar")) << "relative";
    EXPECT_EQ(launcher.Running(), 0u);

    SetFolder(L"programs"); // relative: would depend on the host's working folder
    CTodayItemWnd item;
    // The default folder holds a startable program, so the refusal shows that a bad registered
    // folder does not fall back to it.
    item.SetDefaultFolder(m_programs.string());
    EXPECT_FALSE(item.LaunchMainProgram());
    EXPECT_FALSE(fs::exists(m_marker));
}

TEST_F(LaunchTest, AnEndedProgramIsCollected) {
    ProgramLauncher launcher;
    ASSERT_TRUE(launcher.Start(m_programs / "mZelmar"));
    StartRecord();
    // The marker appears shortly before the child exits, so a single reap could come too early.
    // Reaping is repeated until the count drops to 0.
    EXPECT_TRUE(test::Eventually([&] {
        launcher.ReapEnded();
        return launcher.Running() == 0;
    }));
}

} // namespace
