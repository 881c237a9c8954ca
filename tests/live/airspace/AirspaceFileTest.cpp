#include "AirspaceSamples.h"
#include "ZmbWriter.h"
#include "live/airspace/AirspaceContainer.h"
#include "support/TempDir.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace test::zmb;

// Everything the store offers, run over whatever a file turned out to hold: no call may
// crash, read outside the file or hang, however the file is made. A deactivation set by the
// user waits for the disk, so loops over many files leave it out.
void ExerciseAll(CAirspaceContainer& store, bool withUserDeactivation = true) {
    CPlaneData plane;
    plane.latitude = Lat(500);
    plane.longitude = Lon(500);
    plane.baroAltitude = 800.0;
    const GeoRect area{Lat(2000), Lat(-100), Lon(-100), Lon(4000)};
    for (int i = 0; i < store.GetCount(); ++i) {
        const AirspaceRecord* record = store.GetRecord(i);
        ASSERT_NE(record, nullptr);
        double distance = 0.0;
        store.HitTest(record, Lon(500), Lat(500), Lon(3000) - Lon(500), 0.0, &distance);
        AirspaceInfo info;
        store.QueryRecord(record, &info, &area, &plane);
        store.QueryRecord(record, &info, nullptr, &plane);
        EXPECT_LT(std::strlen(info.name), sizeof info.name);
        if (i == 0 && withUserDeactivation) {
            store.SetDeactivation(record, 60, 45000.0);
        }
        store.MarkRecord(record, 5);
        store.UnmarkRecord(record);
    }
    (void)store.FindNear(&area, &plane);
    (void)store.FindNear(nullptr, nullptr);
    if (withUserDeactivation) {
        store.ClearDeactivations(true);
        EXPECT_EQ(store.GetMarkedCount(), 0);
    }
}

TEST(AirspaceFile, SamplesOpenWithTheirRecords) {
    test::TempDir dir;
    CAirspaceContainer store;
    EXPECT_EQ(store.GetName(), L"AirspaceContainer");
    OpenOk(store, WriteSamples(dir));
    EXPECT_TRUE(store.IsOpen());
    ASSERT_EQ(store.GetCount(), kSampleCount);
    EXPECT_EQ(store.GetLargestPointCount(), 6u);
    for (int i = 0; i < kSampleCount; ++i) {
        EXPECT_EQ(store.GetIndex(store.GetRecord(i)), i);
    }
    EXPECT_EQ(store.GetRecord(-1), nullptr);
    EXPECT_EQ(store.GetRecord(kSampleCount), nullptr);

    const AirspaceRecord* square = store.GetRecord(kSquare);
    EXPECT_EQ(square->West(), static_cast<float>(Lon(0)));
    EXPECT_EQ(square->South(), static_cast<float>(Lat(0)));
    EXPECT_EQ(square->East(), static_cast<float>(Lon(1000)));
    EXPECT_EQ(square->North(), static_cast<float>(Lat(1000)));
    EXPECT_EQ(square->Type(), 1);
    EXPECT_EQ(square->Class(), 4);
    EXPECT_EQ(square->LowerKind(), 1);
    EXPECT_EQ(square->UpperKind(), 2);
    EXPECT_EQ(square->UpperValue(), 1000);

    // A pointer that is not a record of the file.
    const auto* inside = reinterpret_cast<const AirspaceRecord*>(square->bytes + 1);
    EXPECT_EQ(store.GetIndex(inside), -1);
    EXPECT_EQ(store.GetIndex(nullptr), -1);
    EXPECT_EQ(store.GetDeactivation(inside), 0);

    store.Close();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetRecord(0), nullptr);
}

