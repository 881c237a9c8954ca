/*
 * Runs a serial line as a byte stream that does not wait for input. Open parses the settings text,
 * keeps or replaces the open device and has OpenPort set the line; Read then passes arrived bytes
 * through the base class's buffer, while Write goes straight to the device. The operations share
 * one mutex that is not recursive, so OpenPort, which runs with it held, must not call a method
 * that locks. A failed Open leaves the port closed and its name empty.
 */
#include "gpsrlink/base/DevSerialPort.h"

#include "core/codec/TextBasics.h"
#include "core/text/LocaleFreeFormat.h"
#include "core/text/StrList.h"
#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverInterface.h"
#include "platform/os/CodePage.h"

#include <cerrno>
#include <cstdint>

namespace gpsr {

namespace {

// Results of the transport beyond the driver's shared ones.
constexpr int kReadFailed = drv::kLink15; // also Close on a port that is not open
constexpr int kNotOpenForRead = drv::kShortAnswer;

std::wstring_view TrimField(std::wstring_view text) {
    return codec::Trim(text, codec::Blanks::CSpace);
}

// Cuts the text before `separator` off `rest`; without one, all of it.
std::wstring_view CutField(std::wstring_view& rest, wchar_t separator) {
    const std::size_t at = rest.find(separator);
    const std::wstring_view field = rest.substr(0, at);
    // Once the separators run out `rest` stays empty, so the fields after that come out empty and
    // keep their defaults.
    rest = at == std::wstring_view::npos ? std::wstring_view{} : rest.substr(at + 1);
    return field;
}

// A blank field leaves the default standing: "COM2:,E" keeps 4800 baud and sets parity E.
void TakeField(std::wstring& target, std::wstring_view field) {
    field = TrimField(field);
    if (!field.empty()) {
        target = field;
    }
}

// The match is exact and case-sensitive, so "e" or "Even" gives 'N' just as an unknown letter
// does.
char ParityOf(std::wstring_view text) {
    if (text == L"E") {
        return 'E';
    }
    if (text == L"M") {
        return 'M';
    }
    if (text == L"O") {
        return 'O';
    }
    if (text == L"S") {
        return 'S';
    }
    return 'N';
}

// One and a half stop bits are written "5"; other texts, "1.5" among them, give one stop bit.
plat::SerialPort::StopBits StopBitsOf(std::wstring_view text) {
    if (text == L"2") {
        return plat::SerialPort::StopBits::Two;
    }
    if (text == L"5") {
        return plat::SerialPort::StopBits::OneAndHalf;
    }
    return plat::SerialPort::StopBits::One;
}

// Reads return at once with what has arrived; a write may take 10 ms a byte plus a second.
plat::SerialTimeouts LinkTimeouts() {
    plat::SerialTimeouts timeouts;
    timeouts.readInterval = plat::SerialTimeouts::kMaxTimeout;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 0;
    // A write of 100 bytes may thus take 100 * 10 + 1000 = 2000 ms, and the object's lock is held
    // for that time.
    timeouts.writeTotalMultiplier = 10;
    timeouts.writeTotalConstant = 1000;
    return timeouts;
}

} // namespace

// The order of the calls is the order of the fields in the text. "COM2:9600,E" gives COM2, 9600
// and E, with 8 and 1 left from the defaults. A text without a colon is taken whole as the port
// name, and nothing is validated until OpenPort.
PortSettings PortSettings::Parse(std::wstring_view settings) {
    PortSettings result;
    std::wstring_view rest = settings;
    TakeField(result.port, CutField(rest, L':'));
    TakeField(result.baud, CutField(rest, L','));
    TakeField(result.parity, CutField(rest, L','));
    TakeField(result.bits, CutField(rest, L','));
    TakeField(result.stop, CutField(rest, L','));
    return result;
}

std::wstring PortSettings::Text() const {
    return StrPrintf(L"%s:%s,%s,%s,%s", port.c_str(), baud.c_str(), parity.c_str(), bits.c_str(),
                     stop.c_str());
}

CDevSerialPort::CDevSerialPort(std::size_t bufferSize) : CDevPort(bufferSize) {}

CDevSerialPort::~CDevSerialPort() {
    std::lock_guard lock(m_mutex);
    m_port.Close();
}

int CDevSerialPort::Open(std::wstring_view settings) {
    PortSettings parsed = PortSettings::Parse(settings);
    std::lock_guard lock(m_mutex);
    // Done before the comparison so that "com2" and "COM2" count as one port; opening it again
    // then keeps the device and its buffered bytes and only sets the line anew.
    parsed.port = CStrList::ToUpper(parsed.port);
    if (m_port.IsOpen() && m_name != parsed.port) {
        m_port.Close();
        ClearBuffer();
    }
    const int result = OpenPort(parsed);
    if (result != drv::kOk) {
        m_name.clear();
    } else {
        m_name = parsed.port;
    }
    return result;
}

int CDevSerialPort::OpenPort(const PortSettings& line) {
    std::wstring name = line.port;
    if (name.empty()) {
        return drv::kNoSuchPort;
    }
    // The platform port gets the name with a colon, "COM2:", while m_name keeps it without, as
    // Open compares it.
    if (name.back() != L':') {
        name += L':';
    }
    if (!m_port.IsOpen()) {
        ClearBuffer();
        if (!m_port.Open(plat::WideToAnsi(name))) {
            const int error = m_port.LastError();
            // These three errors mean that the port is there but cannot be had; the rest are
            // reported as no such port.
            return error == EBUSY || error == EACCES || error == EPERM ? drv::kPortDenied
                                                                       : drv::kNoSuchPort;
        }
    }
    const int baud = drv::LeadingNumber(line.baud);
    const int bits = drv::LeadingNumber(line.bits);
    const char parity = ParityOf(line.parity);
    const plat::SerialPort::StopBits stop = StopBitsOf(line.stop);
    // The sign is tested before the cast, which would turn -1 into 4294967295 baud.
    if (baud <= 0 || !m_port.Configure(static_cast<std::uint32_t>(baud), parity, bits, stop)) {
        // Also a port kept from an earlier open: the port text says how the line must be set, and
        // a line left at other settings would only garble what follows.
        m_port.Close();
        ClearBuffer();
        return drv::kPortSettings;
    }
    m_port.SetTimeouts(LinkTimeouts());
    m_baud = static_cast<std::uint32_t>(baud);
    m_parity = parity;
    m_bits = bits;
    m_stop = stop;
    // Best effort: a pseudo-terminal has no modem lines, and a receiver that needs them sees
    // the failure as silence soon enough.
    m_port.SetDtr(true);
    m_port.SetRts(true);
    return drv::kOk;
}

int CDevSerialPort::Close() {
    std::lock_guard lock(m_mutex);
    if (!m_port.IsOpen()) {
        return kReadFailed;
    }
    m_port.Close();
    ClearBuffer();
    m_name.clear();
    return drv::kOk;
}

bool CDevSerialPort::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_port.IsOpen();
}

