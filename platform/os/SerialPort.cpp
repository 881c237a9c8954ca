#include "platform/os/SerialPort.h"

#include "platform/os/Clock.h"
#include "platform/os/PortTable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace plat {

namespace {

// Internal "no limit" for the wait loops.
constexpr std::uint32_t kNoLimit = 0xFFFFFFFFu;
// Longest time-out the 32-bit tick can measure safely (elapsed ticks are compared unsigned).
constexpr std::uint64_t kLongestWait = 0x7FFFFFFFu;
// A wait polls in slices of at most this many real milliseconds, so that a test's fake clock
// that jumps ahead ends the wait promptly.
constexpr int kSliceMs = 20;

struct BaudCode {
    std::uint32_t rate;
    speed_t code;
};

constexpr BaudCode kBaudRates[] = {
    {50, B50},           {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},         {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},       {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},     {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B500000
    {500000, B500000},
#endif
#ifdef B576000
    {576000, B576000},
#endif
#ifdef B921600
    {921600, B921600},
#endif
#ifdef B1000000
    {1000000, B1000000},
#endif
#ifdef B1152000
    {1152000, B1152000},
#endif
#ifdef B1500000
    {1500000, B1500000},
#endif
#ifdef B2000000
    {2000000, B2000000},
#endif
#ifdef B2500000
    {2500000, B2500000},
#endif
#ifdef B3000000
    {3000000, B3000000},
#endif
#ifdef B3500000
    {3500000, B3500000},
#endif
#ifdef B4000000
    {4000000, B4000000},
#endif
};

bool FindBaud(std::uint32_t rate, speed_t& code) {
    for (const BaudCode& b : kBaudRates) {
        if (b.rate == rate) {
            code = b.code;
            return true;
        }
    }
    return false;
}

#ifdef CMSPAR
constexpr tcflag_t kMarkSpace = CMSPAR;
#else
constexpr tcflag_t kMarkSpace = 0;
#endif
constexpr tcflag_t kFramingBits = CSIZE | PARENB | PARODD | CSTOPB | kMarkSpace;

// Raw 8-bit traffic: no line editing, no echo, no flow control, modem status ignored.
// VMIN 1 with O_NONBLOCK makes an empty port read EAGAIN, so that a read of 0 bytes can
// only mean a hang-up (a USB adapter that was pulled out).
void MakeRaw(termios& t) {
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | ISTRIP);
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string NormalizeName(std::string_view name) {
    if (!name.empty() && name.back() == ':') {
        name.remove_suffix(1);
    }
    return std::string(name);
}

// Measures a wait in program time (the tick, which tests may scale or fake) and guards it
// with the matching real time, so that a fake clock that stands still cannot make a port
// wait for ever.
class WaitTimer {
public:
    WaitTimer() { Restart(); }
    void Restart() {
        m_tick = TickCount();
        m_real = std::chrono::steady_clock::now();
    }

    // Real milliseconds to poll before looking again at a limit of `limit` program ms
    // counted from the last Restart: 0 when it has run out, -1 for no limit.
    int Slice(std::uint32_t limit) const {
        if (limit == kNoLimit) {
            return -1;
        }
        const std::uint32_t elapsed = TickCount() - m_tick;
        if (elapsed >= limit) {
            return 0;
        }
        const auto realElapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - m_real)
                                     .count();
        const std::int64_t realLimit = RealMs(limit);
        if (realElapsed >= realLimit) {
            return 0;
        }
        const std::int64_t wait =
            std::min<std::int64_t>({static_cast<std::int64_t>(RealMs(limit - elapsed)),
                                    realLimit - realElapsed, static_cast<std::int64_t>(kSliceMs)});
        return static_cast<int>(std::max<std::int64_t>(wait, 1));
    }

private:
    std::uint32_t m_tick = 0;
    std::chrono::steady_clock::time_point m_real;
};

// The smaller of two slices, where -1 means no limit.
int MinSlice(int a, int b) {
    if (a < 0) {
        return b;
    }
    if (b < 0) {
        return a;
    }
    return std::min(a, b);
}

std::uint32_t TotalLimit(std::uint32_t multiplier, std::uint32_t constant, std::size_t n) {
    if (multiplier == 0 && constant == 0) {
        return kNoLimit;
    }
    const std::uint64_t count = std::min<std::uint64_t>(n, kLongestWait);
    const std::uint64_t total = std::min<std::uint64_t>(
        static_cast<std::uint64_t>(multiplier) * count + constant, kLongestWait);
    return static_cast<std::uint32_t>(total);
}

} // namespace

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::FailWithText(int error, std::string text) {
    SetError(error);
    m_textError = error;
    m_errorText = std::move(text);
    return false;
}

