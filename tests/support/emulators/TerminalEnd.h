#pragma once

#include "support/Eventually.h"

#include <algorithm>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace test {

// The program's end of an emulated recorder's pseudo-terminal (PtyDevice::Path()), opened as a
// serial port is: raw, non-blocking, at a line speed the test sets. The emulator follows the
// speed the line is set to.
class TerminalEnd {
public:
    explicit TerminalEnd(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {}
    ~TerminalEnd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TerminalEnd(const TerminalEnd&) = delete;
    TerminalEnd& operator=(const TerminalEnd&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // Raw mode at `speed` (B4800, ...); false when the terminal refuses it.
    bool SetSpeed(speed_t speed) {
        termios t{};
        if (::tcgetattr(m_fd, &t) != 0) {
            return false;
        }
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(m_fd, TCSANOW, &t) == 0;
    }

    // Whether all the bytes went out in one write.
    bool Write(std::string_view bytes) {
        return ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // The next n bytes, or fewer when the recorder stops sending (after Eventually's guard).
    std::string Read(std::size_t n) {
        std::string got;
        Eventually([&] {
            char buf[256];
            const ssize_t r = ::read(m_fd, buf, std::min(sizeof buf, n - got.size()));
            if (r > 0) {
                got.append(buf, static_cast<std::size_t>(r));
            }
            return got.size() >= n;
        });
        return got;
    }

private:
    int m_fd;
};

} // namespace test