TEST(AirspaceFile, StreamBeforeTableAndWideStridesOpen) {
    test::TempDir dir;
    for (const Layout& layout : {MakeLayout(40, 8), MakeLayout(31, 5, true)}) {
        CAirspaceContainer store;
        OpenOk(store, WriteSamples(dir, layout));
        ASSERT_EQ(store.GetCount(), kSampleCount);
        AirspaceInfo info;
        ASSERT_TRUE(store.QueryRecord(store.GetRecord(kSpike), &info, nullptr, nullptr));
        EXPECT_STREQ(info.name, "SPIKE");
        EXPECT_EQ(store.HitTest(store.GetRecord(kSquare), Lon(500), Lat(500), 0, 0, nullptr), 1);
    }
}

TEST(AirspaceFile, EmptyFileOpensWithoutAirspace) {
    test::TempDir dir;
    const auto path = dir / "empty.zmb";
    test::WriteFileBytes(path, "");
    CAirspaceContainer store;
    OpenOk(store, path);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_EQ(store.GetRecord(0), nullptr);
    ExerciseAll(store);
}

TEST(AirspaceFile, HeaderWithoutRecordsOpens) {
    test::TempDir dir;
    // No records: the scale is never used and may be anything, 0 included.
    for (float scale : {kScale, 0.0F}) {
        const auto path = dir / "none.zmb";
        Layout layout;
        layout.scale = scale;
        WriteFile(path, Build({}, layout).bytes);
        CAirspaceContainer store;
        OpenOk(store, path);
        EXPECT_EQ(store.GetCount(), 0);
        EXPECT_EQ(store.GetLargestPointCount(), 0u);
        ExerciseAll(store);
    }
}

TEST(AirspaceFile, OpenErrors) {
    test::TempDir dir;
    CAirspaceContainer store;
    int error = 0;
    EXPECT_FALSE(store.Open(dir / "missing.zmb", error));
    EXPECT_EQ(error, kAirspaceErrorOpen);
    EXPECT_FALSE(store.IsOpen());

    const auto path = dir / "bad.zmb";
    Layout newer;
    newer.minor = 1;
    Built built = Build(SampleAirspaces(), newer);
    WriteFile(path, built.bytes);
    EXPECT_FALSE(store.Open(path, error));
    EXPECT_EQ(error, kAirspaceErrorHeader);

    built = Build(SampleAirspaces());
    built.bytes[3] = 'X';
    WriteFile(path, built.bytes);
    EXPECT_FALSE(store.Open(path, error));
    EXPECT_EQ(error, kAirspaceErrorFormat);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetCount(), 0);

    // A file already held by another user of it (the second instance of the program).
    const auto good = WriteSamples(dir);
    CAirspaceContainer first;
    OpenOk(first, good);
    EXPECT_FALSE(store.Open(good, error));
    EXPECT_EQ(error, kAirspaceErrorOpen);
}

TEST(AirspaceFile, FailedOpenClosesTheFileOpenBefore) {
    test::TempDir dir;
    CAirspaceContainer store;
    OpenOk(store, WriteSamples(dir));
    int error = 0;
    EXPECT_FALSE(store.Open(dir / "missing.zmb", error));
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetCount(), 0);
}

struct Corruption {
    const char* what;
    std::size_t offset; // of a 32-bit field, or of a byte when byte is set
    std::uint32_t value;
    bool byte;
    int error;
};

