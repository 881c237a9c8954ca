/*
 * Checks which userdata columns, a data type, a comma and base64 bytes, are accepted as a waypoint
 * record and what a refusal leaves behind. Parse is tried with a table of good and bad columns
 * built around the smallest record size of a type. ToRecord is then given a record that already
 * holds bytes, to show that a refused column clears them.
 */
#include "gpsrlink/texts/ZmpUserData.h"

#include "gpsrlink/records/GarminRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes a well-formed column of any type and length, so a refusal comes from these two and not
// from the base64 text.
std::wstring Column(std::int32_t type, std::size_t bytes) {
    const std::vector<std::uint8_t> data(bytes, 0x5A);
    return gpsr::CZmpUserData::Format(type, data.data(), data.size());
}

struct ParseCase {
    const char* what;
    std::wstring text;
    bool accepted;
};

TEST(ZmpUserData, ColumnFromTheHostIsCheckedForTypeAndLength) {
    const std::size_t d108 = gpsr::WaypointMinimumSize(108);
    // A size of 0 would make d108 - 1 below wrap around to a huge length.
    ASSERT_GT(d108, 0U);
    // Lengths are tried on both sides of each limit: the type's minimum and one byte less, 255
    // bytes and 256. substr(4) cuts off "108," so that another start can be put before valid
    // base64.
    const ParseCase cases[] = {
        {"a D108 record", Column(108, d108), true},
        {"a D108 record with its texts", Column(108, d108 + 40), true},
        {"a D100 record", Column(100, gpsr::WaypointMinimumSize(100)), true},
        {"one frame's payload", Column(108, 255), true},
        {"more than a frame", Column(108, 256), false},
        {"far more than a frame", Column(108, 10240), false},
        {"shorter than its type", Column(108, d108 - 1), false},
        {"a track point type", Column(300, 64), false},
        {"a route header type", Column(200, 64), false},
        {"no type", L"," + Column(108, d108).substr(4), false},
        {"no comma", L"108", false},
        {"a type that is no number", L"1O8," + Column(108, d108).substr(4), false},
        {"a negative type", L"-108," + Column(108, d108).substr(4), false},
        {"no bytes", L"108,", false},
        {"not base64", L"108,@@@@", false},
        {"empty", L"", false},
    };
    for (const ParseCase& c : cases) {
        gpsr::CZmpUserData data;
        // Starts with a type other than 0, so the check after a refusal proves that Parse resets
        // it.
        data.type = 1;
        EXPECT_EQ(gpsr::CZmpUserData::Parse(c.text, data), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(data.type, 0) << c.what;
            EXPECT_TRUE(data.bytes.empty()) << c.what;
        }
    }
}

TEST(ZmpUserData, RefusedColumnLeavesTheRecordToItsFields) {
    gpsr::CGarminWaypoint record;
    // Old bytes are put in first, as a refusal must not leave them to be sent in place of the
    // fields. With no bytes left, FromRecord gives an empty column.
    record.SetRaw(108, std::vector<std::uint8_t>(60, 1));
    EXPECT_FALSE(gpsr::CZmpUserData::ToRecord(L"300,AAAA", record));
    EXPECT_EQ(record.dataType, gpsr::kNoDataType);
    EXPECT_TRUE(record.raw.empty());
    EXPECT_EQ(gpsr::CZmpUserData::FromRecord(record), L"");
}

} // namespace
