#include "AirspaceSamples.h"
#include "core/geo/Geometry.h"
#include "live/airspace/AirspaceContainer.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace test::zmb;

// An OLE date of a summer afternoon: its airspace clock is far from both ends.
constexpr double kNow = 45123.6;

std::int32_t ClockOf(double date) {
    return static_cast<std::int32_t>(ModFloor(date * 86400.0, 2147483646.0));
}

// The deactivation word of a record as the file holds it.
std::int32_t WordInFile(const std::filesystem::path& path, const Built& built, const Layout& layout,
                        int index) {
    return Get32(test::ReadFileBytes(path),
                 built.tableOffset + static_cast<std::size_t>(index) * layout.recordSize + 26);
}

TEST(AirspaceClock, SecondsOfTheDateModuloTheCycle) {
    EXPECT_EQ(CAirspaceContainer::AirspaceClock(kNow), ClockOf(kNow));
    EXPECT_EQ(CAirspaceContainer::AirspaceClock(0.0), 0);
    EXPECT_EQ(CAirspaceContainer::AirspaceClock(1.0), 86400);
    // Never one of the two codes, at the very end of the cycle or anywhere else.
    const double last = 2147483645.9 / 86400.0;
    EXPECT_LT(CAirspaceContainer::AirspaceClock(last), kDeactivatedToday);
    EXPECT_LT(CAirspaceContainer::AirspaceClock(1e300), kDeactivatedToday);
    EXPECT_GE(CAirspaceContainer::AirspaceClock(-1e300), 0);
    EXPECT_EQ(CAirspaceContainer::AirspaceClock(std::nan("")), 0);
    EXPECT_EQ(CAirspaceContainer::AirspaceClock(INFINITY), 0);
}

TEST(AirspaceDeactivation, WordsPersistInTheFile) {
    test::TempDir dir;
    // Record size 30 puts every second word off its 4-byte alignment, 32 none, 31 most.
    for (std::uint32_t recordSize : {30u, 31u, 32u}) {
        SCOPED_TRACE(recordSize);
        const Layout layout = MakeLayout(recordSize);
        const Built built = Build(SampleAirspaces(), layout);
        const auto path = dir / "words.zmb";
        WriteFile(path, built.bytes);
        CAirspaceContainer store;
        OpenOk(store, path);

        store.SetDeactivation(store.GetRecord(0), 3600, kNow);
        store.SetDeactivation(store.GetRecord(1), kDeactivatedToday, kNow);
        store.SetDeactivation(store.GetRecord(2), kDeactivatedAlways, kNow);
        EXPECT_TRUE(store.MarkRecord(store.GetRecord(3), ClockOf(kNow)));
        // Written in place, before the file is closed.
        EXPECT_EQ(WordInFile(path, built, layout, 0), ClockOf(kNow) + 3600);
        EXPECT_EQ(WordInFile(path, built, layout, 1), kDeactivatedToday);
        EXPECT_EQ(WordInFile(path, built, layout, 2), kDeactivatedAlways);
        EXPECT_EQ(WordInFile(path, built, layout, 3), -ClockOf(kNow));
        EXPECT_EQ(WordInFile(path, built, layout, 4), 0);
        store.Close();

        // Read back after reopening; the mark is counted again.
        OpenOk(store, path);
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(0)), ClockOf(kNow) + 3600);
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(1)), kDeactivatedToday);
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(2)), kDeactivatedAlways);
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(3)), -ClockOf(kNow));
        EXPECT_EQ(store.GetMarkedCount(), 1);
        AirspaceInfo info;
        ASSERT_TRUE(store.QueryRecord(store.GetRecord(1), &info, nullptr, nullptr));
        EXPECT_EQ(info.deactivation, kDeactivatedToday);

        // The rest of the file is untouched.
        std::string expected = built.bytes;
        Put32(expected, built.tableOffset + 26, ClockOf(kNow) + 3600);
        Put32(expected, built.tableOffset + recordSize + 26, kDeactivatedToday);
        Put32(expected, built.tableOffset + 2 * recordSize + 26, kDeactivatedAlways);
        Put32(expected, built.tableOffset + 3 * recordSize + 26,
              static_cast<std::uint32_t>(-ClockOf(kNow)));
        store.Close();
        EXPECT_EQ(test::ReadFileBytes(path), expected);
    }
}

TEST(AirspaceDeactivation, DurationsAndCodes) {
    test::TempDir dir;
    CAirspaceContainer store;
    OpenOk(store, WriteSamples(dir));
    const AirspaceRecord* record = store.GetRecord(0);
    store.SetDeactivation(record, 3600, kNow);
    EXPECT_EQ(store.GetDeactivation(record), ClockOf(kNow) + 3600);
    store.SetDeactivation(record, kDeactivatedAlways, 0.0);
    EXPECT_EQ(store.GetDeactivation(record), kDeactivatedAlways);
    store.SetDeactivation(record, kDeactivatedToday, kNow);
    EXPECT_EQ(store.GetDeactivation(record), kDeactivatedToday);
    // Late in the clock's cycle a duration stays a timed deactivation instead of overflowing
    // into the codes or the marks.
    const double late = 2147480000.0 / 86400.0;
    store.SetDeactivation(record, 3600 * 24, late);
    EXPECT_EQ(store.GetDeactivation(record), kDeactivatedUntilMax);
    // A negative duration is over at once, but still a deactivation, not a mark.
    store.SetDeactivation(record, -100000, 0.0);
    EXPECT_EQ(store.GetDeactivation(record), 1);
    EXPECT_EQ(store.GetMarkedCount(), 0);
    // Nothing happens for no record.
    store.SetDeactivation(nullptr, 60, kNow);
}

