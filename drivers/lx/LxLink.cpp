#include "drivers/lx/LxLink.h"

#include "core/codec/Crc.h"
#include "drivers/common/DriverInterface.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

namespace lx {

namespace {

// SYN bytes one write may carry.
constexpr int kMaxSyn = 1024;
// Bytes of a probe's answer looked at per poll.
constexpr std::size_t kProbeRead = 1024;
// The keep-alive's probe and its pause between rounds.
constexpr std::uint32_t kProbeMs = 500;
constexpr std::uint32_t kKeepAlivePauseMs = 900;
// A single byte that was announced but does not come: a vanished device gives up after this
// many 1 ms polls instead of waiting for ever.
constexpr int kReadByteTries = 1000;
// ReadBlock's patience, in 5 ms polls: before the first byte, and after the last one.
constexpr int kFirstByteSilence = 50;
constexpr int kGapSilence = 10;

std::uint32_t Elapsed(std::uint32_t since) {
    return plat::TickCount() - since;
}

} // namespace

CLxLink::CLxLink(drv::CDriverApp& app, drv::CDriverPort& port)
    : m_app(app), m_port(port), m_buffer(kTransferSize, 0) {}

CLxLink::~CLxLink() {
    StopKeepAlive();
}

int CLxLink::OpenPort(const std::wstring& name, int baud) {
    if (m_port.IsOpen() && name != m_portName) {
        m_port.Close();
    }
    // The same port still open keeps its handle and is only set again.
    if (!m_port.IsOpen()) {
        if (!m_port.Open(name)) {
            const int error = m_port.OpenError();
            return error == drv::kNoSuchPort || error == drv::kPortDenied ? error : drv::kPortOpen;
        }
    }
    if (!m_port.SetBaud(baud)) {
        m_port.Close();
        return drv::kPortSettings;
    }
    m_port.PurgeInput();
    m_portName = name;
    return drv::kOk;
}

void CLxLink::ClosePort() {
    if (m_port.IsOpen()) {
        m_port.Close();
    }
}

bool CLxLink::IsOpen() const {
    return m_port.IsOpen();
}

const std::wstring& CLxLink::PortName() const {
    return m_portName;
}

void CLxLink::ForgetPortName() {
    m_portName.clear();
}

int CLxLink::InputCount() {
    const int count = m_port.InputCount();
    return count > 0 ? count : 0;
}

void CLxLink::WaitInput(std::uint32_t ms) {
    for (std::uint32_t i = 0; i < ms / 10; ++i) {
        if (InputCount() > 0) {
            return;
        }
        plat::SleepMs(10);
    }
}

int CLxLink::WriteByte(std::uint8_t byte) {
    return m_port.WriteByte(byte) ? drv::kOk : drv::kWriteFailed;
}

int CLxLink::SendSyn(int n) {
    const std::size_t count = static_cast<std::size_t>(std::clamp(n, 0, kMaxSyn));
    const std::vector<std::uint8_t> syn(count, kSyn);
    return m_port.Write(syn.data(), syn.size()) ? drv::kOk : drv::kWriteFailed;
}

int CLxLink::ReadByte(std::uint8_t& byte) {
    for (int i = 0; i < kReadByteTries; ++i) {
        const int r = m_port.ReadByte(byte);
        if (r > 0) {
            return drv::kOk;
        }
        if (r < 0) {
            break;
        }
        plat::SleepMs(1);
    }
    return drv::kNoAnswer;
}

int CLxLink::WaitAckByte(std::uint32_t ms) {
    WaitInput(ms);
    if (InputCount() <= 0) {
        return drv::kNoAnswer;
    }
    std::uint8_t byte = 0;
    if (ReadByte(byte) != drv::kOk || byte != kAck) {
        return drv::kNoAnswer;
    }
    return drv::kOk;
}

int CLxLink::WaitWithProgress(std::uint32_t ms, int result) {
    for (std::uint32_t i = 0; i < ms / 20; ++i) {
        if (m_app.ReportProgress(0, drv::kProgressPosition) == drv::kCancelled) {
            return drv::kCancelled;
        }
        plat::SleepMs(20);
    }
    return result;
}

int CLxLink::SendNmeaCommand(std::string_view text) {
    std::uint8_t sum = 0;
    for (char ch : text) {
        sum ^= static_cast<std::uint8_t>(ch);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    std::string sentence = "$";
    sentence.append(text);
    sentence += tail;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(sentence.data());
    return m_port.Write(bytes, sentence.size()) ? drv::kOk : drv::kWriteFailed;
}

int CLxLink::SwitchToBinary(const std::wstring& port) {
    const int opened = OpenPort(port, 4800);
    if (opened != drv::kOk) {
        return opened;
    }
    if (!IsOpen()) {
        return drv::kNotOpen;
    }
    SendSyn(1);
    const int result = SendNmeaCommand("PFLX0,COLIBRI");
    SendSyn(1);
    return WaitWithProgress(200, result);
}

int CLxLink::SwitchToNmea() {
    if (m_portName.empty()) {
        return drv::kOk;
    }
    const std::wstring name = m_portName;
    if (OpenPort(name, 4800) != drv::kOk) {
        return drv::kOk;
    }
    SendSyn(1);
    SendNmeaCommand("PFLX0,LX1600");
    SendSyn(1);
    WaitWithProgress(200, drv::kOk);
    ClosePort();
    return drv::kOk;
}

int CLxLink::WaitAck(std::uint32_t ms, bool report) {
    const std::uint32_t start = plat::TickCount();
    if (!IsOpen()) {
        return drv::kNotOpen;
    }
    // Local: the keep-alive thread probes with this too, and the transfer buffer is the
    // export thread's.
    std::array<std::uint8_t, kProbeRead> answer{};
    while (Elapsed(start) < ms) {
        SendSyn(1);
        const int got = m_port.Read(answer.data(), answer.size());
        if (got > 0 &&
            std::find(answer.begin(), answer.begin() + got, kAck) != answer.begin() + got) {
            return drv::kOk;
        }
        if (report) {
            const int reply = m_app.ReportProgress(0, drv::kProgressPosition);
            if (reply != 0) {
                return reply;
            }
        }
        plat::SleepMs(10);
    }
    return drv::kNotConnected;
}

int CLxLink::SendCommand(std::uint8_t command) {
    if (WaitAck(kProbeMs, false) != drv::kOk) {
        return drv::kNotConnected;
    }
    plat::SleepMs(50);
    m_port.PurgeInput();
    // A command that did not go out is reported, not left to a silent answer later.
    const std::uint8_t frame[2] = {kStx, command};
    return m_port.Write(frame, sizeof frame) ? drv::kOk : drv::kWriteFailed;
}

int CLxLink::SendBlock(std::span<const std::uint8_t> data, bool report) {
    const std::size_t n = data.size();
    const std::size_t step = std::max<std::size_t>(n / 100, 5);
    codec::Crc8Lx crc;
    bool written = true;
    // The bytes go out in the pieces between two progress reports; any piece that fails makes
    // the block fail, even when the CRC byte itself gets through.
    for (std::size_t pos = 0; pos < n;) {
        if (report) {
            const int reply =
                m_app.ReportProgress(static_cast<int>(pos * 100 / n), drv::kProgressPosition);
            if (reply == drv::kCancelled) {
                return drv::kCancelled;
            }
        }
        const std::size_t len = std::min(step, n - pos);
        const auto piece = data.subspan(pos, len);
        crc.Update(piece);
        written = m_port.Write(piece.data(), piece.size()) && written;
        pos += len;
    }
    const int last = WriteByte(crc.Value());
    return written ? last : drv::kWriteFailed;
}

int CLxLink::ReadBlock(std::size_t n, std::size_t offset, std::size_t total, bool report) {
    if (m_buffer.size() < kTransferSize) {
        return drv::kNoMemory;
    }
    // Data and CRC must fit the buffer whole.
    if (n > kTransferSize - 1) {
        return drv::kLink13;
    }
    if (total == 0) {
        total = n;
    }
    std::fill_n(m_buffer.begin(), n, std::uint8_t{0});
    std::size_t received = 0;
    int silence = kFirstByteSilence;
    const auto percent = [total](std::size_t done) {
        return total == 0 ? 100 : static_cast<int>(std::min<std::size_t>(done * 100 / total, 100));
    };
    for (;;) {
        if (InputCount() > 0) {
            const int got = m_port.Read(m_buffer.data() + received, n + 1 - received);
            if (got < 0) {
                // The port failed (the device went away): no point in waiting out the silence.
                return received > 0 ? drv::kLink13 : drv::kLink14;
            }
            received += static_cast<std::size_t>(got);
            silence = kGapSilence;
        }
        if (received > n) {
            break;
        }
        --silence;
        if (report && m_app.ReportProgress(percent(received + offset), drv::kProgressPosition) ==
                          drv::kCancelled) {
            return drv::kCancelled;
        }
        plat::SleepMs(5);
        if (silence <= 0) {
            return received > 0 ? drv::kLink13 : drv::kLink14;
        }
    }
    const std::span<const std::uint8_t> block(m_buffer.data(), n + 1);
    if (codec::Crc8Lx::Of(block) != 0) {
        return drv::kNoAnswer;
    }
    if (report) {
        m_app.ReportProgress(percent(n + offset), drv::kProgressPosition);
    }
    return static_cast<int>(n);
}

std::span<const std::uint8_t> CLxLink::Block(std::size_t n) const {
    return {m_buffer.data(), std::min(n, m_buffer.size())};
}

CLxLink::Transfer::Transfer(CLxLink& link) : m_link(link) {
    // Under the probe mutex: a probe that runs now finishes first, and none starts once the
    // depth is raised.
    std::lock_guard<std::mutex> lock(m_link.m_probeMutex);
    m_link.m_transferDepth.fetch_add(1);
}

CLxLink::Transfer::~Transfer() {
    m_link.m_transferDepth.fetch_sub(1);
}

void CLxLink::StartKeepAlive() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (m_started) {
        return;
    }
    m_started = true;
    m_stop = false;
    m_thread = std::thread([this] { KeepAliveLoop(); });
}

void CLxLink::StopKeepAlive() {
    {
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CLxLink::PauseKeepAlive() {
    std::lock_guard<std::mutex> lock(m_probeMutex);
    m_paused.store(true);
}

void CLxLink::ResumeKeepAlive() {
    m_paused.store(false);
}

bool CLxLink::TakeLinkLost() {
    return m_linkLost.exchange(false);
}

void CLxLink::KeepAliveLoop() {
    for (;;) {
        {
            std::lock_guard<std::mutex> probe(m_probeMutex);
            if (!StopRequested() && m_transferDepth.load() == 0 && !m_paused.load()) {
                const int status = WaitAck(kProbeMs, false);
                m_app.SetStatus(status);
                // The exports drop what they cached from the recorder: they own it, this
                // thread only says so.
                if (status != drv::kOk) {
                    m_linkLost.store(true);
                }
                m_probes.fetch_add(1);
            }
        }
        m_rounds.fetch_add(1);
        std::unique_lock<std::mutex> lock(m_threadMutex);
        const auto pause = std::chrono::milliseconds(plat::RealMs(kKeepAlivePauseMs));
        if (m_wake.wait_for(lock, pause, [this] { return m_stop; })) {
            return;
        }
    }
}

bool CLxLink::StopRequested() {
    std::lock_guard<std::mutex> lock(m_threadMutex);
    return m_stop;
}

} // namespace lx
