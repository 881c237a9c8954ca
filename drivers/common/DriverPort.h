#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace drv {

// The byte-wise serial line of the logger drivers: one port at a time, opened by name, set to
// a baud with 8 data bits, no parity and one stop bit, read without waiting. The drivers talk
// through this interface so that tests can put a port that fails on request in its place.
class CDriverPort {
public:
    virtual ~CDriverPort() = default;

    // Closes any open port, opens `name` ("COM1:" or a device path) and sets 9600 baud.
    virtual bool Open(const std::wstring& name) = 0;
    // 8N1 at `baud`, reads returning at once with what is waiting. False (the port closed)
    // when the setting cannot be applied.
    virtual bool SetBaud(int baud) = 0;
    virtual bool WriteByte(std::uint8_t byte) = 0;
    // 1 with a byte read, 0 when none is waiting, -1 when the port failed (or is not open).
    virtual int ReadByte(std::uint8_t& byte) = 0;
    // Waits until the written bytes have left and drops everything not yet read; false when
    // the port is not open.
    virtual bool Flush() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Why the last Open failed, as a driver result: kNoSuchPort (no such device), kPortDenied
    // (another program holds it) or kPortOpen (anything else).
    virtual int OpenError() const;
    // Bytes that have arrived and wait to be read; 0 when none or the port failed.
    virtual int InputCount() = 0;
    // Writes all n bytes; false when not all of them went out.
    virtual bool Write(const std::uint8_t* data, std::size_t n);
    // Up to n of the bytes that are waiting, without waiting for more: the count (0 when none),
    // -1 when the port failed.
    virtual int Read(std::uint8_t* buf, std::size_t n);
    // Drops what has arrived and was not read, without waiting for anything to be sent.
    virtual bool PurgeInput();
};

} // namespace drv