std::string SerialPort::ErrorText() const {
    const int error = LastError();
    if (error == 0) {
        return std::string();
    }
    if (error == m_textError && !m_errorText.empty()) {
        return m_errorText;
    }
    return ErrnoText(error);
}

bool SerialPort::Open(std::string_view name) {
    Close();
    ClearError();
    m_textError = 0;
    m_errorText.clear();

    const std::string path = PortPath(name);
    if (path.empty()) {
        return FailWithText(ENOENT, "No serial device is set for port '" + std::string(name) + "'");
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) {
            return FailWithText(EBUSY, "Serial port " + path + " is in use by another program");
        }
        return FailWithText(error, "Cannot open serial port " + path + ": " + ErrnoText(error));
    }
    if (!isatty(fd)) {
        ::close(fd);
        return FailWithText(ENOTTY, path + " is not a serial device");
    }
    // The lock belongs to this open file: a second open of the device, from here or from
    // another process, cannot take it. It goes with the last descriptor of this open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return FailWithText(EBUSY, "Serial port " + path + " is in use by another program");
        }
        return FailWithText(error, "Cannot lock serial port " + path + ": " + ErrnoText(error));
    }
    // Also keeps out programs that do not lock (it binds everyone but root).
    m_exclusive = ioctl(fd, TIOCEXCL) == 0;

    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        const int error = errno;
        if (m_exclusive) {
            ioctl(fd, TIOCNXCL);
            m_exclusive = false;
        }
        ::close(fd);
        return FailWithText(error, "Cannot read the settings of " + path + ": " + ErrnoText(error));
    }
    MakeRaw(t);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        const int error = errno;
        if (m_exclusive) {
            ioctl(fd, TIOCNXCL);
            m_exclusive = false;
        }
        ::close(fd);
        return FailWithText(error, "Cannot set up " + path + ": " + ErrnoText(error));
    }
    m_fd = fd;
    m_path = path;
    m_timeouts = SerialTimeouts{};
    return true;
}

void SerialPort::Close() {
    if (m_fd < 0) {
        return;
    }
    if (m_exclusive) {
        ioctl(m_fd, TIOCNXCL);
        m_exclusive = false;
    }
    ::close(m_fd); // releases the lock
    m_fd = -1;
    m_path.clear();
}

bool SerialPort::MakeTermios(termios& t, std::uint32_t baud, char parity, int dataBits,
                             StopBits stopBits) {
    speed_t code = 0;
    if (!FindBaud(baud, code)) {
        return false;
    }
    tcflag_t size = 0;
    switch (dataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return false;
    }
    tcflag_t par = 0;
    switch (parity) {
    case 'N':
        break;
    case 'E':
        par = PARENB;
        break;
    case 'O':
        par = PARENB | PARODD;
        break;
    case 'M': // with CMSPAR the parity bit is constant: PARODD makes it 1
    case 'S':
        if (kMarkSpace == 0) {
            return false;
        }
        par = PARENB | kMarkSpace | (parity == 'M' ? PARODD : 0);
        break;
    default:
        return false;
    }
    tcflag_t stop = 0;
    switch (stopBits) {
    case StopBits::One:
        break;
    case StopBits::OneAndHalf:
    case StopBits::Two:
        stop = CSTOPB;
        break;
    default:
        return false;
    }

    termios n = t;
    MakeRaw(n);
    n.c_cflag &= ~kFramingBits;
    n.c_cflag |= size | par | stop;
    if (cfsetospeed(&n, code) != 0 || cfsetispeed(&n, code) != 0) {
        return false;
    }
    t = n;
    return true;
}

std::vector<std::uint32_t> SerialPort::StandardBaudRates() {
    std::vector<std::uint32_t> rates;
    for (const BaudCode& b : kBaudRates) {
        rates.push_back(b.rate);
    }
    return rates;
}

