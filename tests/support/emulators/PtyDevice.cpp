#include "support/emulators/PtyDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace test {

PtyDevice::PtyDevice(DeviceModel& model) : m_model(model) {
    if (!m_pty.Ok()) {
        return;
    }
    m_hold = ::open(m_pty.Slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hold >= 0) {
        termios t{};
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
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PtyDevice::Unplug() {
    Stop();
    m_pty.CloseMaster();
    if (m_hold >= 0) {
        ::close(m_hold);
        m_hold = -1;
    }
}

void PtyDevice::Run() {
    std::string unsent;
    while (!m_stop) {
        const int fd = m_pty.Master();
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, unsent.empty() ? 2 : 0);
        if (ready > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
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
                unsent.erase(0, static_cast<std::size_t>(w));
            } else {
                ::usleep(500); // the driver is not reading: the terminal's buffer is full
            }
        }
    }
}

} // namespace test
