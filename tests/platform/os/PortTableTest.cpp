#include "platform/os/PortTable.h"

#include "platform/os/Registry.h"
#include "platform/os/SerialPort.h"
#include "support/ChildProcess.h"
#include "support/PtyPair.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using plat::PortTable;
using plat::Registry;
using plat::SerialPort;

constexpr std::wstring_view kKey = PortTable::kRegistryKey;

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

// ---- a fresh process, as a driver plug-in's copy of the table is ------------------------------

constexpr char kOpenRole[] = "ZEL_PORT_TABLE_OPEN";

// Opens COM7 with nothing set up in this process: 0 when it reached the device named by the
// role, 1 when it opened nothing, 2 when it opened another device.
int RunOpenRole(const std::string& expected) {
    SerialPort port;
    if (!port.Open("COM7:")) {
        return 1;
    }
    return port.DevicePath() == expected ? 0 : 2;
}

const bool g_openChild = (test::RunRoleIfChild(kOpenRole, RunOpenRole), false);

class PortTableTest : public ::testing::Test {
protected:
    void SetUp() override { PortTable::Instance().Reset(); }
    void TearDown() override { PortTable::Instance().Reset(); }

    Registry& UserRegistry() { return m_sandbox.UserRegistry(); }
    std::wstring Stored(std::wstring_view name) {
        std::wstring text;
        return UserRegistry().GetString(kKey, name, text) ? text : L"<none>";
    }

    test::RegSandbox m_sandbox;
};

TEST_F(PortTableTest, AFirstStartWritesTheDefaultsForTheUserToChange) {
    PortTable& table = PortTable::Instance();
    const PortTable::LoadResult result = table.Load(UserRegistry(), true);
    EXPECT_FALSE(result.keyFound);
    EXPECT_TRUE(result.rejected.empty());
    EXPECT_EQ(result.written.size(), PortTable::Defaults().size());
    EXPECT_EQ(table.Entries(), PortTable::Defaults());
    for (const PortTable::Entry& e : PortTable::Defaults()) {
        EXPECT_EQ(Stored(W(e.name)), W(e.path)) << e.name;
    }
    EXPECT_EQ(Stored(L"COM1"), L"/dev/ttyUSB0");
    EXPECT_EQ(Stored(L"COM7"), L"/dev/rfcomm0");

    // The next start finds them all and writes nothing.
    const PortTable::LoadResult again = table.Load(UserRegistry(), true);
    EXPECT_TRUE(again.keyFound);
    EXPECT_TRUE(again.written.empty());
}

TEST_F(PortTableTest, AMappedDeviceOpensThroughItsName) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The pilot's receiver on its own path, written under a name in any letter case.
    ASSERT_TRUE(UserRegistry().SetString(kKey, L"com3", W(pty.Slave())));
    ASSERT_TRUE(UserRegistry().SetString(kKey, L"COM12", L"/dev/rfcomm4"));
    const PortTable::LoadResult result = PortTable::Instance().Load(UserRegistry(), true);
    EXPECT_TRUE(result.rejected.empty());
    // The user's names are kept as they are; only the defaults it lacked were added.
    EXPECT_EQ(Stored(L"COM3"), W(pty.Slave()));
    EXPECT_EQ(result.written.size(), PortTable::Defaults().size() - 1);

    SerialPort port;
    ASSERT_TRUE(port.Open("COM3:")) << port.ErrorText();
    EXPECT_EQ(port.DevicePath(), pty.Slave());
    EXPECT_EQ(SerialPort::PortPath("COM12:"), "/dev/rfcomm4");
    EXPECT_EQ(SerialPort::PortPath("COM1:"), "/dev/ttyUSB0"); // a default beside them
}

