// The crash markers of loading and of opening a serial port: a process killed while the
// guarded step runs leaves its marker in the registry, and the next start asks the pilot.
#include "config/settings/Settings.h"
#include "config/settings/SettingsPortMarker.h"
#include "config/settings/SettingsStartup.h"
#include "config/settings/SettingsTestServices.h"
#include "config/store/ZelRegConfig.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/io/PortSettings.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cwchar>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `step` in a child process, which tells the parent through `fd` (closing it would do as
// well, but a byte says "now") when it has reached the point to die at; the parent then
// kills it with SIGKILL, as a crash or a hang the user ends would. True when the child was
// killed at that point.
bool KillWhenReached(const std::function<void(int fd)>& step) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        step(fds[1]);
        ::_exit(3); // the step should never come back
    }
    ::close(fds[1]);
    char reached = 0;
    const bool ok = ::read(fds[0], &reached, 1) == 1;
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return false;
    }
    return ok && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Tells the parent and waits to be killed.
[[noreturn]] void ReachedAndHang(int fd) {
    const char byte = 'r';
    (void)::write(fd, &byte, 1);
    for (;;) {
        ::pause();
    }
}

// A store whose first read of group System stops the process there: a load that never ends.
class StallingConfig : public test::MemConfig {
public:
    int fd = -1;
    std::int32_t GetInt(std::wstring_view section, std::wstring_view key,
                        std::int32_t def) override {
        if (fd >= 0 && section == L"System") {
            ReachedAndHang(fd);
        }
        return MemConfig::GetInt(section, key, def);
    }
};

// The marker of the settings, and then a port driver that never returns.
class HangingPortMarker : public PortOpeningMarker {
public:
    int fd = -1;
    void Mark(bool opening) override {
        m_settings.Mark(opening);
        if (opening) {
            ReachedAndHang(fd);
        }
    }

private:
    CSettingsPortMarker m_settings;
};

class SettingsCrashMarker : public ::testing::Test {
protected:
    void SetUp() override { m_services.profileName = L"Default.xml"; }

    // A profile as the last run left it: the loading it was interrupted in.
    static void FillProfile(test::MemConfig& profile) {
        profile.PutString(L"Version", L"Version", L"2.3");
        profile.PutDword(L"System", L"DialogTimeout", 4000);
        profile.PutDword(L"System", L"Reader", 0);
    }

    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    CZelRegConfig m_registry{L"RegConfig"};
    ScopedGlobal m_registryGlobal{m_registry};
};

TEST_F(SettingsCrashMarker, LoadKilledHalfWayIsFoundAtTheNextStart) {
    const struct {
        const wchar_t* nextProfile; // the profile of the next start
        bool answer;                // the pilot's answer, when asked
        bool asked;
        int dialogTimeout; // what the next start uses
    } cases[] = {
        {L"Default.xml", true, true, 10000}, // Yes: the defaults, nothing loaded
        {L"default.XML", false, true, 4000}, // No: loaded as usual; the name without case
        {L"Other.xml", true, false, 4000},   // another profile's load crashed: no question
        {L"", true, false, 4000},            // no profile name: never asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "next "
                     << std::string(c.nextProfile, c.nextProfile + std::wcslen(c.nextProfile)));
        m_services.asked.clear();
        m_services.defaults.clear();
        m_services.profileName = L"Default.xml";
        StallingConfig stalling;
        FillProfile(stalling);
        ASSERT_TRUE(KillWhenReached([&](int fd) {
            stalling.fd = fd;
            CSettings settings(L"Settings");
            settings.SetConfig(&stalling);
            std::uint8_t done = 1;
            settings.Load(done);
        }));
        // On disk, whatever became of the process that wrote it.
        EXPECT_EQ(CSettings::ReadLoadingMarker(), L"Default.xml");

        m_services.profileName = c.nextProfile;
        m_services.answer = c.answer;
        test::MemConfig profile;
        FillProfile(profile);
        CSettings settings(L"Settings");
        const SettingsStartupResult result = LoadSettingsAtStartup(settings, m_registry, &profile);
        EXPECT_EQ(result.loadCrashed, c.asked);
        EXPECT_EQ(result.resetToDefaults, c.asked && c.answer);
        if (c.asked) {
            ASSERT_EQ(m_services.asked.size(), 1u);
            EXPECT_EQ(m_services.asked[0].first, kAskResetSettingsId);
            EXPECT_EQ(m_services.asked[0].second,
                      L"Previous start failed. Do you want to reset all settings to defaults?");
            // Enter keeps the settings: the reset is never the default.
            ASSERT_EQ(m_services.defaults.size(), 1u);
            EXPECT_EQ(m_services.defaults[0], SettingsServices::DefaultAnswer::No);
        } else {
            EXPECT_TRUE(m_services.asked.empty());
        }
        EXPECT_EQ(settings.system.dialogTimeout, c.dialogTimeout);
        // Asked once: the load of this start ended, or the marker was emptied.
        EXPECT_EQ(CSettings::ReadLoadingMarker(), L"");
    }
}