// Every header field the program reads, each made wrong.
const Corruption kCorruptions[] = {
    {"magic", 0, 0x424D5AC3, false, kAirspaceErrorFormat},
    {"major version", 132, 2, true, kAirspaceErrorHeader},
    {"minor version", 133, 1, true, kAirspaceErrorHeader},
    {"record size below 30", 154, 29, false, kAirspaceErrorHeader},
    {"record size 0", 154, 0, false, kAirspaceErrorHeader},
    {"record size beyond the file", 154, 0x10000000, false, kAirspaceErrorHeader},
    {"point size below 5", 158, 4, false, kAirspaceErrorHeader},
    {"point size 0", 158, 0, false, kAirspaceErrorHeader},
    {"point size huge", 158, 0xFFFFFFFF, false, kAirspaceErrorHeader},
    {"record count into the stream", 162, kSampleCount + 1, false, kAirspaceErrorHeader},
    {"record count huge", 162, 0xFFFFFFFF, false, kAirspaceErrorHeader},
    {"record count above INT_MAX", 162, 0x80000000, false, kAirspaceErrorHeader},
    {"largest point count too small", 166, 3, false, kAirspaceErrorFormat},
    {"largest point count 0", 166, 0, false, kAirspaceErrorFormat},
    {"largest point count huge", 166, 0xFFFFFFFF, false, kAirspaceErrorHeader},
    {"scale 0", 194, 0x00000000, false, kAirspaceErrorHeader},
    {"scale negative", 194, 0xBF800000, false, kAirspaceErrorHeader},
    {"scale NaN", 194, 0x7FC00000, false, kAirspaceErrorHeader},
    {"scale infinite", 194, 0x7F800000, false, kAirspaceErrorHeader},
    {"table in the header", 198, 0, false, kAirspaceErrorHeader},
    {"table beyond the file", 198, 0xFFFFFF00, false, kAirspaceErrorHeader},
    {"table overlapping the stream", 198, 210, false, kAirspaceErrorHeader},
    {"stream beyond the file", 202, 0x7FFFFFFF, false, kAirspaceErrorHeader},
    {"stream inside the table", 202, 210, false, kAirspaceErrorHeader},
};