TEST_F(PortTableTest, AValueThatIsNoDevicePathKeepsTheDefault) {
    const std::string longPath = "/dev/" + std::string(PortTable::kMaxPathLength, 'x');
    struct Case {
        const wchar_t* name;
        std::wstring text; // empty with kind Dword/Binary: a value of that kind
        plat::RegKind kind;
    };
    const Case cases[] = {
        {L"COM1", L"", plat::RegKind::String},            // empty
        {L"COM2", L"ttyUSB1", plat::RegKind::String},     // relative
        {L"COM3", L"dev/ttyS0", plat::RegKind::String},   //
        {L"COM4", L" /dev/ttyS1", plat::RegKind::String}, // a blank before it
        {L"COM5",
         L"/dev/tty\x01"
         L"ACM",
         plat::RegKind::String},                                // a control character
        {L"COM6", W(longPath), plat::RegKind::String},          // too long
        {L"COM7", L"", plat::RegKind::Dword},                   // no text
        {L"COM8", L"", plat::RegKind::Binary},                  //
        {L"COM300", L"/dev/ttyUSB5", plat::RegKind::String},    // no port name
        {L"COM09", L"/dev/ttyUSB5", plat::RegKind::String},     //
        {L"GPS", L"/dev/ttyUSB5", plat::RegKind::String},       //
        {L"COM\x0661", L"/dev/ttyUSB5", plat::RegKind::String}, // a digit of another script
    };
    for (const Case& c : cases) {
        bool written = false;
        switch (c.kind) {
        case plat::RegKind::String:
            written = UserRegistry().SetString(kKey, c.name, c.text);
            break;
        case plat::RegKind::Dword:
            written = UserRegistry().SetDword(kKey, c.name, 1);
            break;
        case plat::RegKind::Binary:
            written = UserRegistry().SetBinary(kKey, c.name, std::vector<std::uint8_t>{0x2F, 0x64});
            break;
        }
        ASSERT_TRUE(written) << std::wstring(c.name).size();
    }
    const PortTable::LoadResult result = PortTable::Instance().Load(UserRegistry(), true);
    EXPECT_EQ(result.rejected.size(), std::size(cases));
    // Every default stays, and nothing else came in.
    EXPECT_EQ(PortTable::Instance().Entries(), PortTable::Defaults());
    EXPECT_EQ(SerialPort::PortPath("COM300:"), "");
    // The user's values are left for the user to mend; only the defaults it lacked are added.
    EXPECT_EQ(Stored(L"COM2"), L"ttyUSB1");
    EXPECT_EQ(result.written, (std::vector<std::string>{"COM0", "COM9"}));
}

TEST_F(PortTableTest, ADeviceWithoutANameGetsTheFirstFreeOneAndKeepsIt) {
    PortTable& table = PortTable::Instance();
    table.Load(UserRegistry(), true);
    // A device of the table: its name, nothing written.
    EXPECT_EQ(table.NameFor("/dev/ttyACM0", &UserRegistry()), "COM5");
    // A new one: the first free name from COM1 on, in the user's table from now on.
    EXPECT_EQ(table.NameFor("/dev/ttyACM2", &UserRegistry()), "COM10");
    EXPECT_EQ(table.NameFor("/dev/ttyACM3", &UserRegistry()), "COM11");
    EXPECT_EQ(table.NameFor("/dev/ttyACM2", &UserRegistry()), "COM10");
    EXPECT_EQ(Stored(L"COM10"), L"/dev/ttyACM2");
    // Two names for one device: the lower one.
    ASSERT_TRUE(table.Set("COM40", "/dev/ttyACM3"));
    ASSERT_TRUE(table.Set("COM2", "/dev/ttyACM3"));
    EXPECT_EQ(table.NameFor("/dev/ttyACM3", nullptr), "COM2");
    EXPECT_EQ(table.NameFor("ttyACM3", &UserRegistry()), "");

    // The next start reads them back.
    table.Reset();
    EXPECT_EQ(SerialPort::PortPath("COM10:"), "");
    table.Load(UserRegistry(), true);
    EXPECT_EQ(SerialPort::PortPath("COM10:"), "/dev/ttyACM2");
    EXPECT_EQ(SerialPort::PortPath("COM11:"), "/dev/ttyACM3");

    // Every name taken: none is made up.
    for (int n = 0; n <= PortTable::kMaxPortNumber; ++n) {
        ASSERT_TRUE(table.Set("COM" + std::to_string(n), "/dev/ttyUSB" + std::to_string(n)));
    }
    EXPECT_EQ(table.NameFor("/dev/ttyACM9", nullptr), "");
}

TEST_F(PortTableTest, AProcessThatSetNothingReadsTheUsersTableAtItsFirstLookUp) {
    // A driver plug-in carries its own copy of the table: it must open what the program's
    // table names, not the default.
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    ASSERT_TRUE(UserRegistry().SetString(kKey, L"COM7", W(pty.Slave())));
    const pid_t child = test::SpawnRole(kOpenRole, pty.Slave());
    ASSERT_GT(child, 0);
    EXPECT_EQ(test::WaitChild(child), 0);
}

TEST(PortTableNames, OnlyComAndANumberUpTo255AreNames) {
    struct Case {
        const char* name;
        int number;
    };
    const Case cases[] = {
        {"COM1", 1},   {"com1:", 1},   {"Com255", 255}, {"COM0", 0},   {"COM256", -1},
        {"COM", -1},   {"COM:", -1},   {"COM01", -1},   {"COM-1", -1}, {"COM+1", -1},
        {"COM1x", -1}, {"COM1::", -1}, {"LPT1", -1},    {"", -1},      {"/dev/ttyS0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PortTable::PortNumber(c.name), c.number) << c.name;
        EXPECT_EQ(PortTable::CanonicalName(c.name),
                  c.number < 0 ? std::string() : "COM" + std::to_string(c.number))
            << c.name;
    }
}

} // namespace
