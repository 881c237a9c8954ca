#include "config/settings/RecoveryPath.h"
#include "core/codec/LittleEndian.h"
#include "core/io/BinArchive.h"
#include "core/io/WidePath.h"
#include "navdata/NavTestSupport.h"
#include "navdata/task/NavigationTestSupport.h"
#include "navdata/task/Task.h"
#include "support/TempDir.h"
#include "support/Unknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace navigationtest;

// The record a task writes, as bytes: the whole state of a task, to compare. An archive
// without a path collects the items in memory and writes no file.
std::string RecordBytes(const CTask& task) {
    CBinArchive archive;
    archive.Open({}, true);
    EXPECT_TRUE(task.WriteBinary(archive));
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    archive.GetBuffer(&data, &size);
    return std::string(reinterpret_cast<const char*>(data), std::min(size, archive.Position()));
}

// Where the values of the record's head lie in the file: after the version text (a count and
// three UTF-16 characters) come count, selectedArea, turnSum, active and six doubles, and
// from the first text on the offsets follow the texts' lengths.
struct Offsets {
    std::size_t count = 10;
    std::size_t selectedArea = 14;
    std::size_t turnSum = 18;
    std::size_t active = 26;
    std::size_t remainingDist = 30;
    std::size_t pendingLeg = 0;
    std::size_t capacity = 0;
};

std::size_t TextBytes(const std::wstring& text) {
    return 4 + 2 * text.size(); // the test's texts are all of the basic plane
}

Offsets OffsetsOf(const CTask& task) {
    Offsets o;
    std::size_t at = o.remainingDist + 6 * 8;
    at += TextBytes(task.ldText);
    o.pendingLeg = at;
    at += 4 + 8 + TextBytes(task.noticeCaption) + TextBytes(task.noticeValue) + 8;
    at += TextBytes(task.classText) + TextBytes(task.name) + 8 + 8 + 1 + 1;
    o.capacity = at;
    return o;
}

// Where two records first differ; -1 when they are the same.
long FirstDifference(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) {
            return static_cast<long>(i);
        }
    }
    return a.size() == b.size() ? -1 : static_cast<long>(n);
}

template <class T> void Patch(std::string& bytes, std::size_t at, T value) {
    ASSERT_LE(at + sizeof(T), bytes.size());
    std::uint8_t le[sizeof(T)];
    codec::PutLe(le, value);
    std::memcpy(bytes.data() + at, le, sizeof(T));
}

// The live settings with a recovery folder of the test's own, the flight computer with its
// history, the sounds, and the flown task "Task": an assigned-area task flown into its
// second area with the navigation writing the file after every fix.
class TaskRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        settings->workingPolar.speedAtMc = 30.0;
        settings->workingPolar.sinkAtMc = 1.0;
        settings->system.recoverFolder = folder.path().wstring();
        const TwoAreaTask places = MakeTwoAreaTask(task);
        task.options.taskTime = 3 * 3600;
        task.name = L"Zwei Gebiete";
        fixes = FlyPath(TwoAreaPath(places), 0.0, 50.0, 20.0);
    }

    // Navigates fixes [from, to) with the file written after each.
    void FlyFixes(CTask& flown, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < fixes.size(); ++k) {
            environment.Record(fixes[k]);
            flown.Navigate(fixes[k], true);
        }
    }

    std::filesystem::path File() const { return folder.path() / "mzm_task.rcv"; }

    test::TempDir folder;
    navtest::ScopedSettings settings;
    HistoryEnvironment environment;
    RecordedEvents events;
    CTask task{L"Task"};
    std::vector<TaskFix> fixes;
};

// The file navigation writes holds the whole task: read back into another task it gives the
// same record, and the other task flies the rest of the flight to the same scored distance,
// finish time and figures as the task that never stopped.
TEST_F(TaskRecovery, RestartInTheAirContinuesTheTask) {
    const std::size_t half = fixes.size() * 3 / 5;
    task.selectedArea = 2; // the map's editing has the second area selected
    FlyFixes(task, 0, half);
    ASSERT_GE(task.active, 2); // in or beyond the first area, the scoring under way
    ASSERT_GT(task.GetPoint(1)->zone.GetTrackCount(), 5);
    ASSERT_TRUE(std::filesystem::exists(File()));

    CTask restarted(L"Task");
    ASSERT_TRUE(restarted.LoadRecovery());
    EXPECT_EQ(FirstDifference(RecordBytes(restarted), RecordBytes(task)), -1);
    EXPECT_EQ(restarted.GetCapacity(), task.GetCapacity());
    EXPECT_EQ(restarted.name, L"Zwei Gebiete");
    EXPECT_EQ(restarted.options.taskTime, 3 * 3600);
    EXPECT_UNKNOWN(restarted.pd.time); // no fix before the restart

    // Both fly on; the restarted one saw no fix before its first.
    for (std::size_t k = half; k < fixes.size(); ++k) {
        environment.Record(fixes[k]);
        task.Navigate(fixes[k], false);
        restarted.Navigate(fixes[k], false);
    }
    EXPECT_EQ(restarted.active, task.active);
    EXPECT_EQ(restarted.active, 4); // finished
    EXPECT_DOUBLE_EQ(restarted.achievedDist, task.achievedDist);
    EXPECT_GT(restarted.achievedDist, 100000.0);
    for (int i = 0; i < task.GetCount(); ++i) {
        EXPECT_DOUBLE_EQ(restarted.GetPoint(i)->reachTime, task.GetPoint(i)->reachTime) << i;
        EXPECT_DOUBLE_EQ(restarted.GetPoint(i)->optDist, task.GetPoint(i)->optDist) << i;
    }
}

