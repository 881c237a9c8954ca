#include "core/io/PortSettings.h"

#include "core/base/Installed.h"
#include "core/codec/TextBasics.h"
#include "core/text/StrList.h"
#include "platform/os/CodePage.h"

#include <cerrno>
#include <mutex>

namespace {

// Writes the marker's "opening" on construction and clears it however the attempt ends.
class MarkerScope {
public:
    MarkerScope() { Installed<PortOpeningMarker>::Get().Mark(true); }
    ~MarkerScope() { Installed<PortOpeningMarker>::Get().Mark(false); }
    MarkerScope(const MarkerScope&) = delete;
    MarkerScope& operator=(const MarkerScope&) = delete;
};

char ParityChar(std::wstring_view parity) {
    if (!parity.empty()) {
        switch (parity.front()) {
        case L'E':
            return 'E';
        case L'M':
            return 'M';
        case L'O':
            return 'O';
        case L'S':
            return 'S';
        default:
            break;
        }
    }
    return 'N';
}

// A field without the blanks around it: "4800, E, 7" means the same as "4800,E,7".
std::wstring TrimBlanks(std::wstring_view text) {
    return std::wstring(codec::Trim(text, codec::Blanks::SpaceTab));
}

bool AllDigits(std::wstring_view text) {
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return false;
        }
    }
    return true;
}

plat::SerialPort::StopBits StopBitsOf(std::wstring_view stop) {
    if (!stop.empty()) {
        if (stop.front() == L'2') {
            return plat::SerialPort::StopBits::Two;
        }
        if (stop.front() == L'5') {
            return plat::SerialPort::StopBits::OneAndHalf;
        }
    }
    return plat::SerialPort::StopBits::One;
}

} // namespace

std::uint32_t PortDecimalValue(std::wstring_view text) {
    std::size_t p = 0;
    while (p < text.size() && codec::IsBlank(text[p], codec::Blanks::CSpace)) {
        ++p;
    }
    if (p < text.size() && (text[p] == L'+' || text[p] == L'-')) {
        if (text[p] == L'-') {
            return 0;
        }
        ++p;
    }
    std::uint64_t value = 0;
    for (; p < text.size() && text[p] >= L'0' && text[p] <= L'9'; ++p) {
        value = value * 10 + static_cast<std::uint64_t>(text[p] - L'0');
        if (value > 0xFFFFFFFFull) {
            return 0xFFFFFFFFu;
        }
    }
    return static_cast<std::uint32_t>(value);
}

void ParsePortSettings(std::wstring_view text, std::wstring& port, std::wstring& baud,
                       std::wstring& parity, std::wstring& dataBits, std::wstring& stopBits,
                       int& flags) {
    port = L"COM1";
    baud = L"4800";
    parity = L"N";
    dataBits = L"8";
    stopBits = L"1";
    flags = 0;

    // Strict splitting keeps a blank inside a field, so a device path with a blank survives
    // a round trip through FormatPortSettings; the blanks around the line settings are
    // dropped, since a hand-typed "4800, E, 7" must not silently mean no parity.
    CStrList fields(true, CStrList::DupAccept, L'"', L',', true);
    fields.SetDelimitedText(text, true, 0);
    const int n = fields.GetCount();
    if (n > 0) {
        // The baud rate follows the last colon, and only digits make one: a device path may
        // hold colons of its own (/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0).
        const std::wstring& first = fields.GetAt(0);
        const std::size_t colon = first.rfind(L':');
        std::wstring rate;
        if (colon != std::wstring::npos) {
            rate = TrimBlanks(std::wstring_view(first).substr(colon + 1));
        }
        if (colon == std::wstring::npos || !AllDigits(rate)) {
            port = first;
        } else {
            port = first.substr(0, colon);
            baud = rate;
        }
    }
    if (n > 1) {
        parity = TrimBlanks(fields.GetAt(1));
    }
    if (n > 2) {
        dataBits = TrimBlanks(fields.GetAt(2));
    }
    if (n > 3) {
        stopBits = TrimBlanks(fields.GetAt(3));
    }
    if (n > 4) {
        const std::wstring f = TrimBlanks(fields.GetAt(4));
        if (!f.empty() && (f[0] == L'D' || f[0] == L'd')) {
            flags |= kPortFlagDtr;
        }
        if (f.size() > 1 && (f[1] == L'R' || f[1] == L'r')) {
            flags |= kPortFlagRts;
        }
    }
}

