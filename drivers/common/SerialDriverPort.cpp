#include "drivers/common/SerialDriverPort.h"

#include "platform/os/CodePage.h"

namespace drv {

namespace {

// Long enough for the few bytes a driver sends at 9600 baud before it flushes.
constexpr std::uint32_t kDrainMs = 1000;

} // namespace

bool CSerialDriverPort::Open(const std::wstring& name) {
    Close();
    if (name.empty() || !m_port.Open(plat::WideToAnsi(name))) {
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

bool CSerialDriverPort::Flush() {
    if (!m_port.IsOpen()) {
        return false;
    }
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
