#include "drivers/volklink/VolksloggerLink.h"

#include "core/codec/Crc.h"
#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"
#include "platform/os/Clock.h"

#include <algorithm>
#include <new>

namespace volk {

namespace {

constexpr int kLineBaud = 9600;

std::uint32_t Elapsed(std::uint32_t start) {
    return plat::TickCount() - start; // unsigned: right across the counter's wrap
}

int AnswerToLink(int answer, int refused) {
    switch (answer) {
    case 0:
        return kLinkOk;
    case CVolksloggerLink::kAnswerCancelled:
        return kLinkCancelled;
    case CVolksloggerLink::kAnswerPortFailed:
        return kLinkPort;
    default:
        return refused;
    }
}

// A buffer of n bytes, all `fill`; false when there is no memory for it.
bool Allocate(std::vector<std::uint8_t>& buffer, std::size_t n, std::uint8_t fill) {
    try {
        buffer.assign(n, fill);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int BlockToLink(int count, int bad) {
    switch (count) {
    case CVolksloggerLink::kBlockCancelled:
        return kLinkCancelled;
    case CVolksloggerLink::kBlockPortFailed:
        return kLinkPort;
    default:
        return count > 0 ? kLinkOk : bad;
    }
}

} // namespace

MappedResult MapDeviceResult(int linkCode) {
    switch (linkCode) {
    case kLinkOk:
        return {0, false};
    case kLinkFileCreate:
        return {-1004, false};
    case kLinkPort:
        return {-15, true};
    case kLinkNoMemory:
        return {-1000, true};
    case 4:
        return {-12, true};
    case kLinkNoByte:
        return {-16, true};
    case kLinkWakeUp:
        return {-17, true};
    case kLinkBadIndex:
        return {-1001, true};
    case kLinkCancelled:
        return {-11, true};
    case kLinkFastRefused:
        return {-14, true};
    case kLinkBadBlock:
        return {-18, true};
    case kLinkNoFlights:
        return {-10, true};
    case 12:
        return {-1000, true};
    case kLinkWakeUpTimeout:
        return {-13, true};
    default:
        return {-19, false};
    }
}

std::uint8_t BaudCode(int baud) {
    switch (baud) {
    case 19200:
        return 2;
    case 38400:
        return 3;
    case 57600:
        return 4;
    case 115200:
        return 5;
    default:
        return 1;
    }
}

CVolksloggerLink::CVolksloggerLink(drv::CDriverApp& app, drv::CDriverPort& port)
    : m_app(app), m_port(port) {}

void CVolksloggerLink::SetTransferBaud(int baud) {
    m_baudCode = BaudCode(baud);
    // The recorder switches to the baud of the code it is sent; the port must follow it.
    m_baud = m_baudCode == 1 ? kLineBaud : baud;
}

int CVolksloggerLink::OpenPort(const std::wstring& name) {
    m_session = false;
    if (!m_port.Open(name)) {
        m_port.Close();
        return kLinkPort;
    }
    return kLinkOk;
}

int CVolksloggerLink::Wait(std::uint32_t ms) {
    const std::uint32_t start = plat::TickCount();
    std::uint32_t lastTick = start;
    if (m_app.BusyTick()) {
        return kLinkCancelled;
    }
    while (Elapsed(start) < ms) {
        plat::SleepMs(1);
        if (plat::TickCount() - lastTick >= 20) {
            lastTick = plat::TickCount();
            if (m_app.BusyTick()) {
                return kLinkCancelled;
            }
        }
    }
    return kLinkOk;
}

bool CVolksloggerLink::Write(std::uint8_t byte) {
    return m_port.WriteByte(byte);
}

void CVolksloggerLink::SendCancel() {
    for (int i = 0; i < 3; ++i) {
        Write(kCan);
    }
}

int CVolksloggerLink::WaitByte(std::uint8_t& byte, std::uint32_t timeoutMs, std::uint32_t pollMs) {
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        if (m_app.BusyTick()) {
            m_app.ClearCancel();
            return kLinkCancelled;
        }
        const int r = m_port.ReadByte(byte);
        if (r < 0) {
            return kLinkPort;
        }
        if (r == 1) {
            return kLinkOk;
        }
        if (Elapsed(start) >= timeoutMs) {
            return kLinkNoByte;
        }
        plat::SleepMs(pollMs);
    }
}

int CVolksloggerLink::SendCommand(std::uint8_t cmd, std::uint8_t p1, std::uint8_t p2) {
    if (Wait(100) != kLinkOk) {
        return kAnswerCancelled;
    }
    if (!m_port.Flush()) {
        return kAnswerPortFailed;
    }
    for (int i = 0; i < 6; ++i) {
        if (!Write(kCan)) {
            return kAnswerPortFailed;
        }
        if (Wait(2) != kLinkOk) {
            return kAnswerCancelled;
        }
    }
    const std::uint8_t block[8] = {cmd, p1, p2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (!Write(kEnq)) {
        return kAnswerPortFailed;
    }
    if (Wait(2) != kLinkOk) {
        return kAnswerCancelled;
    }
    codec::Crc16Xmodem crc;
    for (std::uint8_t b : block) {
        crc.Update(b);
        if (!Write(b)) {
            return kAnswerPortFailed;
        }
        if (Wait(2) != kLinkOk) {
            return kAnswerCancelled;
        }
    }
    for (std::uint8_t b : {static_cast<std::uint8_t>(crc.Value() >> 8),
                           static_cast<std::uint8_t>(crc.Value() & 0xFF)}) {
        if (!Write(b)) {
            return kAnswerPortFailed;
        }
        if (Wait(2) != kLinkOk) {
            return kAnswerCancelled;
        }
    }
    const std::uint32_t start = plat::TickCount();
    for (;;) {
        if (m_app.BusyTick()) {
            return kAnswerCancelled;
        }
        std::uint8_t answer = 0;
        const int r = m_port.ReadByte(answer);
        if (r < 0) {
            return kAnswerPortFailed;
        }
        if (r == 1) {
            return answer;
        }
        if (Elapsed(start) >= kAnswerMs) {
            return kAnswerTimeout;
        }
        plat::SleepMs(10);
    }
}

int CVolksloggerLink::ReadBlock(std::span<std::uint8_t> buffer) {
    const std::size_t size = buffer.size();
    const std::size_t step = std::max<std::size_t>(size / 100, 1);
    // A well-formed block with every byte escaped, its CRC and framing, and some noise ahead
    // of it: more raw bytes than this never form a block.
    const std::size_t rawLimit = 2 * (size + 2) + 4 + 256;
    if (Wait(300) != kLinkOk) {
        return kBlockCancelled;
    }
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0xFF});
    m_app.ResetProgress();
    if (!Write(kAck)) {
        return kBlockPortFailed;
    }

