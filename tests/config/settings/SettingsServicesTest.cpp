// ctest-labels: threads
// The services beside the settings: event sounds, the settings recovery file, the standard
// glider classes, the program's registered path and the edited map profile.
#include "config/settings/EditedMapProfile.h"
#include "config/settings/EventSound.h"
#include "config/settings/ProgramPath.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsRecovery.h"
#include "config/settings/SettingsTestServices.h"
#include "core/base/Installed.h"
#include "core/io/BinArchive.h"
#include "core/io/FileHelpers.h"
#include "platform/os/Registry.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The sound side: every file played (with its loop flag), every stop and every type the
// instrument registry was given.
class RecordingSounds : public EventSoundLinks {
public:
    // One request to play a file, kept with its loop flag so that tests can check both together.
    struct Played {
        std::wstring file;
        bool loop;
    };
    // The three overrides share one lock because a test below calls them from four threads. Both
    // lists are filled under it, so events keeps the real order of plays and stops.
    void PlaySoundFile(const std::wstring& path, bool loop) override {
        const std::lock_guard lock(m_mx);
        played.push_back({path, loop});
        events.push_back(loop ? L"loop" : L"once");
    }
    void StopSound() override {
        const std::lock_guard lock(m_mx);
        ++stops;
        events.push_back(L"stop");
    }
    int InstrumentAlarm(int type) override {
        const std::lock_guard lock(m_mx);
        alarms.push_back(type);
        // The offset makes the result traceable to its call: type 3 gives 43 and a stop gives 40,
        // while 0 means that the request did not get here.
        return 40 + type;
    }

    std::vector<Played> played;
    int stops = 0;
    std::vector<int> alarms;
    std::vector<std::wstring> events; // "once", "loop", "stop" in the order they came

private:
    std::mutex m_mx;
};

// Gives each test settings with four sound files and a recovery folder of its own, and installs
// the recorder as the sound side. The settings are built after the services they use, and the
// constructor's body fills them once all members exist.
class SettingsServicesTest : public ::testing::Test {
protected:
    SettingsServicesTest() {
        m_settings.system.soundAsAlarm = L"/snd/alarm.wav";
        m_settings.system.soundAsWarning = L"/snd/warning.wav";
        m_settings.system.soundZone = L"/snd/zone.wav";
        m_settings.system.soundEnterOz = L"/snd/enter oz.wav";
        m_settings.system.recoverFolder = m_dir.path().wstring();
    }

    // Builds the path without the code under test, so that tests can inspect, damage or replace
    // the file directly.
    std::filesystem::path RecoveryFile() const { return m_dir.path() / "mzm_settings.rcv"; }

    test::TempDir m_dir;
    test::RegSandbox m_sandbox;
    test::SettingsTestServices m_services;
    test::ScopedSettingsServices m_useServices{m_services};
    RecordingSounds m_sounds;
    ScopedInstall<EventSoundLinks> m_useSounds{m_sounds};
    CSettings m_settings{L"Settings"};
};

