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

} // namespace test
