#pragma once

#include "core/io/ByteStream.h"

#include <cstdint>
#include <cstring>

// Shared bodies of the streams that read a block of memory (caller's block, heap block,
// mapped file). Internal to the stream implementations.
namespace streamdetail {

inline std::uint8_t ReadFromBlock(const std::uint8_t* block, std::uint32_t size,
                                  std::uint32_t& position, void* buffer, std::uint32_t n,
                                  std::uint32_t* count) {
    if (count) {
        *count = 0;
    }
    if (n == 0) {
        return StreamStatus::Ok;
    }
    if (!buffer) {
        return StreamStatus::BadArgument;
    }
    if (!block || position >= size) {
        return StreamStatus::End;
    }
    std::uint32_t left = size - position;
    std::uint32_t take = n < left ? n : left;
    std::memcpy(buffer, block + position, take);
    position += take;
    if (count) {
        *count = take;
    }
    return StreamStatus::Ok;
}

// New position for a seek, or false (bad origin, before the start, beyond 32 bits).
inline bool SeekTarget(std::uint32_t size, std::uint32_t position, std::int32_t offset, int origin,
                       std::uint32_t& target) {
    std::int64_t base = 0;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = position;
        break;
    case 2:
        base = size;
        break;
    default:
        return false;
    }
    std::int64_t t = base + offset;
    if (t < 0 || t > static_cast<std::int64_t>(UINT32_MAX)) {
        return false;
    }
    target = static_cast<std::uint32_t>(t);
    return true;
}

inline std::uint8_t SeekInBlock(std::uint32_t size, std::uint32_t& position, std::int32_t offset,
                                int origin, std::uint32_t* newPosition) {
    if (newPosition) {
        *newPosition = 0;
    }
    std::uint32_t target = 0;
    if (!SeekTarget(size, position, offset, origin, target) || target > size) {
        return StreamStatus::BadArgument;
    }
    position = target;
    if (newPosition) {
        *newPosition = target;
    }
    return StreamStatus::Ok;
}

inline std::uint8_t GiveBlock(const std::uint8_t* block, std::uint32_t size,
                              const std::uint8_t** data, std::uint32_t* outSize) {
    if (outSize) {
        *outSize = 0;
    }
    if (!data) {
        return StreamStatus::BadArgument;
    }
    *data = nullptr;
    if (!block) {
        return StreamStatus::IoError;
    }
    *data = block;
    if (outSize) {
        *outSize = size;
    }
    return StreamStatus::Ok;
}

} // namespace streamdetail
