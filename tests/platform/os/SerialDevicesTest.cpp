#include "platform/os/SerialDevices.h"

#include "support/PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A machine of its own: device nodes (plain files will do, the search only looks for them)
// and the kernel's view of its terminals.
class FakeMachine {
public:
    FakeMachine() {
        fs::create_directories(folders.dev);
        fs::create_directories(folders.sysTty);
    }
    // A device node only.
    void Node(const std::string& name) { test::WriteFileBytes(folders.dev / name, ""); }
    // A tty the kernel lists; a UART port with its type ("0": no UART behind it).
    void KernelTty(const std::string& name, const std::string& type = {}) {
        fs::create_directories(folders.sysTty / name);
        if (!type.empty()) {
            test::WriteFileBytes(folders.sysTty / name / "type", type + "\n");
        }
    }
    std::string Dev(const std::string& name) const { return (folders.dev / name).string(); }

    test::TempDir dir;
    plat::SerialDeviceFolders folders{dir / "dev", dir / "sys-class-tty"};
};

TEST(SerialDevices, TheDevicesTheKernelListsAndThatHaveANodeAreFound) {
    FakeMachine m;
    for (const char* name : {"ttyUSB0", "ttyUSB10", "ttyUSB2", "ttyACM0", "rfcomm0", "ttyS0",
                             "ttyS1", "ttyS2", "tty0", "console", "ttyUSBx", "ttyACM1"}) {
        m.Node(name);
    }
    m.KernelTty("ttyUSB0");
    m.KernelTty("ttyUSB10");
    m.KernelTty("ttyUSB2");
    m.KernelTty("ttyACM0");
    m.KernelTty("rfcomm0");
    m.KernelTty("ttyS0", "4"); // a 16550A
    m.KernelTty("ttyS1", "0"); // a port the kernel made without a UART
    m.KernelTty("ttyS2");      // says nothing of its UART
    m.KernelTty("tty0");
    m.KernelTty("ttyUSBx");
    m.KernelTty("ttyACM3"); // listed, but its node is gone
    // ttyACM1 has a node but the kernel does not list it: a stale node.

    EXPECT_EQ(plat::FindSerialDevices(m.folders),
              (std::vector<std::string>{m.Dev("ttyUSB0"), m.Dev("ttyUSB2"), m.Dev("ttyUSB10"),
                                        m.Dev("ttyACM0"), m.Dev("rfcomm0"), m.Dev("ttyS0")}));
}

TEST(SerialDevices, WithoutTheKernelsViewTheNodesOfAdaptersAndLinksAreTaken) {
    FakeMachine m;
    fs::remove_all(m.folders.sysTty);
    for (const char* name : {"ttyS0", "rfcomm1", "ttyACM0", "ttyUSB1", "ttyUSB0", "null"}) {
        m.Node(name);
    }
    EXPECT_EQ(plat::FindSerialDevices(m.folders),
              (std::vector<std::string>{m.Dev("ttyUSB0"), m.Dev("ttyUSB1"), m.Dev("ttyACM0"),
                                        m.Dev("rfcomm1")}));
    // Neither folder there: nothing, and no failure.
    fs::remove_all(m.folders.dev);
    EXPECT_TRUE(plat::FindSerialDevices(m.folders).empty());
}

TEST(SerialDevices, APathOfTheTableIsPresentWhenItIsASerialDeviceThatIsThere) {
    FakeMachine m;
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    m.Node("plain");
    // udev's names: links to the device.
    fs::create_symlink(pty.Slave(), m.folders.dev / "gps0");
    // A UART port without a UART, under a name that leads to a real terminal.
    fs::create_symlink(pty.Slave(), m.folders.dev / "ttyS1");
    m.KernelTty("ttyS1", "0");
    fs::create_symlink(pty.Slave(), m.folders.dev / "ttyS0");
    m.KernelTty("ttyS0", "4");

    EXPECT_TRUE(plat::IsSerialDevicePresent(pty.Slave(), m.folders));
    EXPECT_TRUE(plat::IsSerialDevicePresent(m.Dev("gps0"), m.folders));
    EXPECT_TRUE(plat::IsSerialDevicePresent(m.Dev("ttyS0"), m.folders));
    EXPECT_FALSE(plat::IsSerialDevicePresent(m.Dev("ttyS1"), m.folders));
    EXPECT_FALSE(plat::IsSerialDevicePresent(m.Dev("plain"), m.folders));   // no device
    EXPECT_FALSE(plat::IsSerialDevicePresent(m.Dev("ttyUSB7"), m.folders)); // not there
    EXPECT_FALSE(plat::IsSerialDevicePresent("", m.folders));
    // The device goes away with its last side.
    const std::string slave = pty.Slave();
    pty.CloseMaster();
    EXPECT_FALSE(plat::IsSerialDevicePresent(slave, m.folders));
}

} // namespace