// The head of the file: the version text, then count, selected area, turn sum, active point,
// the figures, and the capacity after the texts; the texts are UTF-16.
TEST_F(TaskRecovery, FileLayout) {
    FlyFixes(task, 0, fixes.size() / 2);
    task.noticeCaption = L"Ärger"; // a text beyond ASCII, of the basic plane
    ASSERT_TRUE(task.SaveRecovery());
    const std::string bytes = test::ReadFileBytes(File());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const Offsets o = OffsetsOf(task);
    ASSERT_GT(bytes.size(), o.capacity + 4);
    EXPECT_EQ(codec::GetLe<std::int32_t>(p), 3);
    EXPECT_EQ(std::string(bytes.data() + 4, 6), std::string("2\0.\x00"
                                                            "3\0",
                                                            6));
    EXPECT_EQ(codec::GetLe<std::int32_t>(p + o.count), 4);
    EXPECT_EQ(codec::GetLe<std::int32_t>(p + o.selectedArea), -1);
    EXPECT_EQ(codec::GetLe<double>(p + o.turnSum), task.turnSum);
    EXPECT_EQ(codec::GetLe<std::int32_t>(p + o.active), task.active);
    EXPECT_EQ(codec::GetLe<double>(p + o.remainingDist), task.remainingDist);
    EXPECT_EQ(codec::GetLe<double>(p + o.remainingDist + 8), task.achievedDist);
    EXPECT_EQ(codec::GetLe<std::int32_t>(p + o.pendingLeg), task.pendingLeg);
    EXPECT_EQ(codec::GetLe<std::int32_t>(p + o.capacity), task.GetCapacity());

    CTask back(L"Task");
    ASSERT_TRUE(back.LoadRecovery());
    EXPECT_EQ(back.noticeCaption, L"Ärger");
}

