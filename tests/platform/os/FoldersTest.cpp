#include "platform/os/Folders.h"

#include "support/EnvVar.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using test::EnvVar;

fs::perms Mode(const fs::path& p) {
    return fs::status(p).permissions();
}

} // namespace

TEST(Folders, ProgramFolderHoldsTheExecutable) {
    const fs::path folder = plat::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_EQ(folder, fs::canonical("/proc/self/exe").parent_path());
    EXPECT_TRUE(fs::exists(folder / "platform_os"));
}

struct XdgCase {
    const char* variable;
    fs::path (*folder)();
    const char* fallback; // below $HOME
    const char* leaf;
};

void PrintTo(const XdgCase& c, std::ostream* os) {
    *os << c.variable;
}

class XdgFolders : public testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolders, FollowTheVariableThenHomeAndAreCreated) {
    const XdgCase& c = GetParam();
    test::TempDir dir;
    EnvVar home("HOME", (dir / "home").string());

    {
        EnvVar xdg(c.variable, (dir / "xdg" / "deep").string() + "/");
        const fs::path f = c.folder();
        EXPECT_EQ(f, dir / "xdg" / "deep" / c.leaf);
        EXPECT_TRUE(fs::is_directory(f));
        EXPECT_EQ(Mode(f), fs::perms(0700)); // the user's private data
        EXPECT_EQ(c.folder(), f);            // existing folders are fine
    }
    for (const std::optional<std::string>& unusable :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative/path")}) {
        EnvVar xdg(c.variable, unusable);
        const fs::path f = c.folder();
        EXPECT_EQ(f, dir / "home" / c.fallback / c.leaf);
        EXPECT_TRUE(fs::is_directory(f));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, XdgFolders,
    testing::Values(XdgCase{"XDG_DATA_HOME", plat::DocumentsFolder, ".local/share", "mZelmar"},
                    XdgCase{"XDG_CONFIG_HOME", plat::ConfigFolder, ".config", "Tarvesk"}),
    [](const testing::TestParamInfo<XdgCase>& info) { return std::string(info.param.leaf); });

TEST(Folders, CreationFailureStillNamesTheFolder) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "file", "x");
    EnvVar xdg("XDG_DATA_HOME", (dir / "file").string()); // a file where a folder should be
    EXPECT_EQ(plat::DocumentsFolder(), dir / "file" / "mZelmar");
    EXPECT_FALSE(fs::exists(dir / "file" / "mZelmar"));
}

TEST(Folders, TempFolder) {
    {
        EnvVar tmp("TMPDIR", std::string("/var/tmp/zel/"));
        EXPECT_EQ(plat::TempFolder(), fs::path("/var/tmp/zel"));
    }
    for (const std::optional<std::string>& unusable :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative")}) {
        EnvVar tmp("TMPDIR", unusable);
        EXPECT_EQ(plat::TempFolder(), fs::path("/tmp"));
    }
}
