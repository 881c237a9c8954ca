#pragma once

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

// A session over a port that fails each of its operations in turn (see
// emulators/FaultDriverPort.h): the clean run counts the operations, then every one of them
// fails once, and each run must end with one of the driver's defined codes or get over the
// fault, never with a crash, a hang or a broken file under the final name.
namespace test {

// `body(n)` runs the session with its n-th port operation failing and checks the run, under a
// trace naming the operation; the sweep stops at a fatal failure.
template <typename Body> void SweepEveryOperation(long operations, Body&& body) {
    for (long n = 1; n <= operations; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n));
        body(n);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

inline ::testing::AssertionResult IsOneOf(const std::set<int>& codes, int result) {
    if (codes.count(result)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << result << " is none of the defined codes";
}

// No file of the folder is named "<stem>.*": nothing under the final name, and no temporary
// or raw file beside it either.
inline ::testing::AssertionResult NothingNamed(const std::filesystem::path& folder,
                                               const std::string& stem) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(stem + ".", 0) == 0) {
            return ::testing::AssertionFailure() << entry.path() << " is there";
        }
    }
    return ::testing::AssertionSuccess();
}

// A download over a failing port either got over the fault (the link tried again: the file is
// whole, as the clean run wrote it) or ended with a defined code and nothing under the file's
// name in its folder. True for the latter.
inline bool CheckFaultyDownload(int result, const std::filesystem::path& file,
                                const std::string& clean, const std::set<int>& defined) {
    if (result == 0) {
        EXPECT_EQ(ReadFileBytes(file), clean);
        return false;
    }
    EXPECT_TRUE(IsOneOf(defined, result));
    EXPECT_TRUE(NothingNamed(file.parent_path(), file.stem().string()));
    return true;
}

// The sweep of a download: each run gets a rig of its own from `makeRig` (a pointer to a rig
// with the `fault` port), `session(rig, failAt, file)` runs open, flight list and download into
// the file and gives the result. After its faulty run the same rig downloads again over the
// whole port, the same file as the clean one. Returns the number of runs that ended with an
// error.
template <typename MakeRig, typename Session>
long SweepDownloads(long operations, const std::filesystem::path& dir, const std::string& clean,
                    const std::set<int>& defined, MakeRig&& makeRig, Session&& session) {
    long failed = 0;
    SweepEveryOperation(operations, [&](long n) {
        const auto rig = makeRig();
        const std::filesystem::path file = dir / ("run" + std::to_string(n) + ".igc");
        const int result = session(*rig, n, file);
        ASSERT_TRUE(rig->fault->Failed());
        failed += CheckFaultyDownload(result, file, clean, defined);
        const std::filesystem::path again = dir / ("again" + std::to_string(n) + ".igc");
        ASSERT_EQ(session(*rig, 0, again), 0);
        EXPECT_EQ(ReadFileBytes(again), clean);
    });
    return failed;
}

} // namespace test