TEST(AirspaceFile, CorruptedHeaderFieldsAreRefused) {
    test::TempDir dir;
    const Built good = Build(SampleAirspaces());
    for (const Corruption& c : kCorruptions) {
        SCOPED_TRACE(c.what);
        std::string bytes = good.bytes;
        if (c.byte) {
            bytes[c.offset] = static_cast<char>(c.value);
        } else {
            Put32(bytes, c.offset, c.value);
        }
        const auto path = dir / "corrupt.zmb";
        WriteFile(path, bytes);
        CAirspaceContainer store;
        int error = 0;
        EXPECT_FALSE(store.Open(path, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(store.GetCount(), 0);
        ExerciseAll(store);
    }
}

TEST(AirspaceFile, RecordsPointingOutsideTheStreamAreRefused) {
    test::TempDir dir;
    const Built good = Build(SampleAirspaces());
    const std::size_t streamLength = good.bytes.size() - good.streamOffset;
    // The point offset of the last record: past the stream, at its very end, and a partial
    // entry before the end.
    for (std::uint32_t offset : {0xFFFFFFF0u, static_cast<std::uint32_t>(streamLength),
                                 static_cast<std::uint32_t>(streamLength - 3)}) {
        std::string bytes = good.bytes;
        Put32(bytes, good.tableOffset + (kSampleCount - 1) * 30 + 22, offset);
        const auto path = dir / "corrupt.zmb";
        WriteFile(path, bytes);
        CAirspaceContainer store;
        int error = 0;
        EXPECT_FALSE(store.Open(path, error)) << offset;
        EXPECT_EQ(error, kAirspaceErrorFormat);
    }
}

TEST(AirspaceFile, RecordWithoutNameEntryIsRefused) {
    test::TempDir dir;
    std::vector<Airspace> list = SampleAirspaces();
    list.back().withName = false;
    const auto path = dir / "noname.zmb";
    WriteFile(path, Build(list).bytes);
    CAirspaceContainer store;
    int error = 0;
    EXPECT_FALSE(store.Open(path, error));
    EXPECT_EQ(error, kAirspaceErrorFormat);
}

TEST(AirspaceFile, TruncatedAtEveryLengthIsRefused) {
    test::TempDir dir;
    for (const Layout& layout : {Layout{}, MakeLayout(31, 5, true)}) {
        const Built good = Build(SampleAirspaces(), layout);
        const auto path = dir / "cut.zmb";
        for (std::size_t length = 1; length < good.bytes.size(); ++length) {
            WriteFile(path, good.bytes.substr(0, length));
            CAirspaceContainer store;
            int error = 0;
            ASSERT_FALSE(store.Open(path, error)) << "length " << length;
            ASSERT_TRUE(error == kAirspaceErrorFormat || error == kAirspaceErrorHeader) << length;
            ExerciseAll(store);
        }
    }
}

TEST(AirspaceFile, AnyByteChangedNeverCrashes) {
    test::TempDir dir;
    const Built good = Build(SampleAirspaces(), MakeLayout(31));
    const auto path = dir / "changed.zmb";
    for (std::size_t at = 0; at < good.bytes.size(); ++at) {
        for (char value : {'\xFF', '\x00', '\x41'}) {
            std::string bytes = good.bytes;
            bytes[at] = value;
            WriteFile(path, bytes);
            CAirspaceContainer store;
            int error = 0;
            if (store.Open(path, error)) {
                ExerciseAll(store, false);
            }
        }
    }
}

TEST(AirspaceFile, SharedOutlinesBeyondTheWalkBudgetAreRefused) {
    test::TempDir dir;
    // Every record walks the same long run of skipped entries: the file is refused instead of
    // keeping the open busy for the square of its size.
    std::vector<Airspace> list;
    Airspace a = MakeAirspace(0, 0, std::vector<Entry>(2000, Entry{0x02, 0, 0}), "X");
    list.push_back(a);
    Built built = Build(list);
    std::string& b = built.bytes;
    // Grow the table in place to 200 records that all point at offset 0 of the stream.
    const std::string record = b.substr(built.tableOffset, 30);
    std::string table;
    for (int i = 0; i < 200; ++i) {
        table += record;
    }
    const std::string stream = b.substr(built.streamOffset);
    b = b.substr(0, 206) + table + stream;
    Put32(b, 162, 200);
    Put32(b, 202, static_cast<std::uint32_t>(206 + table.size()));
    const auto path = dir / "shared.zmb";
    WriteFile(path, b);
    CAirspaceContainer store;
    int error = 0;
    EXPECT_FALSE(store.Open(path, error));
    EXPECT_EQ(error, kAirspaceErrorFormat);

    // A few records sharing an outline are a sound file.
    Put32(b, 162, 4);
    Put32(b, 198, static_cast<std::uint32_t>(206 + table.size() - 4 * 30));
    WriteFile(path, b);
    OpenOk(store, path);
    EXPECT_EQ(store.GetCount(), 4);
}

TEST(AirspaceFile, MoreThan65535RecordsAreAllReachable) {
    test::TempDir dir;
    constexpr int kCount = 70000;
    std::vector<Airspace> list;
    list.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        // A row of small triangles, 20 units apart.
        list.push_back(MakeAirspace((i % 1000) * 20, (i / 1000) * 20,
                                    Outline({{0, 0}, {10, 0}, {0, 10}}, true), ""));
    }
    const auto path = dir / "many.zmb";
    WriteFile(path, Build(list).bytes);
    CAirspaceContainer store;
    OpenOk(store, path);
    ASSERT_EQ(store.GetCount(), kCount);
    const int last = kCount - 1;
    const AirspaceRecord* record = store.GetRecord(last);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(store.GetIndex(record), last);

    // Found by a query at its position.
    const int x = (last % 1000) * 20 + 2;
    const int y = (last / 1000) * 20 + 2;
    EXPECT_EQ(store.HitTest(record, Lon(x), Lat(y), 0, 0, nullptr), CAirspaceContainer::kHitInside);
    const GeoRect spot{Lat(y), Lat(y), Lon(x), Lon(x)};
    const std::vector<AirspaceInfo> found = store.FindNear(&spot, nullptr);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].record, record);

    // Its word is written in place and read back after reopening.
    store.SetDeactivation(record, kDeactivatedAlways, 45000.0);
    store.Close();
    OpenOk(store, path);
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(last)), kDeactivatedAlways);
    EXPECT_EQ(store.GetDeactivation(store.GetRecord(last - 65536)), 0);
}

} // namespace
