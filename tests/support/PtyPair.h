#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace test {

// A pseudo-terminal pair: the slave stands for the device, the test talks on the master.
class PtyPair {
public:
    PtyPair() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
            return;
        }
        char name[128] = {};
        if (ptsname_r(m_master, name, sizeof name) == 0) {
            m_slave = name;
        }
        const int flags = fcntl(m_master, F_GETFL);
        fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return m_master >= 0 && !m_slave.empty(); }
    const std::string& Slave() const { return m_slave; }
    int Master() const { return m_master; }
    void CloseMaster() {
        if (m_master >= 0) {
            close(m_master);
            m_master = -1;
        }
    }

    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t r = write(m_master, bytes.data() + done, bytes.size() - done);
            if (r > 0) {
                done += static_cast<std::size_t>(r);
            } else if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{m_master, POLLOUT, 0};
                poll(&p, 1, 100);
            } else {
                return false;
            }
        }
        return true;
    }

    // What the device side sent, collected until n bytes came or nothing came for a while.
    std::string Receive(std::size_t n, int quietMs = 5000) {
        std::string out;
        while (out.size() < n) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, quietMs) <= 0) {
                break;
            }
            char buf[4096];
            const ssize_t r = read(m_master, buf, sizeof buf);
            if (r <= 0) {
                break;
            }
            out.append(buf, static_cast<std::size_t>(r));
        }
        return out;
    }

private:
    int m_master = -1;
    std::string m_slave;
};

} // namespace test
