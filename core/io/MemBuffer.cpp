#include "core/io/MemBuffer.h"

#include "platform/os/File.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::int64_t kStep = 1024;
constexpr std::int64_t kSlack = 10;

std::int64_t RoundUp(std::int64_t n) {
    if (n <= 0) {
        return kStep;
    }
    return (n + kStep - 1) / kStep * kStep;
}

} // namespace

bool CMemBuffer::Allocate(std::int64_t bytes) {
    m_data.reset();
    m_capacity = 0;
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    m_data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!m_data) {
        return false;
    }
    m_capacity = static_cast<std::int32_t>(bytes);
    return true;
}

std::uint8_t* CMemBuffer::Reserve(std::int32_t n) {
    std::int64_t wanted = static_cast<std::int64_t>(n < 0 ? 0 : n) + kSlack;
    if (m_data && m_capacity >= wanted) {
        return m_data.get();
    }
    Allocate(RoundUp(wanted));
    return m_data.get();
}

std::uint8_t* CMemBuffer::ReserveKeep(std::int32_t n, std::int32_t readIndex,
                                      std::int32_t writeIndex, std::int32_t oldEnd) {
    if (m_data && m_capacity >= n) {
        return m_data.get();
    }
    if (readIndex == writeIndex || !m_data) {
        return Reserve(n);
    }
    if (oldEnd < 0 || oldEnd > m_capacity || readIndex < 0 || readIndex > oldEnd ||
        writeIndex < 0 || writeIndex > oldEnd) {
        return nullptr;
    }
    std::int64_t bytes = RoundUp(n);
    if (bytes > std::numeric_limits<std::int32_t>::max()) {
        Free();
        return nullptr;
    }
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow)
                                              std::uint8_t[static_cast<std::size_t>(bytes)]);
    if (!block) {
        Free();
        return nullptr;
    }
    std::int64_t room = bytes;
    std::int64_t used = 0;
    auto copy = [&](std::int32_t from, std::int32_t to) {
        std::int64_t len = to - from;
        if (len > room - used) {
            len = room - used;
        }
        if (len > 0) {
            std::memcpy(block.get() + used, m_data.get() + from, static_cast<std::size_t>(len));
            used += len;
        }
    };
    if (writeIndex > readIndex) {
        copy(readIndex, writeIndex);
    } else {
        copy(readIndex, oldEnd);
        copy(0, writeIndex);
    }
    m_data = std::move(block);
    m_capacity = static_cast<std::int32_t>(bytes);
    return m_data.get();
}

std::uint8_t* CMemBuffer::GetData() {
    if (!m_data) {
        return Reserve(static_cast<std::int32_t>(kStep));
    }
    return m_data.get();
}

void CMemBuffer::Free() {
    m_data.reset();
    m_capacity = 0;
}

bool CMemBuffer::LoadFile(const std::filesystem::path& path, std::int32_t* size) {
    if (size) {
        *size = 0;
    }
    plat::File file;
    if (!file.Open(path, plat::File::Mode::Read)) {
        return false;
    }
    std::int64_t length = file.Size();
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max() - 2 * kStep) {
        return false;
    }
    auto n = static_cast<std::int32_t>(length);
    std::uint8_t* data = Reserve(n + 2);
    if (!data) {
        return false;
    }
    std::int64_t total = 0;
    while (total < length) {
        std::int64_t got = file.Read(data + total, static_cast<std::size_t>(length - total));
        if (got <= 0) {
            return false;
        }
        total += got;
    }
    data[n] = 0;
    data[n + 1] = 0;
    if (size) {
        *size = n;
    }
    return true;
}

bool CMemBuffer::SaveFile(const std::filesystem::path& path, std::int32_t n) const {
    std::int32_t count = (n < 0 || n > m_capacity) ? m_capacity : n;
    return plat::WriteFileAtomic(path, m_data.get(), static_cast<std::size_t>(count));
}
