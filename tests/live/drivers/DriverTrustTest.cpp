#include "live/drivers/DevDriver.h"
#include "live/drivers/DevDriverList.h"

#include "config/settings/Settings.h"
#include "core/base/Globals.h"
#include "live/drivers/DriverFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The files a driver scan meets that must never run: a plug-in cut short (its segments lie
// beyond the end of the file, which dlopen meets as a bus error), one that others may change,
// one of another user, one reached through a link out of the folder, and a library named like
// a driver that has none of the interface. Each is refused before any of its code runs.

namespace {

namespace fs = std::filesystem;
using test::DriverFolder;

constexpr char kRecorder[] = "desc=Script Recorder\nparam=AUTO,9600bps\nintf=AUTO,COMx\n";

// The real plug-in the project ships, where it is built; else the scripted test plug-in.
const char* RealPlugin() {
#ifdef ZEL_VOLKLINK
    return ZEL_VOLKLINK;
#else
    return ZEL_SCRIPT_LINK;
#endif
}

// Where a shared library's parts end: the program headers, the last loaded segment, the file.
struct Layout {
    std::size_t headersEnd = 0;
    std::size_t loadEnd = 0;
    std::size_t size = 0;
};

Layout LayoutOf(const std::string& bytes) {
    Layout layout;
    layout.size = bytes.size();
    ElfW(Ehdr) header{};
    if (bytes.size() < sizeof header) {
        return layout;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    layout.headersEnd = header.e_phoff + std::size_t{header.e_phnum} * header.e_phentsize;
    for (int i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment{};
        const std::size_t at = header.e_phoff + std::size_t(i) * header.e_phentsize;
        if (at + sizeof segment > bytes.size()) {
            break;
        }
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        if (segment.p_type == PT_LOAD) {
            layout.loadEnd =
                std::max<std::size_t>(layout.loadEnd, segment.p_offset + segment.p_filesz);
        }
    }
    return layout;
}

// Runs what in a child process, so that a crash inside it (a bus error in dlopen) is a failed
// case rather than the end of the test program. The child's exit status; 128 + the signal
// that ended it.
template <class What> int InChild(What&& what) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(what());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

class DriverTrustTest : public ::testing::Test {
protected:
    ~DriverTrustTest() override { CDevDriver::SetDriverFolder(std::wstring()); }

    CSettings m_settings{L"Settings"};
    ScopedGlobal m_global{m_settings};
    DriverFolder m_folder;
};

TEST_F(DriverTrustTest, APlugInCutShortIsRefusedWithoutACrash) {
    const std::string whole = test::ReadFileBytes(RealPlugin());
    const Layout layout = LayoutOf(whole);
    ASSERT_GT(layout.loadEnd, layout.headersEnd) << RealPlugin();
    ASSERT_LE(layout.loadEnd, layout.size);
    struct Cut {
        const char* what;
        std::size_t length;
    };
    const Cut cuts[] = {
        {"empty", 0},
        {"the ELF magic only", 4},
        {"the ELF header only", sizeof(ElfW(Ehdr))},
        {"the last program header cut", layout.headersEnd - 1},
        {"half of the loaded segments", layout.loadEnd / 2},
        {"the last loaded byte missing", layout.loadEnd - 1},
        {"the section headers cut", layout.size - 1},
    };
    int n = 0;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        const std::string name = "Cut" + std::to_string(n++) + "Link.so";
        const fs::path file = m_folder.Path() / name;
        test::WriteFileBytes(file, whole.substr(0, c.length));
        ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
        m_folder.SetScript(name, kRecorder);
        const std::wstring path = DriverFolder::Wide(file);
        CDevDriver::SetDriverFolder(m_folder.WidePath());
        const int status = InChild([&] {
            CDevDriver driver;
            return driver.Load(path) ? 1 : 0;
        });
        EXPECT_EQ(status, 0) << "1: loaded; above 128: killed by signal " << status - 128;
    }
    // The scan of the folder meets them all, and lists none.
    const int status = InChild([&] {
        CDevDriverList list;
        list.Scan(m_folder.WidePath());
        return list.GetCount();
    });
    EXPECT_EQ(status, 0);
    // The whole plug-in in the same folder loads: the refusals were the cuts'.
    const std::wstring sound = m_folder.Add("WholeLink.so", kRecorder, RealPlugin());
    CDevDriverList list;
    list.Scan(m_folder.WidePath());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->path, sound);
}

TEST_F(DriverTrustTest, PlugInsOfDoubtfulTrustNeverRun) {
    // Others may write it.
    m_folder.Add("OpenLink.so", kRecorder, ZEL_SCRIPT_LINK, 0757);
    // A link from the driver folder to a copy in another private folder.
    DriverFolder elsewhere;
    elsewhere.Add("FarLink.so", kRecorder);
    fs::create_symlink(elsewhere.Path() / "FarLink.so", m_folder.Path() / "FarLink.so");
    // Named like a driver, without the interface: its constructor leaves a marker.
    m_folder.Add("NotLink.so", "", ZEL_NO_DRIVER_LINK);
    // A plain copy beside them loads, so that the refusals are the files' own.
    const std::wstring sound = m_folder.Add("SoundLink.so", kRecorder);

    CDevDriver::SetDriverFolder(m_folder.WidePath());
    for (const char* name : {"OpenLink.so", "FarLink.so", "NotLink.so"}) {
        SCOPED_TRACE(name);
        CDevDriver driver;
        EXPECT_FALSE(driver.Load(m_folder.WidePath() + L"/" + DriverFolder::Wide(name)));
        EXPECT_FALSE(driver.IsLoaded());
    }
    CDevDriverList list;
    list.Scan(m_folder.WidePath());
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->path, sound);

    // None of them ran: the scripted copies log every call, the bare library its constructor.
    EXPECT_FALSE(m_folder.HasLog("OpenLink.so"));
    EXPECT_FALSE(elsewhere.HasLog("FarLink.so"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "NotLink.ran"));
    EXPECT_TRUE(m_folder.HasLog("SoundLink.so"));
}

TEST_F(DriverTrustTest, APlugInOfAnotherUserNeverRuns) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    m_folder.Add("ForeignLink.so", kRecorder);
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown((m_folder.Path() / "ForeignLink.so").c_str(), kNobody, kNobody), 0);
    CDevDriverList list;
    list.Scan(m_folder.WidePath());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(m_folder.HasLog("ForeignLink.so"));
    // Given back, it loads.
    ASSERT_EQ(::chown((m_folder.Path() / "ForeignLink.so").c_str(), 0, 0), 0);
    list.Scan(m_folder.WidePath());
    EXPECT_EQ(list.GetCount(), 1);
}

} // namespace
