/*
 * Carries bytes between a pseudo-terminal and a device model on a thread of its own. The loop in
 * Run hands the model what arrives on the master, writes its answers back and reports line speed
 * changes as it finds them. Stop joins that thread, so the descriptors it uses are closed only
 * after it has ended.
 */
#include "support/emulators/PtyDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace test {

namespace {

// The B... constants are codes that need not equal the rate, hence the table. A speed missing from
// it gives 0, the same as B0.
int BaudOf(speed_t speed) {
    struct Speed {
        speed_t code;
        int baud;
    };
    static constexpr Speed kSpeeds[] = {
        {B0, 0},         {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
        {B150, 150},     {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
        {B1800, 1800},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const Speed& s : kSpeeds) {
        if (s.code == speed) {
            return s.baud;
        }
    }
    return 0;
}

} // namespace

PtyDevice::PtyDevice(DeviceModel& model) : m_model(model) {
    if (!m_pty.Ok()) {
        return;
    }
    m_hold = ::open(m_pty.Slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hold >= 0) {
        termios t{};
        // Without raw mode the terminal would echo the model's answers back to it and hold input
        // until a line end.
        if (tcgetattr(m_hold, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(m_hold, TCSANOW, &t);
        }
    }
    m_thread = std::thread([this] { Run(); });
}

PtyDevice::~PtyDevice() {
    Stop();
    if (m_hold >= 0) {
        ::close(m_hold);
    }
}

void PtyDevice::Stop() {
    m_stop = true;
    // Unplug and then the destructor may both come here; after the first join the thread is no
    // longer joinable.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PtyDevice::Unplug() {
    Stop();
    m_pty.CloseMaster();
    if (m_hold >= 0) {
        ::close(m_hold);
        // Keeps the destructor from closing the descriptor again and makes Ok() false.
        m_hold = -1;
    }
}

// The slave's settings are the terminal's, whoever set them: the driver's speed shows on the
// descriptor this side holds.
void PtyDevice::WatchLineBaud() {
    if (m_hold < 0) {
        return;
    }
    termios t{};
    if (tcgetattr(m_hold, &t) != 0) {
        return;
    }
    const int baud = BaudOf(cfgetospeed(&t));
    if (baud != m_lineBaud) {
        m_lineBaud = baud;
        m_model.SetLineBaud(baud);
    }
}

void PtyDevice::Run() {
    std::string unsent;
    while (!m_stop) {
        WatchLineBaud();
        const int fd = m_pty.Master();
        pollfd p{fd, POLLIN, 0};
        // Waits up to 2 ms for input when idle, not at all while an answer is still going out.
        const int ready = ::poll(&p, 1, unsent.empty() ? 2 : 0);
        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // The speed may have changed between the first look and the read; the model must know
            // it before it gets these bytes.
            WatchLineBaud();
            for (ssize_t i = 0; i < n; ++i) {
                m_model.Feed(static_cast<std::uint8_t>(buf[i]));
            }
        } else if (ready > 0) {
            ::usleep(1000); // hang-up while no one has the terminal open
        }
        if (unsent.empty()) {
            unsent = m_model.TakeOutput(256);
        }
        if (!unsent.empty()) {
            const ssize_t w = ::write(fd, unsent.data(), unsent.size());
            if (w > 0) {
                // A short write leaves the rest for the next round, and no new output is taken
                // until it is gone.
                unsent.erase(0, static_cast<std::size_t>(w));
            } else {
                ::usleep(500); // the driver is not reading: the terminal's buffer is full
            }
        }
    }
}

} // namespace test
