#pragma once

#include "drivers/common/DriverPort.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace drv {

// The serial line of the Cambridge recorders (GPS-NAV and CAI302): a CDriverPort with the read
// and write time-outs of a blocking serial port, and the driver result codes of the
// Cambridge drivers.
//
// A read waits for the bytes it asks for: at most the constant read time-out plus 2 ms for
// every byte asked for (the serial line's "total" time-out; there is no interval time-out, so
// a trickle of bytes does not extend the wait). It polls the driver port, sleeping 1 ms with
// plat::SleepMs between polls and measuring the wait with plat::TickCount, so tests run it on a
// fake clock. Writes go out as one block; the write time-out is kept for the record only, as
// the driver port's writes do not block on the line.
//
// Results: 0 success; kPortOpen (-3) the port could not be opened, or a baud change failed;
// kPortSettings (-2) its settings could not be applied (the port is closed); kFailed (-1) a
// time-out could not be set; kWriteFailed (-8) not every byte went out; kShortAnswer (-20) a
// read failed. A port that is not open answers kNotOpen (-7) when `closedIsMinus7` is set
// (CamLogLink), otherwise as the operation's own failure (-3 for a baud change, -8 for a write,
// -20 for a read, -1 for a time-out).
class CCamSerialPort {
public:
    struct Options {
        // Open on the name that is already open keeps the port and only re-configures it
        // (CamLogLink re-opens its line at every step of a session).
        bool keepSameName = false;
        // Every operation on a closed port answers kNotOpen.
        bool closedIsMinus7 = false;
    };

    explicit CCamSerialPort(std::unique_ptr<CDriverPort> port);
    CCamSerialPort(std::unique_ptr<CDriverPort> port, Options options);
    ~CCamSerialPort();
    CCamSerialPort(const CCamSerialPort&) = delete;
    CCamSerialPort& operator=(const CCamSerialPort&) = delete;

    // Opens `name` at `baud` (8N1) with `readTimeoutMs` as the constant read time-out and clears
    // both directions. 0, kPortOpen, or kPortSettings (the port is then closed).
    int Open(const std::wstring& name, int baud, int readTimeoutMs);
    // Waits 50 ms for what was written to leave, flushes, and sets the new baud: 0, or
    // kPortOpen when the port is not open (kNotOpen with closedIsMinus7) or the change failed,
    // which closes the port.
    int SetBaud(int baud);
    // The constant part of the read time-out in milliseconds; 0 or kFailed (kNotOpen).
    int SetReadTimeout(int ms);
    // The constant part of the write time-out in seconds; 0 or kFailed (kNotOpen).
    int SetWriteTimeout(int seconds);
    // Writes all n bytes (nothing for n = 0): 0 or kWriteFailed (kNotOpen on a closed port
    // with closedIsMinus7).
    int Write(const std::uint8_t* bytes, std::size_t n);
    // Reads up to n bytes within the read time-out; `count` tells how many came (fewer than n
    // when the time-out ran out first, which is not a failure here). 0, or kShortAnswer when
    // the port failed (kNotOpen on a closed port with closedIsMinus7).
    int Read(std::uint8_t* buf, std::size_t n, std::size_t& count);
    // Bytes waiting to be read (kNotOpen on a closed port with closedIsMinus7, else 0).
    int InputCount();
    // Drops what arrived and was not read.
    void Clear();
    // Lets what was written leave and closes the port.
    void Close();

    bool IsOpen() const;
    const std::wstring& Name() const { return m_name; }
    int Baud() const { return m_baud; }
    int ReadTimeoutMs() const { return m_readTimeoutMs; }
    int WriteTimeoutSeconds() const { return m_writeTimeoutS; }
    // The total wait of a read of n bytes.
    std::uint32_t ReadWaitMs(std::size_t n) const;

    CDriverPort& Port() { return *m_port; }

private:
    int Closed(int otherwise) const;

    std::unique_ptr<CDriverPort> m_port;
    Options m_options;
    std::wstring m_name;
    int m_baud = 0;
    int m_readTimeoutMs = 0;
    int m_writeTimeoutS = 1000;
};

} // namespace drv