bool SerialPort::Configure(std::uint32_t baud, char parity, int dataBits, StopBits stopBits) {
    if (m_fd < 0) {
        return FailWithText(EBADF, "The serial port is not open");
    }
    termios old{};
    if (tcgetattr(m_fd, &old) != 0) {
        const int error = errno;
        return FailWithText(error,
                            "Cannot read the settings of " + m_path + ": " + ErrnoText(error));
    }
    termios wanted = old;
    if (!MakeTermios(wanted, baud, parity, dataBits, stopBits)) {
        return FailWithText(EINVAL, "Serial port " + m_path + " cannot use " +
                                        std::to_string(baud) + " baud, parity '" +
                                        std::string(1, parity) + "', " + std::to_string(dataBits) +
                                        " data bits");
    }
    if (tcsetattr(m_fd, TCSANOW, &wanted) != 0) {
        const int error = errno;
        return FailWithText(error, "Cannot configure " + m_path + ": " + ErrnoText(error));
    }
    // tcsetattr succeeds when the driver took any of the settings: look at what it
    // took. A pseudo-terminal has no framing (its driver forces 8 bits without parity), so
    // only the speed is checked there.
    termios got{};
    bool ok = tcgetattr(m_fd, &got) == 0 && cfgetospeed(&got) == cfgetospeed(&wanted) &&
              cfgetispeed(&got) == cfgetispeed(&wanted);
    if (ok && !IsPseudoTerminal()) {
        ok = (got.c_cflag & kFramingBits) == (wanted.c_cflag & kFramingBits);
    }
    if (!ok) {
        tcsetattr(m_fd, TCSANOW, &old);
        return FailWithText(EINVAL, "Serial port " + m_path + " does not take " +
                                        std::to_string(baud) + " baud, parity '" +
                                        std::string(1, parity) + "', " + std::to_string(dataBits) +
                                        " data bits");
    }
    return true;
}

bool SerialPort::IsPseudoTerminal() const {
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false;
    }
    const unsigned maj = major(st.st_rdev);
    // Unix98 pseudo-terminal slaves use majors 136-143; the old BSD ones major 3.
    return (maj >= 136 && maj <= 143) || maj == 3;
}

bool SerialPort::SetDtr(bool on) {
    if (m_fd < 0) {
        return false;
    }
    int bits = TIOCM_DTR;
    return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SerialPort::SetRts(bool on) {
    if (m_fd < 0) {
        return false;
    }
    int bits = TIOCM_RTS;
    return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

std::int64_t SerialPort::Read(void* buf, std::size_t n) {
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    for (;;) {
        const ssize_t r = ::read(m_fd, buf, n);
        if (r > 0) {
            return r;
        }
        if (r == 0) {
            // With VMIN 1 an empty port reads EAGAIN: 0 is the end of a hung-up device.
            SetError(EIO);
            return -1;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return 0;
        }
        SetError(errno);
        return -1;
    }
}

std::int64_t SerialPort::ReadLoop(void* buf, std::size_t n, std::uint32_t total,
                                  std::uint32_t interval, bool returnOnFirst) {
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buf);
    std::size_t got = 0;
    WaitTimer totalTimer;
    WaitTimer intervalTimer;
    for (;;) {
        const std::int64_t r = Read(out + got, n - got);
        if (r < 0) {
            // Keep what came: the condition stays, and the next read reports it.
            return got > 0 ? static_cast<std::int64_t>(got) : -1;
        }
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            intervalTimer.Restart();
            if (got == n || returnOnFirst) {
                return static_cast<std::int64_t>(got);
            }
            continue;
        }
        int slice = totalTimer.Slice(total);
        if (got > 0) {
            slice = MinSlice(slice, intervalTimer.Slice(interval));
        }
        if (slice == 0) {
            return static_cast<std::int64_t>(got);
        }
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, slice) < 0 && errno != EINTR) {
            SetError(errno);
            return got > 0 ? static_cast<std::int64_t>(got) : -1;
        }
    }
}

std::int64_t SerialPort::Read(void* buf, std::size_t n, std::uint32_t timeoutMs) {
    if (timeoutMs == 0 || n == 0) {
        return Read(buf, n);
    }
    return ReadLoop(buf, n,
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, kLongestWait)),
                    kNoLimit, false);
}