TEST(AirspaceDeactivation, MarksAndTheMarkedCount) {
    test::TempDir dir;
    CAirspaceContainer store;
    OpenOk(store, WriteSamples(dir));
    const AirspaceRecord* a = store.GetRecord(0);
    const AirspaceRecord* b = store.GetRecord(1);
    EXPECT_TRUE(store.MarkRecord(a, 1000));
    EXPECT_FALSE(store.MarkRecord(a, 2000)); // already marked: keeps its first mark
    EXPECT_EQ(store.GetDeactivation(a), -1000);
    EXPECT_TRUE(store.MarkRecord(b, 0)); // a clock of 0 still marks
    EXPECT_EQ(store.GetDeactivation(b), -1);
    EXPECT_EQ(store.GetMarkedCount(), 2);

    // Deactivating a marked record ends its mark.
    store.SetDeactivation(a, 600, kNow);
    EXPECT_EQ(store.GetMarkedCount(), 1);
    EXPECT_FALSE(store.MarkRecord(a, 3000)); // deactivated: not marked
    EXPECT_FALSE(store.UnmarkRecord(a));
    EXPECT_TRUE(store.UnmarkRecord(b));
    EXPECT_EQ(store.GetDeactivation(b), 0);
    EXPECT_EQ(store.GetMarkedCount(), 0);

    // The scan's own exchange: an expired deactivation back to active.
    std::int32_t expected = 1;
    EXPECT_FALSE(store.CompareExchangeDeactivation(a, expected, 0));
    EXPECT_EQ(expected, ClockOf(kNow) + 600);
    EXPECT_TRUE(store.CompareExchangeDeactivation(a, expected, 0));
    EXPECT_EQ(store.GetDeactivation(a), 0);
    expected = 0;
    EXPECT_TRUE(store.CompareExchangeDeactivation(a, expected, -5));
    EXPECT_EQ(store.GetMarkedCount(), 1);
    expected = 0;
    EXPECT_FALSE(store.CompareExchangeDeactivation(nullptr, expected, -5));
}

TEST(AirspaceDeactivation, ClearingKeepsOrDropsTheAlwaysCode) {
    test::TempDir dir;
    const auto path = WriteSamples(dir);
    CAirspaceContainer store;
    OpenOk(store, path);
    const auto set = [&] {
        store.SetDeactivation(store.GetRecord(0), kDeactivatedAlways, kNow);
        store.SetDeactivation(store.GetRecord(1), kDeactivatedToday, kNow);
        store.SetDeactivation(store.GetRecord(2), 600, kNow);
        store.MarkRecord(store.GetRecord(3), 77);
    };
    set();
    store.ClearDeactivations(false); // the flight reset
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(0)), kDeactivatedAlways);
    for (int i = 1; i < kSampleCount; ++i) {
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(i)), 0) << i;
    }
    EXPECT_EQ(store.GetMarkedCount(), 0);

    set();
    store.ClearDeactivations(true); // "Activate all"
    for (int i = 0; i < kSampleCount; ++i) {
        EXPECT_EQ(store.GetDeactivation(store.GetRecord(i)), 0) << i;
    }
    EXPECT_EQ(store.GetMarkedCount(), 0);
    store.Close();
    EXPECT_EQ(test::ReadFileBytes(path), Build(SampleAirspaces()).bytes);
}

TEST(AirspaceDeactivation, ClosedStoreIgnoresEverything) {
    CAirspaceContainer store;
    store.ClearDeactivations(true);
    EXPECT_EQ(store.GetMarkedCount(), 0);
    EXPECT_EQ(store.GetDeactivation(nullptr), 0);
    EXPECT_FALSE(store.MarkRecord(nullptr, 5));
    EXPECT_FALSE(store.UnmarkRecord(nullptr));
    std::vector<AirspaceInfo> none = store.FindNear(nullptr, nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(store.GetNearest().record, nullptr);
}

TEST(AirspaceDeactivation, ScanStateResetsWithTheFile) {
    test::TempDir dir;
    CAirspaceContainer store(L"TestAirspace");
    EXPECT_EQ(store.PredictedState().GetName(), L"TestAirspacePlaneData");
    OpenOk(store, WriteSamples(dir));
    store.SetNearest(store.GetRecord(2), 123.0);
    store.SetWarnBand(100.0, 900.0);
    EXPECT_EQ(store.GetNearest().record, store.GetRecord(2));
    EXPECT_EQ(store.GetNearest().distance, 123.0);
    EXPECT_EQ(store.GetWarnBandTop(), 900.0);
    store.Close();
    EXPECT_EQ(store.GetNearest().record, nullptr);
    EXPECT_EQ(store.GetNearest().distance, UnknownValue);
    EXPECT_EQ(store.GetWarnBandBottom(), UnknownValue);
    EXPECT_EQ(store.GetWarnBandTop(), UnknownValue);
}

} // namespace
