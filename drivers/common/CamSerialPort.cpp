#include "drivers/common/CamSerialPort.h"

#include "drivers/common/DriverInterface.h"
#include "platform/os/Clock.h"

#include <utility>

namespace drv {

namespace {

// The per-byte part of the read time-out: at 4800 baud a byte takes about 2 ms on the line.
constexpr std::uint32_t kReadMsPerByte = 2;
// A baud change waits for the recorder to finish with the old speed.
constexpr std::uint32_t kBaudChangeWaitMs = 50;
constexpr int kDefaultWriteTimeoutS = 1000;

} // namespace

CCamSerialPort::CCamSerialPort(std::unique_ptr<CDriverPort> port)
    : CCamSerialPort(std::move(port), Options{}) {}

CCamSerialPort::CCamSerialPort(std::unique_ptr<CDriverPort> port, Options options)
    : m_port(std::move(port)), m_options(options) {}

CCamSerialPort::~CCamSerialPort() {
    if (m_port) {
        Close();
    }
}

bool CCamSerialPort::IsOpen() const {
    return m_port && m_port->IsOpen();
}

int CCamSerialPort::Closed(int otherwise) const {
    return m_options.closedIsMinus7 ? kNotOpen : otherwise;
}

int CCamSerialPort::Open(const std::wstring& name, int baud, int readTimeoutMs) {
    const bool keep = m_options.keepSameName && IsOpen() && name == m_name;
    if (!keep) {
        Close();
        m_name = name;
        if (!m_port->Open(name)) {
            m_port->Close();
            return kPortOpen;
        }
    }
    if (baud <= 0 || !m_port->SetBaud(baud)) {
        m_port->Close();
        return kPortSettings;
    }
    m_baud = baud;
    m_readTimeoutMs = readTimeoutMs < 0 ? 0 : readTimeoutMs;
    m_writeTimeoutS = kDefaultWriteTimeoutS;
    Clear();
    return kOk;
}

int CCamSerialPort::SetBaud(int baud) {
    if (!IsOpen()) {
        return Closed(kPortOpen);
    }
    // What was just written must leave at the old speed: the wait comes before the flush,
    // which on some lines (a pseudo-terminal) drops output that has not left yet.
    plat::SleepMs(kBaudChangeWaitMs);
    m_port->Flush();
    if (baud <= 0 || !m_port->SetBaud(baud)) {
        m_port->Close();
        return kPortOpen;
    }
    m_baud = baud;
    return kOk;
}

int CCamSerialPort::SetReadTimeout(int ms) {
    if (!IsOpen()) {
        return Closed(kFailed);
    }
    if (ms < 0) {
        return kFailed;
    }
    m_readTimeoutMs = ms;
    return kOk;
}

int CCamSerialPort::SetWriteTimeout(int seconds) {
    if (!IsOpen()) {
        return Closed(kFailed);
    }
    if (seconds < 0) {
        return kFailed;
    }
    m_writeTimeoutS = seconds;
    return kOk;
}

int CCamSerialPort::Write(const std::uint8_t* bytes, std::size_t n) {
    if (!IsOpen()) {
        return Closed(kWriteFailed);
    }
    if (n == 0) {
        return kOk;
    }
    if (bytes == nullptr || !m_port->Write(bytes, n)) {
        return kWriteFailed;
    }
    return kOk;
}

std::uint32_t CCamSerialPort::ReadWaitMs(std::size_t n) const {
    // Bounded so that a huge request cannot overflow the tick arithmetic.
    constexpr std::uint64_t kLongest = 24ULL * 3600 * 1000;
    const std::uint64_t wait = static_cast<std::uint64_t>(m_readTimeoutMs) +
                               kReadMsPerByte * static_cast<std::uint64_t>(n);
    return static_cast<std::uint32_t>(wait < kLongest ? wait : kLongest);
}

int CCamSerialPort::Read(std::uint8_t* buf, std::size_t n, std::size_t& count) {
    count = 0;
    if (!IsOpen()) {
        return Closed(kShortAnswer);
    }
    if (n == 0) {
        return kOk;
    }
    if (buf == nullptr) {
        return kShortAnswer;
    }
    const std::uint32_t wait = ReadWaitMs(n);
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        const int got = m_port->Read(buf + count, n - count);
        if (got < 0) {
            return kShortAnswer;
        }
        count += static_cast<std::size_t>(got);
        if (count >= n) {
            return kOk;
        }
        // Unsigned difference: right across the tick counter's wrap.
        if (plat::TickCount() - start >= wait) {
            return kOk;
        }
        plat::SleepMs(1);
    }
}

int CCamSerialPort::InputCount() {
    if (!IsOpen()) {
        return Closed(0);
    }
    return m_port->InputCount();
}

void CCamSerialPort::Clear() {
    if (IsOpen()) {
        m_port->PurgeInput();
    }
}

void CCamSerialPort::Close() {
    if (m_port->IsOpen()) {
        m_port->Flush();
    }
    m_port->Close();
}

} // namespace drv