std::int64_t SerialPort::ReadTimed(void* buf, std::size_t n) {
    const SerialTimeouts t = m_timeouts;
    const std::uint32_t kMax = SerialTimeouts::kMaxTimeout;
    if (n == 0 ||
        (t.readInterval == kMax && t.readTotalMultiplier == 0 && t.readTotalConstant == 0)) {
        return Read(buf, n);
    }
    if (t.readInterval == kMax && t.readTotalMultiplier == kMax && t.readTotalConstant > 0 &&
        t.readTotalConstant < kMax) {
        return ReadLoop(
            buf, n,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(t.readTotalConstant, kLongestWait)),
            kNoLimit, true);
    }
    const std::uint32_t interval =
        (t.readInterval == 0 || t.readInterval == kMax)
            ? kNoLimit
            : static_cast<std::uint32_t>(std::min<std::uint64_t>(t.readInterval, kLongestWait));
    return ReadLoop(buf, n, TotalLimit(t.readTotalMultiplier, t.readTotalConstant, n), interval,
                    false);
}

std::int64_t SerialPort::Write(const void* buf, std::size_t n) {
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    const SerialTimeouts t = m_timeouts;
    const std::uint32_t limit = TotalLimit(t.writeTotalMultiplier, t.writeTotalConstant, n);
    const auto* in = static_cast<const unsigned char*>(buf);
    std::size_t done = 0;
    WaitTimer timer;
    while (done < n) {
        const ssize_t r = ::write(m_fd, in + done, n - done);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            SetError(errno);
            return -1;
        }
        const int slice = timer.Slice(limit);
        if (slice == 0) {
            SetError(ETIMEDOUT);
            return static_cast<std::int64_t>(done);
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (poll(&p, 1, slice) < 0 && errno != EINTR) {
            SetError(errno);
            return -1;
        }
    }
    return static_cast<std::int64_t>(done);
}

bool SerialPort::WaitReadable(std::uint32_t timeoutMs) {
    if (m_fd < 0) {
        SetError(EBADF);
        return false;
    }
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, kLongestWait));
    WaitTimer timer;
    for (;;) {
        const int slice = timer.Slice(limit);
        pollfd p{m_fd, POLLIN, 0};
        const int r = poll(&p, 1, slice);
        if (r > 0) {
            return true; // data, or an error or hang-up that the next read reports
        }
        if (r < 0 && errno != EINTR) {
            SetError(errno);
            return false;
        }
        if (slice == 0) {
            return false;
        }
    }
}

int SerialPort::BytesAvailable() {
    if (m_fd < 0) {
        SetError(EBADF);
        return -1;
    }
    int count = 0;
    if (ioctl(m_fd, FIONREAD, &count) != 0) {
        SetError(errno);
        return -1;
    }
    return count;
}

bool SerialPort::Purge(bool input, bool output) {
    if (m_fd < 0) {
        SetError(EBADF);
        return false;
    }
    if (!input && !output) {
        return true;
    }
    const int which = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (tcflush(m_fd, which) != 0) {
        SetError(errno);
        return false;
    }
    return true;
}

bool SerialPort::Drain(std::uint32_t timeoutMs) {
    if (m_fd < 0) {
        SetError(EBADF);
        return false;
    }
    const std::uint32_t limit =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(timeoutMs, kLongestWait));
    WaitTimer timer;
    for (;;) {
        int queued = 0;
        if (ioctl(m_fd, TIOCOUTQ, &queued) != 0) {
            // No queue to look at: the driver's own wait is all there is.
            if (tcdrain(m_fd) != 0) {
                SetError(errno);
                return false;
            }
            return true;
        }
        if (queued <= 0) {
            // The kernel's queue is empty; tcdrain now waits only for the UART's FIFO.
            if (tcdrain(m_fd) != 0) {
                SetError(errno);
                return false;
            }
            return true;
        }
        const int slice = timer.Slice(limit);
        if (slice == 0) {
            SetError(ETIMEDOUT);
            return false;
        }
        poll(nullptr, 0, std::min(slice, 5));
    }
}

bool SerialPort::SetPortPath(std::string_view name, std::string_view path) {
    return PortTable::Instance().Set(name, path);
}

std::string SerialPort::PortPath(std::string_view name) {
    const std::string plain = NormalizeName(name);
    if (plain.empty()) {
        return std::string();
    }
    if (plain.front() == '/') {
        return plain;
    }
    return PortTable::Instance().Path(plain);
}

void SerialPort::ResetPortTable() {
    PortTable::Instance().Reset();
}

} // namespace plat
