#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gpsr {

class CGarminRecord;

// The userdata column of a waypoint: the receiver's raw record as "<data type>,<base64>"
// (for example "108,AAAA..."), the base64 in the system's own alphabet (CTextConverter).
// A column that comes from the host is checked before its bytes go to a receiver: the data
// type must be one of the receiver's waypoint types (IsWaypointType) and the bytes must hold at
// least that type's record (WaypointMinimumSize) and fit one frame's payload.
struct CZmpUserData {
    static constexpr std::size_t kMaxRecordBytes = 255; // one frame's payload
    std::int32_t type = 0;
    std::vector<std::uint8_t> bytes;

    // "<type>,<base64>"; empty when there are no bytes.
    static std::wstring Format(std::int32_t type, const std::uint8_t* bytes, std::size_t count);
    // The column read back; false (result left empty) for a column without a comma after at
    // least one character, a type that is not a waypoint type, bad base64, fewer bytes than the
    // type's record or more than kMaxRecordBytes.
    static bool Parse(std::wstring_view text, CZmpUserData& result);

    // The column of a record read from a receiver; empty when it holds no raw bytes.
    static std::wstring FromRecord(const CGarminRecord& record);
    // The record's raw bytes and data type from a column that Parse accepts; otherwise the
    // record holds none afterwards (it is then built from its fields) and the result is false.
    static bool ToRecord(std::wstring_view text, CGarminRecord& record);
};

} // namespace gpsr
