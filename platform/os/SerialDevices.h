#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Where the serial devices of the machine are looked for: the device nodes and the kernel's
// view of its terminals (one entry per tty, with the attributes the kernel gives it). Tests
// point both at folders of their own.
struct SerialDeviceFolders {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sysTty = "/sys/class/tty";
};

// The serial devices present on the machine, as device paths in `folders.dev`: USB adapters
// (ttyUSB<n>), USB modems and receivers (ttyACM<n>), bound Bluetooth serial links (rfcomm<n>),
// and built-in UARTs (ttyS<n>) that have a UART behind them; the kernel makes ttyS nodes for
// every possible port, so a ttyS counts only when its "type" is not 0 (no UART). A device
// counts when the kernel knows it as a tty and its node is there. Without the kernel's view
// (no sysfs in a container) the nodes of the first three kinds are taken as they are.
// Ordered by kind as listed, then by number.
std::vector<std::string> FindSerialDevices(const SerialDeviceFolders& folders = {});

// Whether a device path names a serial device that is present: a character device whose tty,
// when the kernel lists it, passes the rules above (a ttyS without a UART does not). Symbolic
// links (udev's names) are followed. Pseudo-terminals and other character devices the kernel
// does not list as a serial tty count when they are there.
bool IsSerialDevicePresent(std::string_view path, const SerialDeviceFolders& folders = {});

} // namespace plat
