/*
 * Supplies default block operations built on the single-byte calls, so a concrete port can inherit
 * them or override them with faster ones.
 */
#include "drivers/common/DriverPort.h"

#include "drivers/common/DriverInterface.h"

namespace drv {

int CDriverPort::OpenError() const {
    return kPortOpen;
}

bool CDriverPort::Write(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Stops at the first failure; the bytes before it have already been handed over.
        if (!WriteByte(data[i])) {
            return false;
        }
    }
    return true;
}

int CDriverPort::Read(std::uint8_t* buf, std::size_t n) {
    std::size_t count = 0;
    while (count < n) {
        const int r = ReadByte(buf[count]);
        if (r < 0) {
            // The count is lost on failure, although buf may already hold some bytes.
            return -1;
        }
        if (r == 0) {
            break;
        }
        ++count;
    }
    return static_cast<int>(count);
}

bool CDriverPort::PurgeInput() {
    if (!IsOpen()) {
        return false;
    }
    std::uint8_t byte = 0;
    // Bounded: a line that never stops talking must not keep the driver here.
    for (int i = 0; i < 1 << 20; ++i) {
        const int r = ReadByte(byte);
        if (r <= 0) {
            // Zero means the input is drained, a negative result that the port failed.
            return r == 0;
        }
    }
    return true;
}

} // namespace drv
