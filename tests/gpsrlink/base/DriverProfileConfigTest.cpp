/*
 * Checks a settings store that keeps integers, strings and binary blocks in the user registry. The
 * path of a value is built from the key given to SetRegistryKey, the application's name and a
 * section, so SetRegistryKey has to come before any access. The fixture does this in SetUp and
 * runs against a sandboxed registry, which the tests also read directly to see where values land.
 * Getters fall back to the caller's default, and writes report failure, when the path cannot be
 * built.
 */
#include "gpsrlink/base/DriverProfileConfig.h"

#include "drivers/common/DriverApp.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using gpsr::CDriverProfileConfig;

// The smallest application that satisfies the base class; the store needs it only for the name
// that goes into the path.
class App : public drv::CDriverApp {
public:
    App() : CDriverApp(Profile()) {}
    void CloseDevice() override {}

protected:
    int Connect(const std::wstring&, int, int) override { return drv::kFailed; }

private:
    // Static because it runs to supply the base constructor's argument, before the App object
    // exists.
    static drv::DriverProfile Profile() {
        drv::DriverProfile profile;
        profile.appName = L"GpsrLink";
        return profile;
    }
};

class DriverProfileConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(config.SetRegistryKey(L"Tarvesk\\CommDll")); }

    // The order of these members matters: the sandbox is built first and destroyed last, and
    // config holds a pointer to app, so app must outlive it.
    test::RegSandbox sandbox;
    App app;
    CDriverProfileConfig config{&app};
};

TEST_F(DriverProfileConfigTest, ValuesLiveUnderTheKeyTheApplicationAndTheSection) {
    EXPECT_EQ(config.SectionKey(L"Device"), L"Software\\Tarvesk\\CommDll\\GpsrLink\\Device");
    ASSERT_TRUE(config.WriteInt(L"Device", L"USBBufSize", 4096));
    std::uint32_t raw = 0;
    ASSERT_TRUE(sandbox.UserRegistry().GetDword(L"Software\\Tarvesk\\CommDll\\GpsrLink\\Device",
                                                L"USBBufSize", raw));
    EXPECT_EQ(raw, 4096u);
    // The frame's own values of the same application live beside them.
    EXPECT_EQ(app.RegistryKey(), config.SectionKey(L"System"));
    // Written through the application and read through the store, which shows that both use the
    // same path and string format.
    ASSERT_TRUE(app.WriteProfileString(L"defintf", L"COM2"));
    EXPECT_EQ(config.GetString(L"System", L"defintf", L"AUTO"), L"COM2");
    EXPECT_TRUE(config.Flush());
}

TEST_F(DriverProfileConfigTest, ValuesReadBackAsWritten) {
    EXPECT_EQ(config.GetInt(L"Tracks", L"TrackSplitSecs", 180), 180);
    ASSERT_TRUE(config.WriteInt(L"Tracks", L"TrackSplitSecs", 600));
    EXPECT_EQ(config.GetInt(L"Tracks", L"TrackSplitSecs", 180), 600);
    // The registry holds an unsigned DWORD, so a negative number has to survive the conversion
    // both ways.
    ASSERT_TRUE(config.WriteInt(L"Tracks", L"Offset", -5));
    EXPECT_EQ(config.GetInt(L"Tracks", L"Offset", 0), -5);

    EXPECT_EQ(config.GetString(L"Device", L"Name", L"none"), L"none");
    ASSERT_TRUE(config.WriteString(L"Device", L"Name", L"eTrex \u00e9"));
    EXPECT_EQ(config.GetString(L"Device", L"Name", L"none"), L"eTrex \u00e9");

    // Filled beforehand to show that a failed GetBinary leaves the caller's vector untouched.
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(config.GetBinary(L"Device", L"Blob", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});
    // Begins with a zero byte, so the length must come from the size argument and not from a
    // terminator.
    const std::uint8_t blob[] = {0, 1, 0xFF, 0x10, 0x03};
    ASSERT_TRUE(config.WriteBinary(L"Device", L"Blob", blob, sizeof blob));
    ASSERT_TRUE(config.GetBinary(L"Device", L"Blob", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(blob, blob + sizeof blob));
    // A string is no integer.
    EXPECT_EQ(config.GetInt(L"Device", L"Name", 3), 3);
}

TEST_F(DriverProfileConfigTest, WithoutApplicationOrSectionGetsDefaultAndWritesFail) {
    CDriverProfileConfig orphan(nullptr);
    ASSERT_TRUE(orphan.SetRegistryKey(L"Tarvesk\\CommDll"));
    std::vector<std::uint8_t> bytes;
    const std::uint8_t blob[] = {1};
    // Two ways to lack a path: orphan has a valid section but no application, config has an
    // application but an empty section.
    for (CDriverProfileConfig* store : {&orphan, &config}) {
        const wchar_t* section = store == &orphan ? L"Device" : L"";
        EXPECT_EQ(store->SectionKey(section), L"");
        EXPECT_FALSE(store->WriteInt(section, L"A", 1));
        EXPECT_EQ(store->GetInt(section, L"A", 5), 5);
        EXPECT_FALSE(store->WriteString(section, L"B", L"x"));
        EXPECT_EQ(store->GetString(section, L"B", L"d"), L"d");
        EXPECT_FALSE(store->WriteBinary(section, L"C", blob, 1));
        EXPECT_FALSE(store->GetBinary(section, L"C", bytes));
    }
    std::vector<std::wstring> keys;
    // Even the top key is absent, so the refused writes created nothing on their way to failing.
    EXPECT_FALSE(sandbox.UserRegistry().EnumKeys(L"Software", keys));
}

} // namespace