    codec::Crc16Xmodem crc;
    std::size_t count = 0;
    std::size_t raw = 0;
    bool inBlock = false;
    bool afterDle = false;
    bool complete = false;
    bool bad = false;
    std::uint32_t lastByte = plat::TickCount();
    auto store = [&](std::uint8_t b) {
        if (count < size) {
            buffer[count] = b;
        }
        ++count;
        crc.Update(b);
        if (count % step == 0) {
            m_app.StepProgress();
        }
    };
    while (!complete && !bad) {
        if (m_app.BusyTick()) {
            m_app.ClearCancel();
            Wait(10);
            SendCancel();
            return kBlockCancelled;
        }
        std::uint8_t b = 0;
        const int r = m_port.ReadByte(b);
        if (r < 0) {
            return kBlockPortFailed;
        }
        if (r == 0) {
            if (Elapsed(lastByte) >= kIdleMs) {
                bad = true; // the recorder went quiet
                break;
            }
            plat::SleepMs(1);
            continue;
        }
        lastByte = plat::TickCount();
        if (++raw > rawLimit) {
            bad = true;
            break;
        }
        if (afterDle) {
            afterDle = false;
            if (b == kStx) {
                inBlock = true;
                count = 0;
                crc = codec::Crc16Xmodem();
                m_app.StepProgress();
            } else if (b == kEtx && inBlock) {
                complete = true;
            } else if (inBlock) {
                store(b); // DLE DLE is one data byte 0x10
            }
        } else if (b == kDle) {
            afterDle = true;
        } else if (inBlock) {
            store(b);
        }
        // The data and the two CRC bytes cannot be longer than the buffer and its CRC.
        if (count > size + 2) {
            bad = true;
        }
    }
    if (bad) {
        // Ask the recorder to stop sending whatever it still has.
        SendCancel();
        Wait(100);
        return kBlockBad;
    }
    if (Wait(100) != kLinkOk) {
        return kBlockCancelled;
    }
    if (crc.Value() != 0) {
        return kBlockBad;
    }
    if (count <= 2) {
        return 0;
    }
    for (std::size_t i = count - 2; i < count && i < size; ++i) {
        buffer[i] = 0xFF;
    }
    return static_cast<int>(count - 2);
}

int CVolksloggerLink::WriteBlock(std::span<const std::uint8_t> data) {
    if (!m_port.Flush()) {
        return kLinkPort;
    }
    const int answer = SendCommand(7, 0, 0);
    if (answer == kAnswerCancelled) {
        return kLinkCancelled;
    }
    if (answer == kAnswerPortFailed) {
        return kLinkPort;
    }
    std::uint8_t b = 0;
    int r = WaitByte(b, kIdleMs, 1);
    if (r == kLinkCancelled || r == kLinkPort) {
        return r;
    }
    if (r != kLinkOk || b != kAck) {
        return kLinkRefused;
    }
    if (Wait(100) != kLinkOk) {
        return kLinkCancelled;
    }
    const std::size_t step = std::max<std::size_t>(data.size() / 400, 1);
    codec::Crc16Xmodem crc;
    for (std::size_t i = 0; i < data.size(); ++i) {
        crc.Update(data[i]);
        if (!Write(data[i])) {
            return kLinkPort;
        }
        if ((i + 1) % step == 0) {
            m_app.StepProgress();
            if (m_app.CancelRequested()) {
                m_app.ClearCancel();
                return kLinkCancelled;
            }
        }
    }
    if (!Write(static_cast<std::uint8_t>(crc.Value() >> 8))) {
        return kLinkPort;
    }
    if (Wait(1) != kLinkOk) {
        return kLinkCancelled;
    }
    if (!Write(static_cast<std::uint8_t>(crc.Value() & 0xFF))) {
        return kLinkPort;
    }
    if (Wait(1) != kLinkOk) {
        return kLinkCancelled;
    }
    r = WaitByte(b, kWriteAckMs, 1);
    if (r == kLinkCancelled || r == kLinkPort) {
        return r;
    }
    return r == kLinkOk && b == kAck ? kLinkOk : kLinkRefused;
}

int CVolksloggerLink::WakeUp(std::uint32_t timeoutMs) {
    if (!m_port.Flush()) {
        return kLinkPort;
    }
    for (int i = 0; i < 10; ++i) {
        if (!Write(kCan)) {
            return kLinkPort;
        }
        if (Wait(1) != kLinkOk) {
            return kLinkCancelled;
        }
    }
    const std::uint32_t start = plat::TickCount();
    int result = kLinkWakeUp;
    bool answered = false;
    for (;;) {
        if (!Write(kWakeRequest)) {
            return kLinkPort;
        }
        if (Wait(30) != kLinkOk) {
            return kLinkCancelled;
        }
        if (Elapsed(start) >= timeoutMs) {
            break; // result 6
        }
        std::uint8_t b = 0;
        const int r = m_port.ReadByte(b);
        if (r < 0) {
            return kLinkPort;
        }
        if (r == 1 && b == kWakeAnswer) {
            answered = true;
            break;
        }
    }
    bool timedOut = false;
    if (answered) {
        int count = 1;
        for (;;) {
            std::uint8_t b = 0;
            int r = m_port.ReadByte(b);
            if (r < 0) {
                return kLinkPort;
            }
            if (r == 1) {
                if (b != kWakeAnswer) {
                    result = kLinkWakeUp;
                    break;
                }
                if (++count == 4) {
                    result = kLinkOk;
                    break;
                }
            }
            if (Elapsed(start) >= timeoutMs) {
                timedOut = true;
                break;
            }
            r = m_port.ReadByte(b); // taken without a look, as the recorder repeats itself
            if (r < 0) {
                return kLinkPort;
            }
            if (r == 0) {
                result = kLinkOk;
                break;
            }
            if (m_app.CancelRequested()) {
                break;
            }
        }
    }
    if (m_app.CancelRequested()) {
        result = kLinkCancelled;
    } else if (timedOut) {
        result = kLinkWakeUpTimeout;
    }
    if (Wait(300) != kLinkOk) {
        return kLinkCancelled;
    }
    if (!m_port.Flush()) {
        return kLinkPort;
    }
    return result;
}

int CVolksloggerLink::OpenSession() {
    if (m_session) {
        return kLinkOk;
    }
    int result = WakeUp(4000);
    if (result != kLinkOk) {
        result = WakeUp(10000);
    }
    m_session = result == kLinkOk;
    return result;
}

int CVolksloggerLink::StartSession(std::uint32_t timeoutMs) {
    const int result = WakeUp(timeoutMs);
    m_session = result == kLinkOk;
    return result;
}

void CVolksloggerLink::CloseSession() {
    m_session = false;
    m_port.Close();
}

int CVolksloggerLink::ReadInfo() {
    int result = AnswerToLink(SendCommand(0, 0, 0), kLinkRefused);
    if (result != kLinkOk) {
        return result;
    }
    std::vector<std::uint8_t> block;
    if (!Allocate(block, kInfoBlockSize, 0)) {
        return kLinkNoMemory;
    }
    const int count = ReadBlock(block);
    result = BlockToLink(count, kLinkBadBlock);
    if (result != kLinkOk) {
        return result;
    }
    if (count < 8) {
        return kLinkBadBlock; // too short to hold the identity
    }
    m_identity.word = static_cast<std::uint16_t>(block[0] << 8 | block[1]);
    m_identity.serial = static_cast<std::uint16_t>(block[2] << 8 | block[3]);
    m_identity.firmwareMajor = block[4] >> 4;
    m_identity.firmwareMinor = block[4] & 0x0F;
    m_identity.build = block[7];
    return kLinkOk;
}

int CVolksloggerLink::ReadDirectory(std::vector<std::uint8_t>& directory) {
    int result = OpenSession();
    if (result != kLinkOk) {
        return result;
    }
    result = AnswerToLink(SendCommand(1, 0, 0), kLinkWakeUp);
    if (result != kLinkOk) {
        return result;
    }
    if (!Allocate(directory, kFlightBufferSize, 0xFF)) {
        return kLinkNoMemory;
    }
    const int count = ReadBlock(directory);
    result = BlockToLink(count, kLinkNoFlights);
    directory.resize(result == kLinkOk ? static_cast<std::size_t>(count) : 0);
    return result;
}

int CVolksloggerLink::FastRead(std::uint8_t cmd, std::uint8_t p1, std::span<std::uint8_t> buffer,
                               int& count) {
    count = 0;
    const int result = AnswerToLink(SendCommand(cmd, p1, m_baudCode), kLinkFastRefused);
    if (result != kLinkOk) {
        return result;
    }
    if (!m_port.SetBaud(m_baud)) {
        return kLinkPort;
    }
    const int n = ReadBlock(buffer);
    if (!m_port.SetBaud(kLineBaud)) {
        return kLinkPort;
    }
    if (n != kBlockCancelled && n != kBlockPortFailed && Wait(300) != kLinkOk) {
        return kLinkCancelled;
    }
    count = std::max(n, 0);
    return BlockToLink(n, kLinkBadBlock);
}

int CVolksloggerLink::ReadFlight(int index, bool secure, std::vector<std::uint8_t>& flight) {
    flight.clear();
    if (index < 0 || index > 0xFF) {
        return kLinkBadIndex;
    }
    int result = OpenSession();
    if (result != kLinkOk) {
        return result;
    }
    std::vector<std::uint8_t> buffer;
    if (!Allocate(buffer, kFlightBufferSize, 0)) {
        return kLinkNoMemory;
    }
    int dataCount = 0;
    result = FastRead(secure ? 3 : 2, static_cast<std::uint8_t>(index), buffer, dataCount);
    if (result == kLinkCancelled || result == kLinkPort) {
        return result;
    }
    if (result != kLinkOk) {
        return kLinkRefused;
    }
    // The signature goes right behind the flight data.
    const std::size_t used = static_cast<std::size_t>(dataCount);
    result = AnswerToLink(SendCommand(8, 0, 0), kLinkRefused);
    if (result != kLinkOk) {
        return result;
    }
    const int signatureCount = ReadBlock(std::span<std::uint8_t>(buffer).subspan(used));
    result = BlockToLink(signatureCount, kLinkRefused);
    if (result != kLinkOk) {
        return result;
    }
    buffer.resize(used + static_cast<std::size_t>(signatureCount));
    flight.swap(buffer);
    return kLinkOk;
}

int CVolksloggerLink::ReadDatabase(std::vector<std::uint8_t>& image) {
    image.clear();
    int result = OpenSession();
    if (result != kLinkOk) {
        return result;
    }
    std::vector<std::uint8_t> buffer;
    if (!Allocate(buffer, kDatabaseSize, 0)) {
        return kLinkNoMemory;
    }
    int count = 0;
    result = FastRead(4, 0, buffer, count);
    if (result != kLinkOk) {
        return result;
    }
    buffer.resize(static_cast<std::size_t>(count));
    image.swap(buffer);
    return kLinkOk;
}

int CVolksloggerLink::WriteDatabase(std::span<const std::uint8_t> image) {
    if (image.size() > kDatabaseSize) {
        return kLinkRefused;
    }
    const int result = OpenSession();
    if (result != kLinkOk) {
        return result;
    }
    return WriteBlock(image);
}

} // namespace volk
