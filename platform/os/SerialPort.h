#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct termios;

namespace plat {

// Time-outs in the style the system's serial code was written for: a read waits at most
// `readTotalConstant + readTotalMultiplier * bytes wanted` milliseconds in all and, once
// the first byte came, at most `readInterval` between two bytes; a write waits at most
// `writeTotalConstant + writeTotalMultiplier * bytes`. A value of 0 leaves that limit out.
// Two combinations are special, as on the original platform:
//   readInterval = kMaxTimeout, both read totals 0: a read returns at once with what is there;
//   readInterval = kMaxTimeout, readTotalMultiplier = kMaxTimeout, 0 < constant < kMaxTimeout:
//     a read returns at once when bytes are there, else waits up to the constant for the
//     first byte and returns as soon as any came.
// All times are program milliseconds (see Clock.h: tests may scale them). The defaults are
// what the program's ports use: reads return at once, writes get 10 ms per byte + 1 s.
struct SerialTimeouts {
    static constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

    std::uint32_t readInterval = kMaxTimeout;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 10;
    std::uint32_t writeTotalConstant = 1000;
};

// A serial port over termios, closed with the object.
//
// Port names: "COM1:" and "COM1" (any letter case) map through the process-wide port table
// (PortTable, the user's table in the registry over the defaults) to a device path; a name
// that starts with '/' is a device path already (one trailing ':' is dropped either way, since
// the program appends one to every port name).
//
// A port is used by one program at a time: Open takes an exclusive flock on the device
// (TIOCEXCL is set as well, but it does not bind root), so a second Open of the same device
// from this or any other process fails with LastError() == EBUSY.
//
// Threads: one thread may read while another writes; Open, Close, Configure and
// SetTimeouts must not run at the same time as any other call on the object.
class SerialPort {
public:
    enum class StopBits {
        One,
        // termios has no one and a half stop bits; the port sends two, which a receiver
        // that expects one and a half accepts (a UART with 5 data bits sends 1.5 for it).
        OneAndHalf,
        Two,
    };

    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device of `name` for reading and writing, exclusive, raw (8 bits, no echo,
    // no flow control, modem lines ignored) with its speed kept, and the default time-outs.
    // False when the name maps to no device, the device is missing (ENOENT), in use (EBUSY),
    // no terminal (ENOTTY) or cannot be opened; ErrorText() then says why.
    bool Open(std::string_view name);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    const std::string& DevicePath() const { return m_path; }

    // Speed, parity ('N' none, 'E' even, 'O' odd, 'M' mark, 'S' space), data bits (5-8) and
    // stop bits. False, with the port unchanged as far as the driver allows, for a rate that
    // is not a standard one, any other value, or a device that does not take the setting.
    bool Configure(std::uint32_t baud, char parity, int dataBits, StopBits stopBits);

    void SetTimeouts(const SerialTimeouts& timeouts) { m_timeouts = timeouts; }
    const SerialTimeouts& Timeouts() const { return m_timeouts; }

    // Modem lines. Best effort: false when the device has no such lines (a pseudo-terminal)
    // or refuses; that does not change the port's error state.
    bool SetDtr(bool on);
    bool SetRts(bool on);

    // Returns at once with up to n bytes that have arrived: the count (0 when none), -1 on
    // an error (a device that went away reads as an error, EIO).
    std::int64_t Read(void* buf, std::size_t n);
    // Waits up to timeoutMs program milliseconds until n bytes came; returns what came.
    std::int64_t Read(void* buf, std::size_t n, std::uint32_t timeoutMs);
    // Reads as the configured time-outs say (SerialTimeouts).
    std::int64_t ReadTimed(void* buf, std::size_t n);

    // Writes all n bytes, waiting as the write time-outs allow: the count written (below n
    // when the time-out ran out, LastError() == ETIMEDOUT), -1 on an error.
    [[nodiscard]] std::int64_t Write(const void* buf, std::size_t n);

    // Waits at most timeoutMs program milliseconds until a read would not block (bytes
    // arrived, or the device reports an error or hang-up, which the next read returns).
    bool WaitReadable(std::uint32_t timeoutMs);

    // Bytes waiting to be read, -1 on error.
    int BytesAvailable();
    // Drops bytes received and not read and/or written and not yet sent.
    bool Purge(bool input, bool output);
    // Waits at most timeoutMs program milliseconds until the written bytes have left.
    bool Drain(std::uint32_t timeoutMs);

    // errno of the last failing operation, 0 when none; ClearError resets it. ErrorText
    // describes it (with the device path where Open or Configure failed).
    int LastError() const { return m_error.load(std::memory_order_relaxed); }
    void ClearError() { m_error.store(0, std::memory_order_relaxed); }
    std::string ErrorText() const;

    // True when the open device is a pseudo-terminal, whose driver ignores data bits and
    // parity and has no modem lines.
    bool IsPseudoTerminal() const;

    // The termios settings Configure applies, built on `t` (the device's current settings).
    // False for values it refuses; `t` is then unchanged.
    static bool MakeTermios(termios& t, std::uint32_t baud, char parity, int dataBits,
                            StopBits stopBits);
    // The rates Configure accepts, ascending.
    static std::vector<std::uint32_t> StandardBaudRates();

    // The port table in this process (PortTable). SetPortPath("COM5", "/dev/pts/7") maps a
    // name ("COM5" or "COM5:", any case); an empty path removes the name. PortPath gives the
    // device of a name, or empty when it has none. ResetPortTable restores the defaults.
    // SetPortPath is false, and changes nothing, for a name that is no port name or a path that
    // is not absolute.
    static bool SetPortPath(std::string_view name, std::string_view path);
    static std::string PortPath(std::string_view name);
    static void ResetPortTable();

private:
    // Failures of Open and Configure carry a text; those of reads and writes only the errno
    // (they may come from two threads at once).
    bool FailWithText(int error, std::string text);
    void SetError(int error) { m_error.store(error, std::memory_order_relaxed); }
    std::int64_t ReadLoop(void* buf, std::size_t n, std::uint32_t total, std::uint32_t interval,
                          bool returnOnFirst);

    int m_fd = -1;
    std::string m_path;
    std::string m_errorText; // belongs to m_textError
    int m_textError = 0;
    bool m_exclusive = false; // TIOCEXCL was set
    std::atomic<int> m_error{0};
    SerialTimeouts m_timeouts;
};

} // namespace plat
