#include "shell/common/TodayRegistration.h"

#include "platform/os/Module.h"
#include "platform/os/Registry.h"
#include "support/PluginFacts.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Everything the user's registry holds, one line per key and per value, so that two states
// compare as text.
void DumpKey(plat::Registry& registry, const std::wstring& key, std::vector<std::wstring>& out) {
    out.push_back(L"[" + key + L"]");
    std::vector<plat::RegValueInfo> values;
    (void)registry.EnumValues(key, values);
    for (const plat::RegValueInfo& value : values) {
        std::wstring line = value.name + L"=";
        if (value.kind == plat::RegKind::Dword) {
            std::uint32_t number = 0;
            (void)registry.GetDword(key, value.name, number);
            line += L"dword:" + std::to_wstring(number);
        } else if (value.kind == plat::RegKind::String) {
            std::wstring text;
            (void)registry.GetString(key, value.name, text);
            line += L"sz:" + text;
        } else {
            line += L"binary";
        }
        out.push_back(line);
    }
    std::vector<std::wstring> keys;
    (void)registry.EnumKeys(key, keys);
    for (const std::wstring& sub : keys) {
        DumpKey(registry, key.empty() ? sub : key + L"\\" + sub, out);
    }
}

std::vector<std::wstring> RegistryListing() {
    std::vector<std::wstring> out;
    DumpKey(plat::Registry::Root(plat::RegRoot::CurrentUser), L"", out);
    return out;
}

// Every file and folder below root with its contents; the registry's own files are left out
// (their contents are compared through RegistryListing).
std::map<std::string, std::string> FolderListing(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (rel.starts_with("config")) {
            continue;
        }
        out[rel] = entry.is_directory() ? "<dir>" : test::ReadFileBytes(entry.path());
    }
    return out;
}

std::wstring Wide(const fs::path& path) {
    return path.wstring();
}

// A program folder as the installer leaves it: the item library and, when asked, the help file.
fs::path MakeProgramFolder(const test::TempDir& dir, const std::string& name, bool withHelp) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    test::WriteFileBytes(folder / "mZMToday.so", "item library");
    if (withHelp) {
        test::WriteFileBytes(folder / "mZelmar.htm", "<html></html>");
    }
    return folder;
}

std::wstring ItemDll() {
    std::wstring dll;
    (void)plat::Registry::Root(plat::RegRoot::CurrentUser)
        .GetString(kTodayItemKey, kTodayDllValue, dll);
    return dll;
}

class TodayRegistrationTest : public ::testing::Test {
protected:
    test::RegSandbox sandbox;
    plat::Registry& registry = sandbox.UserRegistry();
    // What the user had before: settings of the program and another program's item.
    void SetUp() override {
        ASSERT_TRUE(registry.SetDword(L"Software\\Tarvesk\\mZelmar\\Config", L"Units", 2));
        ASSERT_TRUE(
            registry.SetDword(std::wstring(kTodayItemsKey) + L"\\\"Other\"", L"Enabled", 1));
        fs::create_directories(sandbox.Dir() / "data");
    }
};

TEST_F(TodayRegistrationTest, RegisterWritesItemAndDesktopEntryAndUnregisterRestoresAll) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", false);
    const auto registryBefore = RegistryListing();
    const auto filesBefore = FolderListing(sandbox.Dir().path());

    ASSERT_TRUE(RegisterTodayItem(Wide(folder)));

    std::uint32_t type = 0, enabled = 0, options = 9;
    EXPECT_TRUE(registry.GetDword(kTodayItemKey, kTodayTypeValue, type));
    EXPECT_TRUE(registry.GetDword(kTodayItemKey, kTodayEnabledValue, enabled));
    EXPECT_TRUE(registry.GetDword(kTodayItemKey, kTodayOptionsValue, options));
    EXPECT_EQ(type, 4u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(options, 0u);
    EXPECT_EQ(ItemDll(), Wide(folder / "mZMToday.so"));
    // The library is used where it is; no copy appears anywhere.
    EXPECT_FALSE(fs::exists(ShellFolder() / "mZMToday.so"));

    const fs::path entry = sandbox.Dir() / "data/applications/mzelmar.desktop";
    EXPECT_EQ(DesktopEntryPath(), entry);
    const std::string text = test::ReadFileBytes(entry);
    EXPECT_NE(text.find("\nExec=" + (folder / "mZelmar").string() + "\n"), std::string::npos)
        << text;

    // Another program's item is left as it was.
    std::uint32_t other = 0;
    EXPECT_TRUE(
        registry.GetDword(std::wstring(kTodayItemsKey) + L"\\\"Other\"", L"Enabled", other));
    EXPECT_EQ(other, 1u);

    UnregisterTodayItem();
    EXPECT_FALSE(registry.KeyExists(kTodayItemKey));
    EXPECT_EQ(RegistryListing(), registryBefore);
    EXPECT_EQ(FolderListing(sandbox.Dir().path()), filesBefore);
}

