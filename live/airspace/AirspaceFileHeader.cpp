#include "live/airspace/AirspaceFileHeader.h"

#include "core/codec/LittleEndian.h"
#include "live/airspace/AirspaceRecord.h"

#include <algorithm>
#include <climits>
#include <cmath>

int AirspaceFileHeader::Validate(const std::uint8_t* data, std::size_t size,
                                 AirspaceFileHeader& out) {
    out = AirspaceFileHeader{};
    if (data == nullptr || size < 4 || codec::GetLe<std::uint32_t>(data) != kMagic) {
        return kAirspaceErrorFormat;
    }
    if (size < kSize || data[kMajorAt] != 1 || data[kMinorAt] != 0) {
        return kAirspaceErrorHeader;
    }
    AirspaceFileHeader h;
    h.recordSize = codec::GetLe<std::uint32_t>(data + kRecordSizeAt);
    h.pointSize = codec::GetLe<std::uint32_t>(data + kPointSizeAt);
    h.recordCount = codec::GetLe<std::uint32_t>(data + kRecordCountAt);
    h.maxPoints = codec::GetLe<std::uint32_t>(data + kMaxPointsAt);
    h.scale = codec::GetLe<float>(data + kScaleAt);
    h.tableOffset = codec::GetLe<std::uint32_t>(data + kTableOffsetAt);
    h.streamOffset = codec::GetLe<std::uint32_t>(data + kStreamOffsetAt);

    const auto fileSize = static_cast<std::uint64_t>(size);
    if (h.recordSize < kMinRecordSize || h.pointSize < kMinPointSize ||
        h.recordCount > static_cast<std::uint32_t>(INT_MAX)) {
        return kAirspaceErrorHeader;
    }
    // The table lies behind the header and inside the file (64-bit sums cannot overflow).
    const std::uint64_t tableEnd =
        std::uint64_t{h.tableOffset} + std::uint64_t{h.recordCount} * h.recordSize;
    if (h.tableOffset < kSize || tableEnd > fileSize) {
        return kAirspaceErrorHeader;
    }
    // The stream runs to the table when it starts before it, else to the end of the file; it
    // never overlaps the table.
    if (h.streamOffset > fileSize ||
        (h.streamOffset >= h.tableOffset && h.streamOffset < tableEnd)) {
        return kAirspaceErrorHeader;
    }
    h.streamEnd = h.streamOffset < h.tableOffset ? h.tableOffset : fileSize;
    if (h.recordCount == 0) {
        out = h;
        return 0; // nothing below is read; an empty table needs no scale
    }
    const std::uint64_t streamLength = h.streamEnd - h.streamOffset;
    const std::uint64_t streamEntries = streamLength / h.pointSize;
    if (!std::isfinite(h.scale) || !(h.scale > 0.0F) || h.maxPoints > streamEntries) {
        return kAirspaceErrorHeader;
    }

    const AirspaceStream stream = h.Stream(data);
    std::uint64_t budget = kWalkBudgetFactor * (streamEntries + h.recordCount);
    for (std::uint32_t i = 0; i < h.recordCount; ++i) {
        const auto* record = reinterpret_cast<const AirspaceRecord*>(
            data + h.tableOffset + std::uint64_t{i} * h.recordSize);
        const std::uint32_t offset = record->PointOffset();
        if (offset >= streamLength || h.pointSize > streamLength - offset) {
            return kAirspaceErrorFormat;
        }
        CAirspacePointWalk walk(stream, offset);
        walk.SetEntryLimit(static_cast<std::size_t>(budget));
        std::uint32_t points = 0;
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        for (CAirspacePointWalk::Step step = walk.Next(dx, dy);
             step != CAirspacePointWalk::Step::End; step = walk.Next(dx, dy)) {
            points += step == CAirspacePointWalk::Step::Point ? 1 : 0;
        }
        // A walk that ran out of the stream, the point count or the budget has no name.
        if (!walk.HasName()) {
            return kAirspaceErrorFormat;
        }
        budget -= walk.Entries();
        h.largestPoints = std::max(h.largestPoints, points);
    }
    out = h;
    return 0;
}
