#pragma once

#include "live/airspace/AirspacePointWalk.h"

#include <cstddef>
#include <cstdint>

// Open errors of the airspace file: string ids of the messages, each formatted with the file
// name and the id.
inline constexpr int kAirspaceErrorOpen = 45301;   // "Failed to open file "%s" (%d)!"
inline constexpr int kAirspaceErrorMap = 45300;    // "Failed to create memory map of file ..."
inline constexpr int kAirspaceErrorView = 45299;   // "Failed to create memory view of file ..."
inline constexpr int kAirspaceErrorFormat = 45298; // "Invalid format in file "%s" (%d)!"
inline constexpr int kAirspaceErrorHeader = 45297; // "Invalid header in file "%s" (%d)!"

// The header of an airspace (zmb) file, little-endian, with the layout checked against the
// whole file. The file comes from other tools and is written in place, so nothing in it is
// trusted: Validate accepts a file only when every stride, count and offset fits the file,
// the record table lies between the header and the point stream's ends (so that writing a
// deactivation word can never touch the header or the points), and every record's points walk
// to a name entry inside the stream within the largest point count.
struct AirspaceFileHeader {
    // 0xC2 followed by "ZMB", as one little-endian word.
    static constexpr std::uint32_t kMagic = 0x424D5AC2;
    // Offsets of the fields the program reads; the rest belongs to the producing tool.
    static constexpr std::size_t kMajorAt = 132;
    static constexpr std::size_t kMinorAt = 133;
    static constexpr std::size_t kRecordSizeAt = 154;
    static constexpr std::size_t kPointSizeAt = 158;
    static constexpr std::size_t kRecordCountAt = 162;
    static constexpr std::size_t kMaxPointsAt = 166;
    static constexpr std::size_t kScaleAt = 194;
    static constexpr std::size_t kTableOffsetAt = 198;
    static constexpr std::size_t kStreamOffsetAt = 202;
    static constexpr std::size_t kSize = 206;
    static constexpr std::uint32_t kMinRecordSize = 30;
    static constexpr std::uint32_t kMinPointSize = CAirspacePointWalk::kMinEntrySize;
    // Walking every record once may read each entry of the stream this many times over
    // (records sharing one outline); a file that needs more is refused rather than let it
    // keep the open busy for minutes.
    static constexpr std::uint64_t kWalkBudgetFactor = 16;

    std::uint32_t recordSize = 0;  // stride of the record table
    std::uint32_t pointSize = 0;   // stride of the point stream
    std::uint32_t recordCount = 0; // at most INT32_MAX
    std::uint32_t maxPoints = 0;   // the header's largest point count
    float scale = 0.0F;            // radians per unit of the point stream
    std::uint32_t tableOffset = 0;
    std::uint32_t streamOffset = 0;
    std::uint64_t streamEnd = 0; // the stream ends at the file's end or the table's start
    // The largest number of outline points that a record really has (at most maxPoints).
    std::uint32_t largestPoints = 0;

    // Reads and checks the header and the layout of the whole file. 0 when the file is sound;
    // otherwise kAirspaceErrorFormat for a wrong magic or a record whose points or name lie
    // outside the stream, kAirspaceErrorHeader for a wrong version or header values that do
    // not fit the file. data may be null only with size 0 (which is refused: an empty file is
    // the caller's case).
    static int Validate(const std::uint8_t* data, std::size_t size, AirspaceFileHeader& out);

    // The stream of a validated file mapped at data.
    AirspaceStream Stream(const std::uint8_t* data) const {
        return AirspaceStream{data + streamOffset, data + streamEnd, pointSize, maxPoints};
    }
};