TEST_F(TodayRegistrationTest, UnregisterRemovesTheKeysItAloneNeeded) {
    ASSERT_TRUE(registry.DeleteKey(L"Software\\Microsoft"));
    const auto before = RegistryListing();
    ASSERT_TRUE(RegisterTodayItem(Wide(MakeProgramFolder(sandbox.Dir(), "prog", false))));
    UnregisterTodayItem();
    EXPECT_EQ(RegistryListing(), before);
    EXPECT_FALSE(registry.KeyExists(L"Software\\Microsoft"));
    EXPECT_TRUE(registry.KeyExists(L"Software\\Tarvesk\\mZelmar\\Config"));
}

TEST_F(TodayRegistrationTest, ProgramFolderGetsExactlyOneSeparator) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", false);
    const std::wstring expected = Wide(folder / "mZMToday.so");
    for (const std::wstring& given : {Wide(folder), Wide(folder) + L"/", Wide(folder) + L"//"}) {
        SCOPED_TRACE(fs::path(given).string());
        UnregisterTodayItem();
        ASSERT_TRUE(RegisterTodayItem(given));
        EXPECT_EQ(ItemDll(), expected);
    }
}

TEST_F(TodayRegistrationTest, NothingIsRegisteredWithoutAnAbsoluteFolderHoldingTheLibrary) {
    const fs::path empty = sandbox.Dir() / "empty";
    fs::create_directories(empty);
    MakeProgramFolder(sandbox.Dir(), "prog", false);
    const auto before = RegistryListing();
    for (const std::wstring& given :
         {std::wstring(), std::wstring(L"prog"), Wide(empty), Wide(sandbox.Dir() / "missing")}) {
        SCOPED_TRACE(fs::path(given).string());
        EXPECT_FALSE(RegisterTodayItem(given));
        EXPECT_EQ(RegistryListing(), before);
        EXPECT_FALSE(fs::exists(DesktopEntryPath()));
    }
}

TEST_F(TodayRegistrationTest, PathThatTheExecKeyCannotHoldPlainlyGetsNoDesktopEntry) {
    for (const std::string name : {"my prog", "a;b", "a$b", "50%", "x\"y", "back\\slash"}) {
        SCOPED_TRACE(name);
        const fs::path folder = MakeProgramFolder(sandbox.Dir(), name, false);
        ASSERT_TRUE(RegisterTodayItem(Wide(folder)));
        EXPECT_EQ(ItemDll(), Wide(folder / "mZMToday.so"));
        EXPECT_FALSE(fs::exists(DesktopEntryPath()));
        UnregisterTodayItem();
    }
}

TEST(HelpShortcutTest, BytesAreLengthHashPathAndTwoLineEnds) {
    const std::string bytes = HelpShortcutBytes("/opt/zel/mZelmar.htm");
    EXPECT_EQ(bytes, std::string("20#/opt/zel/mZelmar.htm\r\n\r\n"));
    EXPECT_EQ(bytes.size(), 27u);
}

TEST_F(TodayRegistrationTest, ShortcutPointsAtTheHelpFileAndGoesWithItsFolders) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", true);
    const auto before = FolderListing(sandbox.Dir().path());
    ASSERT_TRUE(WriteHelpShortcut(Wide(folder) + L"/"));
    const fs::path shortcut = sandbox.Dir() / "data/mZelmar/shell/Help/Zelmar Roroze.lnk";
    EXPECT_EQ(HelpShortcutPath(), shortcut);
    EXPECT_EQ(test::ReadFileBytes(shortcut), HelpShortcutBytes((folder / "mZelmar.htm").string()));
    DeleteHelpShortcut();
    DeleteHelpShortcut(); // a missing shortcut is no error
    EXPECT_EQ(FolderListing(sandbox.Dir().path()), before);
}

TEST_F(TodayRegistrationTest, NoHelpFileMeansNoShortcut) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", false);
    EXPECT_FALSE(WriteHelpShortcut(Wide(folder)));
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
    // A folder where the help file should be is no help file either.
    fs::create_directories(folder / "mZelmar.htm");
    EXPECT_FALSE(WriteHelpShortcut(Wide(folder)));
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
}

TEST_F(TodayRegistrationTest, DeleteKeepsAFolderThatHoldsOtherFiles) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", true);
    ASSERT_TRUE(WriteHelpShortcut(Wide(folder)));
    test::WriteFileBytes(ShellFolder() / "Help" / "Other.lnk", "5#/a/b\r\n\r\n");
    DeleteHelpShortcut();
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
    EXPECT_EQ(test::ReadFileBytes(ShellFolder() / "Help" / "Other.lnk"), "5#/a/b\r\n\r\n");
}

