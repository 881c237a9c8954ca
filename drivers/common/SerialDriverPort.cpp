/*
 * Adapts the platform's serial port to the driver port interface, folding its results into the
 * bools and counts that drivers test. Open sets 9600 baud and the timeouts through SetBaud, which
 * can change the speed again later. Transfers check first that the port is open, and closing
 * discards whatever is still queued.
 */
#include "drivers/common/SerialDriverPort.h"

#include "drivers/common/DriverInterface.h"
#include "platform/os/CodePage.h"

#include <cerrno>

namespace drv {

namespace {

// Long enough for the few bytes a driver sends at 9600 baud before it flushes.
constexpr std::uint32_t kDrainMs = 1000;

} // namespace

bool CSerialDriverPort::Open(const std::wstring& name) {
    Close();
    m_openError = 0;
    if (name.empty() || !m_port.Open(plat::WideToAnsi(name))) {
        const int error = m_port.LastError();
        // An empty name never reaches the device, so LastError says nothing about it; it is tested
        // by itself and counts as kNoSuchPort.
        m_openError =
            error == ENOENT || error == ENODEV || name.empty()
                ? kNoSuchPort
                : (error == EBUSY || error == EACCES || error == EPERM ? kPortDenied : kPortOpen);
        return false;
    }
    return SetBaud(9600);
}

bool CSerialDriverPort::SetBaud(int baud) {
    if (!m_port.IsOpen()) {
        return false;
    }
    if (baud <= 0 || !m_port.Configure(static_cast<std::uint32_t>(baud), 'N', 8,
                                       plat::SerialPort::StopBits::One)) {
        // A refused speed closes the port, so after false it has to be opened again.
        Close();
        return false;
    }
    // Reads return at once with what is waiting; a single byte never waits long to be sent.
    plat::SerialTimeouts timeouts;
    timeouts.readInterval = plat::SerialTimeouts::kMaxTimeout;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 0;
    timeouts.writeTotalMultiplier = 0;
    timeouts.writeTotalConstant = 1000;
    m_port.SetTimeouts(timeouts);
    return true;
}

bool CSerialDriverPort::WriteByte(std::uint8_t byte) {
    return m_port.IsOpen() && m_port.Write(&byte, 1) == 1;
}

int CSerialDriverPort::ReadByte(std::uint8_t& byte) {
    if (!m_port.IsOpen()) {
        return -1;
    }
    // Asking for the count first tells an empty queue (0) from a failed device (-1).
    const int waiting = m_port.BytesAvailable();
    if (waiting < 0) {
        return -1;
    }
    if (waiting == 0) {
        return 0;
    }
    const std::int64_t r = m_port.Read(&byte, 1);
    return r == 1 ? 1 : (r == 0 ? 0 : -1);
}

int CSerialDriverPort::InputCount() {
    if (!m_port.IsOpen()) {
        return 0;
    }
    const int waiting = m_port.BytesAvailable();
    return waiting > 0 ? waiting : 0;
}

bool CSerialDriverPort::Write(const std::uint8_t* data, std::size_t n) {
    if (!m_port.IsOpen()) {
        return false;
    }
    // A short write, say 5 of 8 bytes, counts as a failure although those 5 were accepted.
    return n == 0 || m_port.Write(data, n) == static_cast<std::int64_t>(n);
}

int CSerialDriverPort::Read(std::uint8_t* buf, std::size_t n) {
    if (!m_port.IsOpen()) {
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    const std::int64_t r = m_port.Read(buf, n);
    return r < 0 ? -1 : static_cast<int>(r);
}

bool CSerialDriverPort::PurgeInput() {
    return m_port.IsOpen() && m_port.Purge(true, false);
}

bool CSerialDriverPort::Flush() {
    if (!m_port.IsOpen()) {
        return false;
    }
    // The order matters: the purge also discards unsent output, so without the drain it could cut
    // off the last bytes of a command.
    m_port.Drain(kDrainMs);
    m_port.Purge(true, true);
    return true;
}

void CSerialDriverPort::Close() {
    if (m_port.IsOpen()) {
        m_port.Purge(true, true);
        m_port.Close();
    }
}

} // namespace drv
