/*
 * Supplies the transport with nothing behind it, together with the receive buffer that a derived
 * port fills and drains. Undelivered bytes sit at the front of the buffer: a derived port appends
 * at FreeSpace, reports the amount through AddBuffered, and TakeBuffered hands bytes out from the
 * start. Nothing here locks, so calls from several threads must be serialised by the derived port.
 */
#include "gpsrlink/base/DevPort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace gpsr {

namespace {

// The buffer falls back to a few bytes, then to none, rather than failing the whole transport.
constexpr std::size_t kFallbackBufferSize = 10;

std::vector<std::uint8_t> MakeBuffer(std::size_t size) {
    for (const std::size_t wanted : {size, kFallbackBufferSize}) {
        try {
            return std::vector<std::uint8_t>(wanted);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
    }
    return {};
}

} // namespace

CDevPort::CDevPort(std::size_t bufferSize) : m_buffer(MakeBuffer(bufferSize)) {}

CDevPort::~CDevPort() = default;

int CDevPort::Open(std::wstring_view /*settings*/) {
    return kNoTransport;
}

int CDevPort::Close() {
    return kNoTransport;
}

bool CDevPort::IsOpen() const {
    return false;
}

int CDevPort::Read(void* /*buffer*/, std::size_t /*length*/, std::size_t& count) {
    count = 0;
    return kNoTransport;
}

int CDevPort::Write(const void* /*data*/, std::size_t /*length*/, std::size_t& count) {
    count = 0;
    return kNoTransport;
}

int CDevPort::Available(int* status) {
    if (status) {
        *status = kNoTransport;
    }
    return static_cast<int>(m_buffered);
}

std::size_t CDevPort::TakeBuffered(std::uint8_t* out, std::size_t length) {
    const std::size_t n = std::min(length, m_buffered);
    if (n == 0) {
        return 0;
    }
    std::memcpy(out, m_buffer.data(), n);
    // Source and target may overlap, which memcpy does not allow: with 10 bytes buffered and 4
    // taken, the 6 left move from offset 4 to 0.
    std::memmove(m_buffer.data(), m_buffer.data() + n, m_buffered - n);
    m_buffered -= n;
    return n;
}

} // namespace gpsr