// ---- The installer hooks, through the built library ------------------------------------------

using InstallInit = int (*)(void*, int, int, const char*);
using InstallExit = int (*)(void*, const char*, unsigned, unsigned, unsigned, unsigned, unsigned);
using UninstallInit = int (*)(void*, const char*);
using UninstallExit = int (*)(void*);

constexpr const char* kHookNames[] = {"Install_Init", "Install_Exit", "Uninstall_Init",
                                      "Uninstall_Exit"};

class InstHooksTest : public TodayRegistrationTest {
protected:
    void SetUp() override {
        TodayRegistrationTest::SetUp();
        const fs::path library = ZEL_INSTHOOKS;
        ASSERT_TRUE(hooks.Load(library.parent_path(), library.filename(), kHookNames))
            << hooks.ErrorText();
        installInit = hooks.Function<InstallInit>("Install_Init");
        installExit = hooks.Function<InstallExit>("Install_Exit");
        uninstallInit = hooks.Function<UninstallInit>("Uninstall_Init");
        uninstallExit = hooks.Function<UninstallExit>("Uninstall_Exit");
    }

    plat::Module hooks;
    InstallInit installInit = nullptr;
    InstallExit installExit = nullptr;
    UninstallInit uninstallInit = nullptr;
    UninstallExit uninstallExit = nullptr;
};

TEST_F(InstHooksTest, InstallRegistersAndUninstallRemovesExactlyThat) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", true);
    const std::string dir = folder.string();
    const auto registryBefore = RegistryListing();
    const auto filesBefore = FolderListing(sandbox.Dir().path());

    EXPECT_EQ(installInit(nullptr, 1, 0, dir.c_str()), 0);
    EXPECT_EQ(installExit(nullptr, dir.c_str(), 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ItemDll(), Wide(folder / "mZMToday.so"));
    EXPECT_EQ(test::ReadFileBytes(HelpShortcutPath()),
              HelpShortcutBytes((folder / "mZelmar.htm").string()));
    EXPECT_TRUE(fs::exists(DesktopEntryPath()));

    // An update: the hooks run again over the installed program.
    EXPECT_EQ(installInit(nullptr, 1, 1, dir.c_str()), 0);
    EXPECT_FALSE(registry.KeyExists(kTodayItemKey));
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
    EXPECT_EQ(installExit(nullptr, dir.c_str(), 0, 0, 0, 0, 0), 0);
    EXPECT_TRUE(registry.KeyExists(kTodayItemKey));

    EXPECT_EQ(uninstallInit(nullptr, dir.c_str()), 0);
    EXPECT_EQ(uninstallExit(nullptr), 0);
    EXPECT_EQ(RegistryListing(), registryBefore);
    EXPECT_EQ(FolderListing(sandbox.Dir().path()), filesBefore);
}

TEST_F(InstHooksTest, ShortcutOfAnEarlierInstallStaysDeletedWithoutHelpFile) {
    const fs::path folder = MakeProgramFolder(sandbox.Dir(), "prog", true);
    const std::string dir = folder.string();
    ASSERT_EQ(installExit(nullptr, dir.c_str(), 0, 0, 0, 0, 0), 0);
    ASSERT_TRUE(fs::exists(HelpShortcutPath()));
    fs::remove(folder / "mZelmar.htm");

    EXPECT_EQ(installInit(nullptr, 0, 1, dir.c_str()), 0);
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
    EXPECT_EQ(installExit(nullptr, dir.c_str(), 1, 2, 3, 4, 5), 0);
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
    EXPECT_TRUE(registry.KeyExists(kTodayItemKey));
}

TEST_F(InstHooksTest, MissingOrBadFolderRegistersNothing) {
    const auto before = RegistryListing();
    const std::string badUtf8 = (sandbox.Dir() / "prog").string() + "\xff";
    for (const char* dir : {static_cast<const char*>(nullptr), "", "relative", badUtf8.c_str()}) {
        EXPECT_EQ(installExit(nullptr, dir, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(uninstallInit(nullptr, dir), 0);
    }
    EXPECT_EQ(RegistryListing(), before);
    EXPECT_FALSE(fs::exists(HelpShortcutPath()));
}

TEST(InstHooksExportsTest, OnlyTheFourHooksAreExported) {
    const test::ExportedNames exports = test::DefinedExports(ZEL_NM, ZEL_INSTHOOKS);
    ASSERT_EQ(exports.status, 0) << exports.output;
    EXPECT_EQ(exports.names, (std::set<std::string>{"Install_Init", "Install_Exit",
                                                    "Uninstall_Init", "Uninstall_Exit"}))
        << exports.output;
}

} // namespace