TEST_F(SettingsServicesTest, EachTypePlaysItsFileWithTheLoopFlag) {
    // The type picks the file and the flag alone decides on looping: the last row plays the
    // warning file as a looping alarm.
    const struct {
        int type;
        bool alarm;
        const wchar_t* file;
    } cases[] = {
        {1, true, L"/snd/alarm.wav"},   {2, false, L"/snd/warning.wav"},
        {3, false, L"/snd/zone.wav"},   {4, false, L"/snd/enter oz.wav"},
        {2, true, L"/snd/warning.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        m_sounds.played.clear();
        EXPECT_EQ(PlayEventSound(m_settings, c.type, c.alarm), 40 + c.type);
        ASSERT_EQ(m_sounds.played.size(), 1u);
        EXPECT_EQ(m_sounds.played[0].file, c.file);
        EXPECT_EQ(m_sounds.played[0].loop, c.alarm);
        EXPECT_EQ(m_settings.alarmSoundPlaying.load(), c.alarm);
        // Stop is type 0, hence 40. It also clears the mark that a looping case has set; otherwise
        // the next case would be ignored.
        EXPECT_EQ(PlayEventSound(m_settings, kSoundStop, false), 40);
    }
    EXPECT_EQ(m_sounds.stops, 5);
    // The list is not emptied between cases, so each type is followed by the 0 of its stop.
    EXPECT_EQ(m_sounds.alarms, (std::vector<int>{1, 0, 2, 0, 3, 0, 4, 0, 2, 0}));
}

TEST_F(SettingsServicesTest, NothingButAStopInterruptsAnAlarm) {
    PlayEventSound(m_settings, kSoundAirspaceAlarm, true);
    EXPECT_EQ(PlayEventSound(m_settings, kSoundAirspaceWarning, false), 0);
    // Even a request that is itself a looping alarm is ignored while one is playing.
    EXPECT_EQ(PlayEventSound(m_settings, kSoundZone, true), 0);
    ASSERT_EQ(m_sounds.played.size(), 1u);
    EXPECT_EQ(m_sounds.alarms, (std::vector<int>{1})); // the ignored ones reach no instrument

    // The stop clears the mark, and the same warning that was ignored above now plays.
    PlayEventSound(m_settings, kSoundStop, false);
    EXPECT_FALSE(m_settings.alarmSoundPlaying.load());
    PlayEventSound(m_settings, kSoundAirspaceWarning, false);
    ASSERT_EQ(m_sounds.played.size(), 2u);
    EXPECT_EQ(m_sounds.played[1].file, L"/snd/warning.wav");
    EXPECT_FALSE(m_sounds.played[1].loop);

    // A single sound blocks nothing after it.
    PlayEventSound(m_settings, kSoundZone, false);
    EXPECT_EQ(m_sounds.played.size(), 3u);
}

TEST_F(SettingsServicesTest, AnUnknownTypePlaysNothingAndBlocksNothing) {
    // The instrument is still told about type 9, but with no file to play the mark stays off. If
    // it were set, later sounds would be blocked by an alarm that nobody hears.
    PlayEventSound(m_settings, 9, true);
    EXPECT_TRUE(m_sounds.played.empty());
    EXPECT_FALSE(m_settings.alarmSoundPlaying.load());
    EXPECT_EQ(m_sounds.alarms, (std::vector<int>{9}));
    PlayEventSound(m_settings, kSoundZone, false);
    EXPECT_EQ(m_sounds.played.size(), 1u);
}

TEST_F(SettingsServicesTest, WithoutTheProgramNothingSounds) {
    EventSoundLinks silent; // the fall-back's bodies
    ScopedInstall<EventSoundLinks> useSilent(silent);
    EXPECT_EQ(PlayEventSound(m_settings, kSoundAirspaceAlarm, true), 0);
    EXPECT_TRUE(m_sounds.played.empty());
}

// Threads asking for sounds at once: an alarm that one starts is never cut short by a warning
// of another, and the mark ends as the last call left it.
TEST_F(SettingsServicesTest, ThreadsShareTheAlarmMark) {
    // Holds the threads back until all four exist, so that their calls overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < 200; ++i) {
                // Thread 0 asks for the looping alarm at i = 0, 50, 100 and 150. All other calls
                // are single sounds of type 2, 3 or 4: thread 1 at i = 4 gives 2 + 5 % 3 = 4.
                PlayEventSound(m_settings, t == 0 && i % 50 == 0 ? 1 : 2 + (i + t) % 3,
                               t == 0 && i % 50 == 0);
                // Thread 1 stops the sound at i = 39, 79, 119, 159 and 199, which lets later
                // sounds through again.
                if (t == 1 && i % 40 == 39) {
                    PlayEventSound(m_settings, kSoundStop, false);
                }
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        // After the joins no thread writes to the recorder, so its lists can be read without the
        // lock.
        thread.join();
    }
    // A looping alarm is followed by a stop before anything else plays.
    const std::vector<std::wstring>& events = m_sounds.events;
    int alarms = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i] == L"loop") {
            ++alarms;
            // An alarm may be the last event, if no stop came after it; then there is nothing to
            // compare.
            if (i + 1 < events.size()) {
                EXPECT_EQ(events[i + 1], L"stop") << "after event " << i;
            }
        }
    }
    // Guards against a loop that checks nothing. Thread 0 alone sets the mark, so its first alarm
    // cannot be blocked.
    EXPECT_GT(alarms, 0);
    PlayEventSound(m_settings, kSoundStop, false);
    EXPECT_FALSE(m_settings.alarmSoundPlaying.load());
}

