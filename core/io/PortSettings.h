#pragma once

#include "core/base/Fallbacks.h"
#include "platform/os/SerialPort.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The port settings text PORT:baud,parity,data,stop,flags that describes every serial
// connection of the program, and the routine that opens a port from it.
//
// Defaults of missing fields: COM1, 4800, N, 8, 1, no flags. Parity: the first character
// decides, 'E' even, 'M' mark, 'O' odd, 'S' space (upper case only), anything else none.
// Stop bits: '2' two, '5' one and a half, anything else one. Flags: two characters, the
// first 'D' (either case) raises DTR, the second 'R' (either case) raises RTS.

inline constexpr int kPortFlagDtr = 1;
inline constexpr int kPortFlagRts = 2;

// Every output is first set to its default; fields that are absent keep it. Values are not
// checked here. The baud rate is what follows the last colon of the first field when that is
// digits only (or nothing); otherwise the whole first field is the port, so a device path
// with colons stays whole. Blanks around the baud rate and the other fields are dropped.
void ParsePortSettings(std::wstring_view text, std::wstring& port, std::wstring& baud,
                       std::wstring& parity, std::wstring& dataBits, std::wstring& stopBits,
                       int& flags);

// "%s:%s,%s,%s,%s,%s" of port, baud, parity, data bits, stop bits and the flags text ('D' or
// '-', then 'R' or '-'), for example COM2:9600,N,8,1,D-. A field that holds a comma, a double
// quote or a control character is written in double quotes (a quote in it doubled), so that
// ParsePortSettings reads every field back as it was.
std::wstring FormatPortSettings(std::wstring_view port, std::wstring_view baud,
                                std::wstring_view parity, std::wstring_view dataBits,
                                std::wstring_view stopBits, int flags);

// The line settings of the texts as the port applies them: baud and data bits by their
// decimal value (0 when there is none), parity and stop bits by their first character.
struct PortConfig {
    std::uint32_t baud = 4800;
    char parity = 'N';
    int dataBits = 8;
    plat::SerialPort::StopBits stopBits = plat::SerialPort::StopBits::One;
};
PortConfig MakePortConfig(std::wstring_view baud, std::wstring_view parity,
                          std::wstring_view dataBits, std::wstring_view stopBits);

// The device path the port name maps to as OpenSerialPort opens it (a ':' appended when it
// lacks one, then the serial port table); empty when it maps to none.
std::string SerialPortDevice(std::wstring_view port);

// Why OpenSerialPort gave no port: the errno, the port's text for the pilot (it names the
// device and the reason, "Cannot open serial port /dev/ttyUSB0: No such file or directory")
// and the device path the name maps to (empty when it maps to none).
struct PortOpenError {
    int error = 0;
    std::string text;
    std::string path;
};

// Opens and configures the port: 8-bit raw traffic, the given speed, parity, data and stop
// bits, reads that return at once with what has arrived, writes that time out after 10 ms
// per byte plus 1 s, DTR and RTS from the flags (where the device has them). The port name
// gets a ':' appended when it lacks one and maps through the serial port table. Null when
// the name is empty or the port cannot be opened or configured; `error`, when given, then
// says why (and is emptied on success).
std::unique_ptr<plat::SerialPort> OpenSerialPort(std::wstring_view port, std::wstring_view baud,
                                                 std::wstring_view parity,
                                                 std::wstring_view dataBits,
                                                 std::wstring_view stopBits, int flags,
                                                 PortOpenError* error = nullptr);

// The crash marker around OpenSerialPort, so that a start after a hang inside the port driver
// can tell. The settings install it (they write the current profile's file name into
// "Flags"/"OpeningPortProfile" and empty it again): an upward interface, see
// core/base/Installed.h. The fall-back marks nothing. Called on the thread that opens the port.
class PortOpeningMarker {
public:
    virtual ~PortOpeningMarker() = default;
    // Called with true before the port is touched and with false after the attempt, whatever
    // its outcome.
    virtual void Mark(bool /*opening*/) { ZEL_FALLBACK_REACHED(); }
};

// The leading decimal number of a text as the port code reads it: blanks skipped, digits
// up to the first other character, 0 when there are none or the text is negative.
std::uint32_t PortDecimalValue(std::wstring_view text);
