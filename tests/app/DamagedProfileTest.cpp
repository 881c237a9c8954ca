#include "app/MainFrame.h"
#include "app/ZelmarApp.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsStartup.h"
#include "config/store/ZelRegConfig.h"
#include "config/store/ZelXmlConfig.h"
#include "core/base/Globals.h"
#include "platform/gui/dialog/DialogIds.h"
#include "platform/os/Registry.h"
#include "support/Capabilities.h"
#include "support/DialogDriving.h"
#include "support/ProgramRun.h"
#include "support/Snapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The pilot's settings profile damaged in the ways a card, a copy by hand or a slip at the
// desktop damage it, and the program started on it as its main starts it: it must start, say
// which file it could not read and why, keep the damaged bytes, and never write over the file.
namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& path) {
    std::wstring out;
    return codec::Utf8ToWide(path.string(), out) ? out : std::wstring();
}

// A profile the program wrote itself: the simulator as its reader, and the MacCready value.
std::string GoodProfileBytes(const fs::path& scratch, double mc) {
    CZelXmlConfig profile(L"Prepared");
    EXPECT_NE(profile.Create(L"CONFIG"), 0);
    bool ok = profile.WriteString(CZelConfig::kVersionSection, CZelConfig::kVersionKey,
                                  CZelConfig::kVersionStamp);
    ok = profile.WriteInt(L"System", L"Reader", 2) && ok;
    ok = profile.WriteDouble(L"FlightProps", L"Mc", mc) && ok;
    EXPECT_TRUE(ok);
    EXPECT_NE(profile.Save(W(scratch)), 0);
    std::string bytes = test::ReadFileBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// What a name in the home is, to compare before and after a run.
struct Entry {
    fs::file_type type = fs::file_type::none;
    std::string bytes;  // of a regular file
    std::string target; // of a symbolic link

    static Entry Of(const fs::path& path) {
        Entry entry;
        std::error_code ec;
        entry.type = fs::symlink_status(path, ec).type();
        if (entry.type == fs::file_type::symlink) {
            entry.target = fs::read_symlink(path, ec).string();
        } else if (entry.type == fs::file_type::regular) {
            entry.bytes = test::ReadFileBytes(path);
        }
        return entry;
    }
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Opens the FIFO for writing whenever a reader has it open, and closes it again, so that a
// reader that blocked on it gets its end of file instead of holding the test for good. Only
// a safety net: the program must never open it to wait on it.
class FifoRelease {
public:
    explicit FifoRelease(fs::path fifo) : m_fifo(std::move(fifo)) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_released.store(true);
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoRelease() {
        m_stop.store(true);
        m_thread.join();
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

private:
    fs::path m_fifo;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

class DamagedProfile : public test::ProgramHomeTest {
protected:
    static fs::path Profile() { return Documents() / "Default.xml"; }
    static fs::path BadCopy() { return Documents() / "Default.xml.bad"; }

    // Starts the program, lets `whileRunning` look (and change a setting), and ends it through
    // the exit question with the profile to be saved.
    bool RunOnce(const std::function<void(CZelmarApp&, CMainFrame&)>& whileRunning = {}) {
        const bool started = test::RunProgramAsMain(
            [&](CZelmarApp& app, CMainFrame& frame) {
                m_usedProfile = app.GetProfileFolder() + app.GetProfileFile();
                m_liveMc = FindGlobal<CSettings>(L"Settings")->flightProps.mc;
                if (whileRunning) {
                    whileRunning(app, frame);
                }
                test::ExitThroughTheQuestion(frame);
            },
            m_codes);
        return started;
    }

    // The boxes shown that name the file.
    std::vector<plat::ScriptedMessageBoxService::Shown> BoxesNaming(const fs::path& file) const {
        std::vector<plat::ScriptedMessageBoxService::Shown> found;
        for (const auto& box : m_boxes.ShownBoxes()) {
            if (box.text.find(W(file)) != std::wstring::npos) {
                found.push_back(box);
            }
        }
        return found;
    }

    static void SetLastProfile(const std::wstring& file) {
        CZelRegConfig registry;
        ASSERT_TRUE(registry.WriteString(L"Config", L"ConfigFolder", W(Documents()) + L"/"));
        ASSERT_TRUE(registry.WriteString(L"Config", L"ConfigFile", file));
    }

    // The simulator as the reader, from the program's own store (which a damaged profile
    // leaves in charge): no wait for a receiver at each start.
    static void UseTheSimulator() {
        CZelRegConfig registry;
        ASSERT_TRUE(registry.WriteInt(L"System", L"Reader", 2));
    }

    static double RegistryMc() {
        CZelRegConfig registry;
        return registry.GetDouble(L"FlightProps", L"Mc", -1.0);
    }

    test::ProgramRunCodes m_codes;
    std::wstring m_usedProfile;
    double m_liveMc = -1.0;
};

// The damages found on real cards and desktops, each made in place of the profile.
struct Damage {
    const char* name;
    // Makes it at the path from the good profile's bytes; the damaged bytes it wrote, if any.
    std::function<std::optional<std::string>(const fs::path&, const std::string&)> make;
    bool unreadable = false; // needs the test to obey file permissions
};

std::optional<std::string> WriteBytes(const fs::path& path, std::string bytes) {
    test::WriteFileBytes(path, bytes);
    return bytes;
}

std::string RandomBytes(std::size_t n) {
    std::mt19937 random(30);
    std::string bytes(n, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

const std::vector<Damage>& Damages() {
    static const std::vector<Damage> damages = {
        {"random bytes",
         [](const fs::path& p, const std::string&) { return WriteBytes(p, RandomBytes(4096)); }},
        {"zeros where the card lost its data",
         [](const fs::path& p, const std::string& good) {
             return WriteBytes(p, std::string(good.size(), '\0'));
         }},
        {"cut in the declaration",
         [](const fs::path& p, const std::string& good) {
             return WriteBytes(p, good.substr(0, 20));
         }},
        {"cut inside a section",
         [](const fs::path& p, const std::string& good) {
             return WriteBytes(p, good.substr(0, good.size() / 2));
         }},
        {"cut before the end tag",
         [](const fs::path& p, const std::string& good) {
             return WriteBytes(p, good.substr(0, good.rfind("</CONFIG>")));
         }},
        {"empty", [](const fs::path& p, const std::string&) { return WriteBytes(p, ""); }},
        {"another XML file",
         [](const fs::path& p, const std::string&) {
             return WriteBytes(p, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<WAYPOINTS>\r\n"
                                  "\t<WP NAME=\"ALPHA\" LAT=\"47.0\" LON=\"11.0\"/>\r\n"
                                  "</WAYPOINTS>\r\n");
         }},
        {"a folder",
         [](const fs::path& p, const std::string&) -> std::optional<std::string> {
             fs::create_directory(p);
             return std::nullopt;
         }},
        {"a link to itself",
         [](const fs::path& p, const std::string&) -> std::optional<std::string> {
             fs::create_symlink(p.filename(), p);
             return std::nullopt;
         }},
        {"a link to a card not there",
         [](const fs::path& p, const std::string&) -> std::optional<std::string> {
             fs::create_symlink("/nonexistent-card/Default.xml", p);
             return std::nullopt;
         }},
        {"a FIFO",
         [](const fs::path& p, const std::string&) -> std::optional<std::string> {
             EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
             return std::nullopt;
         }},
        {"unreadable",
         [](const fs::path& p, const std::string& good) -> std::optional<std::string> {
             test::WriteFileBytes(p, good);
             fs::permissions(p, fs::perms::none);
             return std::nullopt; // its bytes cannot be copied, and stay where they are
         },
         true},
    };
    return damages;
}

TEST_F(DamagedProfile, EachDamageIsToldKeptAndNeverWrittenOver) {
    const std::string good = GoodProfileBytes(Documents() / "scratch.xml", 2.5);
    fs::create_directories(Documents());
    for (const Damage& damage : Damages()) {
        SCOPED_TRACE(damage.name);
        m_boxes.Clear();
        for (const auto& entry : fs::directory_iterator(Documents())) {
            std::error_code ec; // links have no permissions of their own
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(entry.path());
        }
        // The registry keeps what the last case saved there, and would hand it to this one.
        CZelRegConfig registry;
        (void)registry.DeleteValue(L"FlightProps", std::nullopt);
        UseTheSimulator();
        const std::optional<std::string> bytes = damage.make(Profile(), good);
        const Entry before = Entry::Of(Profile());

        // Root reads every file: without its rights, the program meets the permissions.
        std::optional<test::ScopedNoEffectiveCapabilities> noRights;
        if (damage.unreadable && ::geteuid() == 0) {
            noRights.emplace();
            if (!noRights->Dropped()) {
                std::fprintf(stderr, "skipped: the file cannot be made unreadable here\n");
                continue;
            }
        }
        std::optional<FifoRelease> release;
        if (before.type == fs::file_type::fifo) {
            release.emplace(Profile());
        }
        const bool started = RunOnce([&](CZelmarApp&, CMainFrame& frame) {
            // A change of the pilot's in this run, which the exit must keep somewhere else.
            FindGlobal<CSettings>(L"Settings")->flightProps.mc = 1.5;
            if (std::string(damage.name) == "random bytes") {
                EXPECT_TRUE(
                    test::WriteSnapshot(test::Picture(frame.Widget()), "DamagedProfileDefaults"));
            }
        });
        release.reset();
        noRights.reset();
        ASSERT_TRUE(started) << m_codes.exit;
        EXPECT_EQ(m_codes.loop, 0);
        EXPECT_EQ(m_codes.exit, 0);
        EXPECT_EQ(m_usedProfile, W(Profile()));
        EXPECT_EQ(m_liveMc, 0.0); // the defaults, not a half-read profile

        // The pilot was told which file, and that it does not read.
        const auto told = BoxesNaming(Profile());
        EXPECT_EQ(told.size(), 1u);
        const std::wstring text = told.empty() ? std::wstring() : told[0].text;
        EXPECT_NE(text.find(L"cannot be read"), std::wstring::npos) << text;
        EXPECT_TRUE(told.empty() || (told[0].type & plat::MB_TYPEMASK) == plat::MB_OK);
        if (damage.unreadable) {
            // The system's own code of the refusal, whatever language its text is in.
            EXPECT_NE(text.find(L"(" + std::to_wstring(EACCES) + L")"), std::wstring::npos) << text;
        }

        // The file is as it was; where it held bytes, the numbered copy holds them too.
        EXPECT_TRUE(Entry::Of(Profile()) == before);
        if (bytes.has_value() && !bytes->empty()) {
            EXPECT_TRUE(test::ReadFileBytes(BadCopy()) == *bytes);
            EXPECT_NE(text.find(W(BadCopy())), std::wstring::npos) << text;
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(BadCopy())));
        }
        // The run's settings went to the program's own store instead.
        EXPECT_EQ(RegistryMc(), 1.5);
    }
}

TEST_F(DamagedProfile, TheSameDamageAtTheNextStartIsKeptOnce) {
    fs::create_directories(Documents());
    const std::string damaged = RandomBytes(512);
    test::WriteFileBytes(Profile(), damaged);
    UseTheSimulator();
    ASSERT_TRUE(RunOnce());
    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(BoxesNaming(Profile()).size(), 2u); // told at each start
    EXPECT_TRUE(test::ReadFileBytes(BadCopy()) == damaged);
    EXPECT_FALSE(fs::exists(Documents() / "Default.xml.bad.1"));
    // Damaged again, differently: the newest copy has the new bytes, the older one moves on.
    const std::string other = RandomBytes(300);
    test::WriteFileBytes(Profile(), other);
    ASSERT_TRUE(RunOnce());
    EXPECT_TRUE(test::ReadFileBytes(BadCopy()) == other);
    EXPECT_TRUE(test::ReadFileBytes(Documents() / "Default.xml.bad.1") == damaged);
    EXPECT_TRUE(test::ReadFileBytes(Profile()) == other);
}

TEST_F(DamagedProfile, AGoodProfileBesideTheDamagedOneKeepsItsSettings) {
    const std::string good = GoodProfileBytes(Documents() / "scratch.xml", 2.5);
    fs::create_directories(Documents());
    test::WriteFileBytes(Documents() / "Other.xml", good);
    const std::string damaged = RandomBytes(2048);
    test::WriteFileBytes(Profile(), damaged);
    SetLastProfile(L"Default.xml"); // the last run used the one now damaged

    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(m_codes.loop, 0);
    EXPECT_EQ(m_codes.exit, 0);
    // The only profile that reads was used, with its settings; the pilot was told why the
    // last one was not.
    EXPECT_EQ(m_usedProfile, W(Documents() / "Other.xml"));
    EXPECT_EQ(m_liveMc, 2.5);
    const auto told = BoxesNaming(Profile());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find(W(Documents() / "Other.xml")), std::wstring::npos) << told[0].text;
    EXPECT_TRUE(test::ReadFileBytes(BadCopy()) == damaged);
    // Neither file lost anything.
    EXPECT_TRUE(test::ReadFileBytes(Profile()) == damaged);
    EXPECT_EQ(ProfileMc(Documents() / "Other.xml"), 2.5);
}

TEST_F(DamagedProfile, ADamagedSettingsStoreIsToldAndKept) {
    fs::create_directories(Documents());
    test::WriteFileBytes(Profile(), GoodProfileBytes(Documents() / "scratch.xml", 2.5));
    UseTheSimulator();
    const fs::path store = plat::Registry::RootFile(plat::RegRoot::CurrentUser);
    std::string damaged = test::ReadFileBytes(store);
    ASSERT_GT(damaged.size(), 8u);
    damaged[damaged.size() / 2] ^= 0x20; // a bit flipped on the card: the checksum fails
    test::WriteFileBytes(store, damaged);

    ASSERT_TRUE(RunOnce());
    EXPECT_EQ(m_codes.exit, 0);
    // Its settings went back to their defaults: the pilot is told which file, and its bytes
    // are kept.
    const auto told = BoxesNaming(store);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].text.find(L"damaged"), std::wstring::npos) << told[0].text;
    fs::path kept = store;
    kept += ".bad";
    EXPECT_TRUE(test::ReadFileBytes(kept) == damaged);
    // The profile was read and kept its settings.
    EXPECT_EQ(m_liveMc, 2.5);
}

// ---- the reset question after a start that failed ------------------------------------------

class ResetQuestion : public DamagedProfile {
protected:
    void SetUp() override {
        m_good = GoodProfileBytes(Documents() / "scratch.xml", 2.5);
        fs::create_directories(Documents());
        test::WriteFileBytes(Profile(), m_good);
        // The last start died while it loaded this profile.
        CZelRegConfig registry;
        ASSERT_TRUE(registry.WriteString(L"Flags", L"MarkLoadingProfile", L"Default.xml"));
    }

    // The reset question that was shown.
    std::optional<plat::ScriptedMessageBoxService::Shown> Question() const {
        for (const auto& box : m_boxes.ShownBoxes()) {
            if (box.text == kAskResetSettings) {
                return box;
            }
        }
        return std::nullopt;
    }

    static fs::path ResetCopy() { return Documents() / "Default.xml.before-reset"; }

    std::string m_good;
};

TEST_F(ResetQuestion, EnterKeepsTheSettings) {
    // No answer queued: the box gives its default button's answer, as Enter does.
    ASSERT_TRUE(RunOnce());
    const auto question = Question();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->type & plat::MB_TYPEMASK, plat::MB_YESNO);
    EXPECT_EQ(question->type & plat::MB_DEFMASK, plat::MB_DEFBUTTON2);
    EXPECT_EQ(question->answer, plat::IDNO);
    EXPECT_EQ(m_liveMc, 2.5);
    EXPECT_EQ(ProfileMc(Profile()), 2.5);
}

TEST_F(ResetQuestion, YesKeepsACopyOfTheOldProfileBeforeTheDefaultsReplaceIt) {
    m_boxes.QueueAnswer(plat::IDYES);
    ASSERT_TRUE(RunOnce());
    const auto question = Question();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->answer, plat::IDYES);
    EXPECT_EQ(m_liveMc, 0.0);
    // The profile now holds the defaults; the one before the reset is kept beside it.
    EXPECT_EQ(ProfileMc(Profile()), 0.0);
    EXPECT_TRUE(test::ReadFileBytes(ResetCopy()) == m_good);
}

} // namespace
