#pragma once

#include "gpsrlink/base/DevPort.h"
#include "platform/os/SerialPort.h"

#include <mutex>
#include <string>
#include <string_view>

namespace gpsr {

// The fields of a port settings text "port:baud,parity,bits,stop"; a missing field takes its
// default ("COM1", "4800", "N", "8", "1"). There is no flags field: DTR and RTS are always
// raised.
struct PortSettings {
    std::wstring port = L"COM1";
    std::wstring baud = L"4800";
    std::wstring parity = L"N";
    std::wstring bits = L"8";
    std::wstring stop = L"1";

    static PortSettings Parse(std::wstring_view settings);
    // The settings text again, "%s:%s,%s,%s,%s".
    std::wstring Text() const;
};

// A serial port as a byte stream over the platform's serial port. Reads never wait: they
// hand out what has arrived. Every operation runs under the object's own lock, so the port
// may be closed from one thread while another is reading.
//
// Results: Open 0, -1 (time-outs refused), -2 (line settings refused), -4 (the port is held by
// another program or access was denied) or -5 (no such port, an empty name); Close 0 or -15
// (not open); Read 0, -15 (the device failed) or -20 (not open); Write 0 or -8.
class CDevSerialPort : public CDevPort {
public:
    // The buffer size the link engine gives its serial transport.
    static constexpr std::size_t kEngineBufferSize = 2048;

    explicit CDevSerialPort(std::size_t bufferSize = kEngineBufferSize);
    ~CDevSerialPort() override;

    // Opens the port of `settings` with its line settings; a port open under another name is
    // closed first. DTR and RTS are raised (best effort: a pseudo-terminal has no such lines).
    int Open(std::wstring_view settings) override;
    int Close() override;
    bool IsOpen() const override;
    int Read(void* buffer, std::size_t length, std::size_t& count) override;
    int Write(const void* data, std::size_t length, std::size_t& count) override;
    // Buffered bytes not yet delivered; status 0 while open, -20 when closed.
    int Available(int* status = nullptr) override;

    // The port of the open port's settings text, upper-cased ("COM2"); empty when closed.
    std::wstring PortName() const;
    // The line as it was set at the last successful open (for tests and diagnostics).
    std::uint32_t Baud() const;
    char Parity() const;
    int DataBits() const;
    plat::SerialPort::StopBits StopBits() const;
    plat::SerialTimeouts Timeouts() const;

private:
    int OpenPort(const PortSettings& line);

    mutable std::mutex m_mutex;
    plat::SerialPort m_port;
    std::wstring m_name;
    std::uint32_t m_baud = 0;
    char m_parity = 'N';
    int m_bits = 8;
    plat::SerialPort::StopBits m_stop = plat::SerialPort::StopBits::One;
};

} // namespace gpsr