std::wstring FormatPortSettings(std::wstring_view port, std::wstring_view baud,
                                std::wstring_view parity, std::wstring_view dataBits,
                                std::wstring_view stopBits, int flags) {
    // Written as ParsePortSettings splits it: a field that holds a comma, a quote or a control
    // character (a device path may) is quoted, so that it reads back whole.
    CStrList fields(true, CStrList::DupAccept, L'"', L',', true);
    std::wstring first;
    first.reserve(port.size() + baud.size() + 1);
    first.append(port).append(L":").append(baud);
    fields.Add(first);
    fields.Add(std::wstring(parity));
    fields.Add(std::wstring(dataBits));
    fields.Add(std::wstring(stopBits));
    std::wstring flagText;
    flagText.push_back((flags & kPortFlagDtr) ? L'D' : L'-');
    flagText.push_back((flags & kPortFlagRts) ? L'R' : L'-');
    fields.Add(flagText);
    return fields.GetDelimitedText(true);
}

PortConfig MakePortConfig(std::wstring_view baud, std::wstring_view parity,
                          std::wstring_view dataBits, std::wstring_view stopBits) {
    PortConfig config;
    config.baud = PortDecimalValue(baud);
    config.parity = ParityChar(parity);
    const std::uint32_t data = PortDecimalValue(dataBits);
    config.dataBits = data > 64 ? 0 : static_cast<int>(data);
    config.stopBits = StopBitsOf(stopBits);
    return config;
}

namespace {

// The name OpenSerialPort gives the port table: false for one that is no valid text.
bool PortTableName(std::wstring_view port, std::string& device) {
    std::wstring name(port);
    if (name.empty() || name.back() != L':') {
        name.push_back(L':');
    }
    return plat::FromWide(name, "UTF-8", device);
}

} // namespace

std::string SerialPortDevice(std::wstring_view port) {
    std::string device;
    if (port.empty() || !PortTableName(port, device)) {
        return std::string();
    }
    return plat::SerialPort::PortPath(device);
}

std::unique_ptr<plat::SerialPort> OpenSerialPort(std::wstring_view port, std::wstring_view baud,
                                                 std::wstring_view parity,
                                                 std::wstring_view dataBits,
                                                 std::wstring_view stopBits, int flags,
                                                 PortOpenError* error) {
    MarkerScope marker;
    PortOpenError unused;
    PortOpenError& why = error != nullptr ? *error : unused;
    why = PortOpenError{};
    if (port.empty()) {
        why.error = ENOENT;
        why.text = "No serial port is set";
        return nullptr;
    }
    std::string device;
    if (!PortTableName(port, device)) {
        // A name that is no valid text names no device.
        why.error = ENOENT;
        why.text = "No serial device is set for port '" + device + "'";
        return nullptr;
    }
    why.path = plat::SerialPort::PortPath(device);
    auto serial = std::make_unique<plat::SerialPort>();
    if (!serial->Open(device)) {
        why.error = serial->LastError();
        why.text = serial->ErrorText();
        return nullptr;
    }
    const PortConfig config = MakePortConfig(baud, parity, dataBits, stopBits);
    if (!serial->Configure(config.baud, config.parity, config.dataBits, config.stopBits)) {
        why.error = serial->LastError();
        why.text = serial->ErrorText();
        return nullptr; // the port closes with the object
    }
    // Reads return at once with whatever has arrived; writes get 10 ms a byte plus 1 s.
    plat::SerialTimeouts timeouts;
    timeouts.readInterval = plat::SerialTimeouts::kMaxTimeout;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 0;
    timeouts.writeTotalMultiplier = 10;
    timeouts.writeTotalConstant = 1000;
    serial->SetTimeouts(timeouts);
    // Best effort: a pseudo-terminal or a plain three-wire adapter has no modem lines.
    serial->SetDtr((flags & kPortFlagDtr) != 0);
    serial->SetRts((flags & kPortFlagRts) != 0);
    return serial;
}
