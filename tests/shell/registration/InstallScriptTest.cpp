#include "shell/common/TodayRegistration.h"

#include "platform/os/Registry.h"
#include "support/RegSandbox.h"
#include "support/RunTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out.insert(fs::relative(entry.path(), root).string());
    }
    return out;
}

// The installer copies a program folder to a prefix and back out again, running the real hooks.
TEST(InstallScriptTest, InstallsRegistersAndUninstallsWithoutTrace) {
    test::RegSandbox sandbox;
    const fs::path bin = sandbox.Dir() / "bin";
    fs::create_directories(bin / "lang");
    fs::copy_file(ZEL_INSTHOOKS, bin / "InstHooks.so");
    test::WriteFileBytes(bin / "mZMToday.so", "item library");
    test::WriteFileBytes(bin / "mZelmar.htm", "<html></html>");
    test::WriteFileBytes(bin / "lang" / "de.txt", "Sprache");
    test::WriteFileBytes(bin / "zel_test_pch", "not part of the program");
    fs::create_directories(sandbox.Dir() / "data");
    ASSERT_TRUE(sandbox.UserRegistry().SetDword(L"Software\\Tarvesk\\mZelmar", L"Keep", 1));
    const std::set<std::string> before = Listing(sandbox.Dir().path());

    const std::string prefix = (sandbox.Dir() / "prefix").string();
    const test::ToolOutput installed =
        test::RunTool({ZEL_INSTALL_SCRIPT, "--bin=" + bin.string(), "--prefix=" + prefix});
    ASSERT_EQ(installed.status, 0) << installed.text;

    const fs::path folder = sandbox.Dir() / "prefix/lib/mZelmar";
    EXPECT_TRUE(fs::is_regular_file(folder / "lang" / "de.txt"));
    EXPECT_FALSE(fs::exists(folder / "zel_test_pch"));
    struct stat info {};
    ASSERT_EQ(::stat((folder / "InstHooks.so").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 022, 0u);
    std::wstring dll;
    EXPECT_TRUE(sandbox.UserRegistry().GetString(kTodayItemKey, kTodayDllValue, dll));
    EXPECT_EQ(fs::path(dll), folder / "mZMToday.so");
    EXPECT_EQ(test::ReadFileBytes(HelpShortcutPath()),
              HelpShortcutBytes((folder / "mZelmar.htm").string()));

    const test::ToolOutput removed =
        test::RunTool({ZEL_INSTALL_SCRIPT, "--prefix=" + prefix, "--uninstall"});
    ASSERT_EQ(removed.status, 0) << removed.text;
    EXPECT_FALSE(sandbox.UserRegistry().KeyExists(L"Software\\Microsoft"));
    std::uint32_t keep = 0;
    EXPECT_TRUE(sandbox.UserRegistry().GetDword(L"Software\\Tarvesk\\mZelmar", L"Keep", keep));
    EXPECT_EQ(Listing(sandbox.Dir().path()), before);

    // Nothing is left to remove a second time.
    EXPECT_NE(test::RunTool({ZEL_INSTALL_SCRIPT, "--prefix=" + prefix, "--uninstall"}).status, 0);
}

} // namespace