TEST_F(SettingsCrashMarker, PortOpeningKilledHalfWayOffersTheSimulator) {
    const struct {
        std::int32_t reader;
        bool answer;
        bool asked;
        std::int32_t readerAfter;
    } cases[] = {
        {0, true, true, 2},  // a serial reader, Yes: the simulator
        {1, false, true, 1}, // No: the serial port again
        {3, true, false, 3}, // a file replay opens no port: not asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reader " << c.reader);
        m_services.asked.clear();
        HangingPortMarker marker;
        ASSERT_TRUE(KillWhenReached([&](int fd) {
            marker.fd = fd;
            ScopedInstall<PortOpeningMarker> useMarker(marker);
            (void)OpenSerialPort(L"COM1:", L"4800", L"N", L"8", L"1", 0);
        }));
        EXPECT_EQ(CSettings::ReadOpeningPortMarker(), L"Default.xml");

        m_services.answer = c.answer;
        test::MemConfig profile;
        FillProfile(profile);
        profile.PutDword(L"System", L"Reader", static_cast<std::uint32_t>(c.reader));
        CSettings settings(L"Settings");
        const SettingsStartupResult result = LoadSettingsAtStartup(settings, m_registry, &profile);
        EXPECT_EQ(result.portCrashed, c.asked);
        EXPECT_EQ(result.simulation, c.asked && c.answer);
        EXPECT_EQ(settings.system.reader, c.readerAfter);
        if (c.asked) {
            ASSERT_EQ(m_services.asked.size(), 1u);
            EXPECT_EQ(m_services.asked[0].first, kAskSimulationId);
            EXPECT_EQ(
                m_services.asked[0].second,
                L"Previous connection to GPS failed. Do you want to start in simulation mode?");
        } else {
            EXPECT_TRUE(m_services.asked.empty());
        }
        // Emptied: the next start does not ask again.
        EXPECT_EQ(CSettings::ReadOpeningPortMarker(), L"");
    }
}

TEST_F(SettingsCrashMarker, MarkersAreEmptiedWhenTheStepEnds) {
    // A load that ends, and a port that opens or fails, leave no marker.
    test::MemConfig profile;
    FillProfile(profile);
    CSettings settings(L"Settings");
    settings.SetConfig(&profile);
    std::uint8_t done = 1;
    settings.Load(done);
    EXPECT_EQ(CSettings::ReadLoadingMarker(), L"");

    CSettingsPortMarker marker;
    ScopedInstall<PortOpeningMarker> useMarker(marker);
    EXPECT_EQ(OpenSerialPort(L"COM250:", L"4800", L"N", L"8", L"1", 0), nullptr);
    EXPECT_EQ(CSettings::ReadOpeningPortMarker(), L"");

    // Each marker write removes the value of the older name.
    ASSERT_TRUE(m_registry.WriteString(L"Flags", L"MarkLoading", L"old"));
    ASSERT_TRUE(m_registry.WriteString(L"Flags", L"OpeningPort", L"old"));
    ASSERT_TRUE(CSettings::SetLoadingMarker(L"x.xml"));
    ASSERT_TRUE(CSettings::SetOpeningPortMarker(L"y.xml"));
    EXPECT_EQ(m_registry.GetString(L"Flags", L"MarkLoading", L"gone"), L"gone");
    EXPECT_EQ(m_registry.GetString(L"Flags", L"OpeningPort", L"gone"), L"gone");
    EXPECT_EQ(m_registry.GetString(L"Flags", L"MarkLoadingProfile", L""), L"x.xml");
    EXPECT_EQ(m_registry.GetString(L"Flags", L"OpeningPortProfile", L""), L"y.xml");
}

TEST_F(SettingsCrashMarker, RecoverFlagAndProgramWideFlags) {
    // A start after an orderly stop reads 0; the run writes 1; the stop writes 0 again.
    test::MemConfig profile;
    FillProfile(profile);
    CSettings first(L"Settings");
    EXPECT_FALSE(LoadSettingsAtStartup(first, m_registry, &profile).recover);
    EXPECT_EQ(CSettings::ReadRecoverFlag(), 1);
    CSettings second(L"Settings");
    EXPECT_TRUE(LoadSettingsAtStartup(second, m_registry, &profile).recover);
    ASSERT_TRUE(CSettings::WriteRecoverFlag(0));
    CSettings third(L"Settings");
    EXPECT_FALSE(LoadSettingsAtStartup(third, m_registry, &profile).recover);

    // The program-wide flags: their defaults, then the registry's values.
    SetHistSize(500);
    CSettings::ReadOleAutFlags();
    EXPECT_EQ(GetHistSize(), 21600);
    EXPECT_EQ(GetOleAutClass(), L"OLEAUT32");
    EXPECT_EQ(GetBugMask(), -1);
    ASSERT_TRUE(m_registry.WriteString(L"Flags", L"OleAutClass", L"OtherClass"));
    ASSERT_TRUE(m_registry.WriteInt(L"Flags", L"BugMask", 6));
    CSettings::ReadOleAutFlags();
    EXPECT_EQ(GetOleAutClass(), L"OtherClass");
    EXPECT_EQ(GetBugMask(), 6);
    ASSERT_TRUE(m_registry.DeleteValue(L"Flags", std::nullopt));
    CSettings::ReadOleAutFlags();
}

} // namespace