TEST_F(SettingsServicesTest, RecoveryFileRoundTrips) {
    EXPECT_EQ(SettingsRecoveryFileName(), L"mzm_settings.rcv");
    EXPECT_FALSE(LoadSettingsRecovery(&m_settings)); // none yet
    ASSERT_TRUE(SaveSettingsRecovery(&m_settings));
    ASSERT_TRUE(std::filesystem::exists(RecoveryFile()));
    // The version header alone: a 32-bit length and "2.3" in UTF-16.
    EXPECT_EQ(std::filesystem::file_size(RecoveryFile()), 10u);
    EXPECT_TRUE(LoadSettingsRecovery(&m_settings));
    ASSERT_NE(m_settings.RecoveryArchive(), nullptr);

    // Deleting drops the loaded archive as well as the file, so a later load fails as it did
    // before the first save.
    EXPECT_EQ(DeleteSettingsRecovery(&m_settings), 1);
    EXPECT_EQ(m_settings.RecoveryArchive(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(RecoveryFile()));
    EXPECT_FALSE(LoadSettingsRecovery(&m_settings));
}

TEST_F(SettingsServicesTest, RecoveryWithoutSettingsOrFolderDoesNothing) {
    EXPECT_FALSE(SaveSettingsRecovery(nullptr));
    EXPECT_FALSE(LoadSettingsRecovery(nullptr));
    // Deleting reports 1 even without settings, whereas saving and loading report failure.
    EXPECT_EQ(DeleteSettingsRecovery(nullptr), 1);
    m_settings.system.recoverFolder.clear();
    EXPECT_FALSE(SaveSettingsRecovery(&m_settings));
    EXPECT_FALSE(LoadSettingsRecovery(&m_settings));
}

TEST_F(SettingsServicesTest, DamagedRecoveryFilesAreRefused) {
    // The damaged files are made from a real one, so each differs from a good file in one respect.
    ASSERT_TRUE(SaveSettingsRecovery(&m_settings));
    std::string good;
    {
        std::ifstream in(RecoveryFile(), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_EQ(good.size(), 10u);
    std::string huge = good;
    // The good header stays in front and the size is one byte over the limit, so the size is what
    // must be refused.
    huge.resize(kMaxSettingsRecoveryBytes + 1, '\0');
    std::string foreign = good;
    // Bytes 0 to 3 hold the length and each character takes two bytes, so the third character,
    // "3", starts at byte 8.
    foreign[8] = '4'; // "2.4"
    std::string longLength = good;
    // Byte 3 is the highest byte of the little-endian length, which becomes at least 0x7F000000 in
    // a file of ten bytes.
    longLength[3] = '\x7F'; // a length far beyond the file
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the length", good.substr(0, 3)},
        {"cut in the text", good.substr(0, 7)},
        {"other version", foreign},
        {"length beyond the file", longLength},
        {"too large to be ours", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block closes the stream, so the bytes are on disk before the load reads
            // them.
            std::ofstream out(RecoveryFile(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        EXPECT_FALSE(LoadSettingsRecovery(&m_settings));
    }
    // A folder in the file's place is refused too.
    std::filesystem::remove(RecoveryFile());
    // The file had to be removed first, as a folder cannot be created over it.
    std::filesystem::create_directory(RecoveryFile());
    EXPECT_FALSE(LoadSettingsRecovery(&m_settings));
}

TEST_F(SettingsServicesTest, GliderClassesCompleteAShortHistory) {
    // Five entries are still short enough to be completed. Entries are compared whole and without
    // regard to case: "open" keeps a second "Open" out, while "Club Class" does not count as
    // "Club".
    for (const wchar_t* entry : {L"Std Libelle", L"open", L"Club Class", L"Doubles", L"Two"}) {
        m_settings.loger.ccl.Add(entry);
    }
    m_settings.AddGliderClasses();
    std::vector<std::wstring> all;
    for (int i = 0; i < m_settings.loger.ccl.GetCount(); ++i) {
        all.push_back(m_settings.loger.ccl.GetAt(i));
    }
    EXPECT_EQ(
        all, (std::vector<std::wstring>{L"Std Libelle", L"open", L"Club Class", L"Doubles", L"Two",
                                        L"Standard", L"15 meter", L"18 meter", L"Club", L"World"}));

    // Six or more entries: nothing is added.
    m_settings.loger.ccl.Clear();
    // One more than above, which is the limit: no class is added, although none of the standard
    // names is present.
    for (const wchar_t* entry : {L"A", L"B", L"C", L"D", L"E", L"F"}) {
        m_settings.loger.ccl.Add(entry);
    }
    m_settings.AddGliderClasses();
    EXPECT_EQ(m_settings.loger.ccl.GetCount(), 6);
}

TEST_F(SettingsServicesTest, ProgramPathGoesIntoTheUsersOwnStore) {
    plat::Registry& machine = plat::Registry::Root(plat::RegRoot::LocalMachine);
    // The store of that root lies in the sandbox, that is in the user's settings folder.
    const std::filesystem::path file = plat::Registry::RootFile(plat::RegRoot::LocalMachine);
    // rfind with position 0 can match only at the start, so this checks that the path begins with
    // the sandbox folder.
    EXPECT_EQ(file.string().rfind(m_sandbox.Dir().path().string(), 0), 0u) << file;

    // An old folder is stored first, to show that registering overwrites it. The unrelated value
    // beside it shows that the rest of the key survives.
    ASSERT_TRUE(machine.SetString(kProgramPathKey, kProgramFolderValue, L"/old/place/"));
    ASSERT_TRUE(machine.SetString(kProgramPathKey, L"Other", L"kept"));
    RegisterProgramPath();

    std::wstring folder;
    std::wstring name;
    ASSERT_TRUE(GetModulePath(folder, name));
    std::wstring stored;
    // The key is spelled out here, so a change to the constant would be noticed.
    ASSERT_TRUE(machine.GetString(L"software\\tarvesk\\MZELMAR", kProgramFolderValue, stored));
    // GetModulePath gives the folder without a closing slash, and the stored form has one.
    EXPECT_EQ(stored, folder + L"/");
    ASSERT_TRUE(machine.GetString(kProgramPathKey, kProgramFileValue, stored));
    EXPECT_EQ(stored, name);
    ASSERT_TRUE(machine.GetString(kProgramPathKey, L"Other", stored));
    EXPECT_EQ(stored, L"kept");
}

TEST_F(SettingsServicesTest, TheEditedMapProfileIsSetAndCleared) {
    // Starts as a valid pointer, so the check below proves that a failed call sets it to nullptr.
    CMapProfile* profile = &m_settings.profiles[1];
    EXPECT_FALSE(GetEditedMapProfile(profile));
    EXPECT_EQ(profile, nullptr);
    SetEditedMapProfile(&m_settings.profiles[1]);
    EXPECT_TRUE(GetEditedMapProfile(profile));
    EXPECT_EQ(profile, &m_settings.profiles[1]);
    // The edited profile is kept outside the fixture as a bare pointer. Clearing it also keeps it
    // from outliving m_settings, which owns the profile.
    SetEditedMapProfile(nullptr);
    EXPECT_FALSE(GetEditedMapProfile(profile));
}

TEST_F(SettingsServicesTest, BugMaskIsReadFromTheRegistryStore) {
    // A missing value gives -1, which differs from a stored mask. The value is read again on each
    // call, so the one set next is seen at once.
    EXPECT_EQ(ReadBugMask(), -1);
    ASSERT_TRUE(
        m_sandbox.UserRegistry().SetDword(L"software\\Tarvesk\\mZelmar\\Flags", L"BugMask", 1));
    EXPECT_EQ(ReadBugMask(), 1);
}

} // namespace