// A file that cannot be read leaves the task as it was, the notice, the sound block and the
// selected area included: a missing or foreign file, one cut short anywhere, one whose
// counts do not agree with each other or with its length, one with values its writer never
// writes.
TEST_F(TaskRecovery, RefusedFilesLeaveTheTaskAsItWas) {
    FlyFixes(task, 0, fixes.size() / 2);
    ASSERT_TRUE(task.SaveRecovery());
    const std::string good = test::ReadFileBytes(File());
    const Offsets o = OffsetsOf(task);

    // The task the failed loads must leave alone: another one, with its own state.
    CTask kept(L"Task");
    MakeCylinderTask(kept, {kBase, Go(kBase, 30.0, 200.0), Go(kBase, 5.0, 10.0)}, {500, 700, 900});
    kept.Navigate(Fly(kBase, 0.0), false);
    kept.Navigate(Fly(Go(kBase, 1.0, 200.0), 20.0), false);
    kept.noticeCaption = L"kept";
    kept.noticeUntil = At(99.0);
    kept.soundBlockedUntil = At(77.0);
    kept.selectedArea = 1;
    const std::string before = RecordBytes(kept);
    const int capacity = kept.GetCapacity();

    const auto refused = [&](const std::string& bytes, const char* what) {
        SCOPED_TRACE(what);
        test::WriteFileBytes(File(), bytes);
        EXPECT_FALSE(kept.LoadRecovery());
        EXPECT_EQ(FirstDifference(RecordBytes(kept), before), -1);
        EXPECT_EQ(kept.GetCapacity(), capacity);
        EXPECT_EQ(kept.noticeCaption, L"kept");
        EXPECT_EQ(kept.selectedArea, 1);
    };

    std::filesystem::remove(File());
    {
        SCOPED_TRACE("missing");
        EXPECT_FALSE(kept.LoadRecovery());
        EXPECT_EQ(FirstDifference(RecordBytes(kept), before), -1);
    }
    std::string foreign = good;
    foreign[8] = '4'; // version "2.4"
    refused(foreign, "another version");
    refused("", "empty");

    // Cut anywhere: in the head, in every point, in the takeoff, landing and options.
    for (std::size_t cut = 0; cut < good.size(); cut += cut < 200 ? 1 : 97) {
        SCOPED_TRACE(cut);
        refused(good.substr(0, cut), "truncated");
    }
    refused(good.substr(0, good.size() - 1), "the options' last byte missing");

    struct Change {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    const Change changes[] = {
        {"capacity below the count", o.capacity, 3},
        {"capacity beyond what a task can hold", o.capacity, CTask::kMaxCapacity + 1},
        {"negative capacity", o.capacity, -1},
        {"negative count", o.count, -1},
        {"count beyond the capacity", o.count, 11},
        {"count within the capacity, more points than the file holds", o.count, 10},
        {"active point beyond the finish", o.active, 5},
        {"negative active point", o.active, -1},
        {"pending leg beyond the finish", o.pendingLeg, 6},
    };
    ASSERT_EQ(task.GetCapacity(), 10);
    for (const Change& change : changes) {
        std::string bytes = good;
        Patch(bytes, change.at, change.value);
        refused(bytes, change.what);
    }
    // A capacity of the most points with a count that fits it but not the file.
    std::string big = good;
    Patch(big, o.capacity, std::int32_t{CTask::kMaxCapacity});
    Patch(big, o.count, std::int32_t{CTask::kMaxCapacity});
    refused(big, "count and capacity far beyond the file");

    std::string notANumber = good;
    Patch(notANumber, o.remainingDist, std::numeric_limits<double>::quiet_NaN());
    refused(notANumber, "remaining distance not a number");
    std::string infinite = good;
    Patch(infinite, o.turnSum, std::numeric_limits<double>::infinity());
    refused(infinite, "infinite turn sum");

    // The good file still loads, and the task is then that of the file.
    test::WriteFileBytes(File(), good);
    ASSERT_TRUE(kept.LoadRecovery());
    EXPECT_EQ(FirstDifference(RecordBytes(kept), RecordBytes(task)), -1);
}

// A record read directly from an archive that fails half-way leaves the task as it was too.
TEST_F(TaskRecovery, ReadBinaryFailingHalfWayChangesNothing) {
    FlyFixes(task, 0, fixes.size() / 2);
    ASSERT_TRUE(task.SaveRecovery());
    std::string bytes = test::ReadFileBytes(File());
    const std::string before = RecordBytes(task);
    test::WriteFileBytes(File(), bytes.substr(0, bytes.size() * 2 / 3));
    CBinArchive archive;
    ASSERT_TRUE(archive.Open(File(), false));
    EXPECT_FALSE(task.ReadBinary(archive));
    EXPECT_FALSE(archive.IsOk());
    EXPECT_EQ(FirstDifference(RecordBytes(task), before), -1);
}

// An assigned area selected beyond the points is only a stale choice of the screen: the task
// loads without it.
TEST_F(TaskRecovery, StaleSelectedAreaIsDropped) {
    FlyFixes(task, 0, 10);
    ASSERT_TRUE(task.SaveRecovery());
    std::string bytes = test::ReadFileBytes(File());
    Patch(bytes, OffsetsOf(task).selectedArea, std::int32_t{7});
    test::WriteFileBytes(File(), bytes);
    CTask back(L"Task");
    ASSERT_TRUE(back.LoadRecovery());
    EXPECT_EQ(back.selectedArea, -1);
    EXPECT_EQ(back.GetCount(), 4);
}

// The capacity read is the capacity, also below the initial one; an empty task round-trips.
TEST_F(TaskRecovery, CapacityAndEmptyTask) {
    CTask empty(L"Task");
    empty.SetCapacity(0);
    empty.name = L"leer";
    ASSERT_TRUE(empty.SaveRecovery());
    CTask back(L"Task");
    ASSERT_TRUE(back.LoadRecovery());
    EXPECT_EQ(back.GetCapacity(), 0);
    EXPECT_EQ(back.GetCount(), 0);
    EXPECT_EQ(back.name, L"leer");
    EXPECT_NE(back.AddPoint(false), nullptr); // grows again from nothing

    for (int i = 0; i < 12; ++i) {
        Append(empty, Go(kBase, 3.0 * i, 10.0 * i), L"P" + std::to_wstring(i));
    }
    empty.Recalculate();
    ASSERT_EQ(empty.GetCapacity(), 20);
    ASSERT_TRUE(empty.SaveRecovery());
    ASSERT_TRUE(back.LoadRecovery());
    EXPECT_EQ(back.GetCapacity(), 20);
    EXPECT_EQ(back.GetCount(), 12);
    EXPECT_EQ(back.GetPoint(11)->name, L"P11");
    EXPECT_EQ(back.classText, empty.classText);
}

// Deleting forgets the file; every operation is false without settings or a folder; a save
// that cannot write says so.
TEST_F(TaskRecovery, DeleteAndWithoutSettingsOrFolder) {
    FlyFixes(task, 0, 5);
    ASSERT_TRUE(std::filesystem::exists(File()));
    EXPECT_TRUE(task.DeleteRecovery());
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_FALSE(task.LoadRecovery());
    EXPECT_TRUE(task.DeleteRecovery()); // nothing there is deleted too

    settings->system.recoverFolder = (folder.path() / "no such folder").wstring();
    EXPECT_FALSE(task.SaveRecovery());
    settings->system.recoverFolder.clear();
    EXPECT_FALSE(task.SaveRecovery());
    EXPECT_FALSE(task.LoadRecovery());
}

TEST(TaskRecoveryWithoutSettings, EveryOperationIsFalse) {
    CTask task(L"Task");
    EXPECT_FALSE(task.SaveRecovery());
    EXPECT_FALSE(task.LoadRecovery());
    EXPECT_FALSE(task.DeleteRecovery());
}

} // namespace
