#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test {

// Drops every capability from the effective set, so that root obeys file permissions (the
// tests run as root). Meant for a child process: the test process itself keeps its rights.
inline bool DropEffectiveCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective = 0;
    data[1].effective = 0;
    return syscall(SYS_capset, &header, data) == 0;
}

// Drops every capability from the effective set of the calling thread for as long as it lives
// and takes them back at its end (they stay in the permitted set): root then obeys file
// permissions on this thread and on the threads it starts meanwhile, while the rest of the
// test process keeps its rights. Dropped() is false when the kernel refused.
class ScopedNoEffectiveCapabilities {
public:
    ScopedNoEffectiveCapabilities() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (syscall(SYS_capget, &header, m_saved) != 0) {
            return;
        }
        m_dropped = DropEffectiveCapabilities();
    }
    ~ScopedNoEffectiveCapabilities() {
        if (m_dropped) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            (void)syscall(SYS_capset, &header, m_saved);
        }
    }
    ScopedNoEffectiveCapabilities(const ScopedNoEffectiveCapabilities&) = delete;
    ScopedNoEffectiveCapabilities& operator=(const ScopedNoEffectiveCapabilities&) = delete;

    bool Dropped() const { return m_dropped; }

private:
    __user_cap_data_struct m_saved[2] = {};
    bool m_dropped = false;
};

} // namespace test