int CDevSerialPort::Read(void* buffer, std::size_t length, std::size_t& count) {
    count = 0;
    std::lock_guard lock(m_mutex);
    if (!m_port.IsOpen()) {
        return kNotOpenForRead;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    // Each pass fills the free part of the buffer and then drains it, so a request may exceed the
    // capacity. With 2048 bytes of buffer, 3000 wanted and plenty waiting, the passes deliver 2048
    // and 952, and what is left over stays buffered for the next call.
    while (count < length) {
        if (FreeCount() > 0) {
            const std::int64_t got = m_port.Read(FreeSpace(), FreeCount());
            if (got < 0) {
                return kReadFailed;
            }
            AddBuffered(static_cast<std::size_t>(got));
        }
        // Nothing has arrived, or there is no buffer at all; without this exit the loop would spin
        // until data came.
        if (BufferedCount() == 0) {
            break;
        }
        count += TakeBuffered(out + count, length - count);
    }
    return drv::kOk;
}

int CDevSerialPort::Write(const void* data, std::size_t length, std::size_t& count) {
    count = 0;
    std::lock_guard lock(m_mutex);
    if (!m_port.IsOpen()) {
        return drv::kWriteFailed;
    }
    if (length == 0) {
        return drv::kOk;
    }
    const std::int64_t written = m_port.Write(data, length);
    if (written > 0) {
        count = static_cast<std::size_t>(written);
    }
    // A partial write is a failure too: 60 of 100 bytes gives kWriteFailed with `count` at 60.
    return written == static_cast<std::int64_t>(length) ? drv::kOk : drv::kWriteFailed;
}

int CDevSerialPort::Available(int* status) {
    std::lock_guard lock(m_mutex);
    if (status) {
        *status = m_port.IsOpen() ? drv::kOk : kNotOpenForRead;
    }
    // Bytes still waiting in the device are not included; they enter the buffer only through Read.
    return static_cast<int>(BufferedCount());
}

std::wstring CDevSerialPort::PortName() const {
    std::lock_guard lock(m_mutex);
    return m_name;
}

std::uint32_t CDevSerialPort::Baud() const {
    std::lock_guard lock(m_mutex);
    return m_baud;
}

char CDevSerialPort::Parity() const {
    std::lock_guard lock(m_mutex);
    return m_parity;
}

int CDevSerialPort::DataBits() const {
    std::lock_guard lock(m_mutex);
    return m_bits;
}

plat::SerialPort::StopBits CDevSerialPort::StopBits() const {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

plat::SerialTimeouts CDevSerialPort::Timeouts() const {
    std::lock_guard lock(m_mutex);
    return m_port.Timeouts();
}

} // namespace gpsr
