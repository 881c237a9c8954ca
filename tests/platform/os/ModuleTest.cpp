#include "platform/os/Module.h"

#include "platform/os/Folders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plat::Module;

using AddFn = int (*)(int, int);
constexpr const char* kAdd = "ZelSamplePluginAdd";

// Copies of the sample plug-in in a temporary folder whose modes the test sets.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(ZEL_TEST_SAMPLE_PLUGIN)) << ZEL_TEST_SAMPLE_PLUGIN;
        good = dir / "good";
        ASSERT_TRUE(MakeFolder(good, 0755));
        ASSERT_TRUE(CopyPlugin(good / "SamplePlugin.so", 0755));
    }

    static bool MakeFolder(const fs::path& folder, mode_t mode) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        return !ec && chmod(folder.c_str(), mode) == 0;
    }
    static bool CopyPlugin(const fs::path& to, mode_t mode) {
        std::error_code ec;
        fs::copy_file(ZEL_TEST_SAMPLE_PLUGIN, to, fs::copy_options::overwrite_existing, ec);
        return !ec && chmod(to.c_str(), mode) == 0;
    }

    test::TempDir dir;
    fs::path good;
};

TEST_F(ModuleTest, LoadsAndCallsAnExport) {
    Module module;
    ASSERT_TRUE(module.Load(good, "SamplePlugin.so")) << module.ErrorText();
    EXPECT_TRUE(module.IsLoaded());
    EXPECT_TRUE(module.ErrorText().empty());
    EXPECT_EQ(module.Path(), fs::canonical(good / "SamplePlugin.so"));

    const AddFn add = module.Function<AddFn>(kAdd);
    ASSERT_NE(add, nullptr) << module.ErrorText();
    EXPECT_EQ(add(2, 40), 42);

    // Loaded locally: its names do not become visible to the rest of the process.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, kAdd), nullptr);

    EXPECT_EQ(module.Symbol("ZelNoSuchExport"), nullptr);
    EXPECT_NE(module.ErrorText().find("ZelNoSuchExport"), std::string::npos);

    // Moving hands the library over; the moved-from object owns nothing.
    Module other = std::move(module);
    EXPECT_FALSE(module.IsLoaded());
    ASSERT_TRUE(other.IsLoaded());
    EXPECT_EQ(other.Function<AddFn>(kAdd)(1, 1), 2);

    other.Unload();
    EXPECT_FALSE(other.IsLoaded());
    EXPECT_TRUE(other.Path().empty());
    EXPECT_EQ(other.Symbol(kAdd), nullptr);
}

TEST_F(ModuleTest, LoadsThroughALinkOnlyWithinItsFolder) {
    // A link is judged by the file it stands for: a safe file beside it loads.
    fs::create_symlink("SamplePlugin.so", good / "Linked.so");
    Module module;
    ASSERT_TRUE(module.Load(good, "Linked.so")) << module.ErrorText();
    EXPECT_EQ(module.Path(), fs::canonical(good / "SamplePlugin.so"));
    // A link from another folder to the same safe file leads out of the folder it was named
    // in, which is all the caller chose to trust.
    const fs::path links = dir / "links";
    ASSERT_TRUE(MakeFolder(links, 0755));
    fs::create_symlink(good / "SamplePlugin.so", links / "Linked.so");
    Module other;
    EXPECT_FALSE(other.Load(links, "Linked.so"));
    EXPECT_NE(other.ErrorText().find("outside the folder"), std::string::npos) << other.ErrorText();
}

TEST_F(ModuleTest, LoadsOnlyWithTheExportsAskedFor) {
    const char* const present[] = {kAdd};
    const char* const missing[] = {kAdd, "Version"};
    Module module;
    ASSERT_TRUE(module.Load(good, "SamplePlugin.so", present)) << module.ErrorText();
    EXPECT_FALSE(module.Load(good, "SamplePlugin.so", missing));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_NE(module.ErrorText().find("does not export Version"), std::string::npos)
        << module.ErrorText();
}

TEST_F(ModuleTest, RefusesACutFileBeforeLoadingIt) {
    const std::string whole = test::ReadFileBytes(good / "SamplePlugin.so");
    for (std::size_t length :
         {std::size_t{0}, std::size_t{64}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(length);
        test::WriteFileBytes(good / "Cut.so", whole.substr(0, length));
        ASSERT_EQ(chmod((good / "Cut.so").c_str(), 0755), 0);
        Module module;
        EXPECT_FALSE(module.Load(good, "Cut.so"));
        EXPECT_NE(module.ErrorText().find("Cannot load"), std::string::npos) << module.ErrorText();
    }
}

TEST_F(ModuleTest, RefusesAFileOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    ASSERT_TRUE(CopyPlugin(good / "Foreign.so", 0755));
    ASSERT_EQ(::chown((good / "Foreign.so").c_str(), 65534, 65534), 0);
    Module module;
    EXPECT_FALSE(module.Load(good, "Foreign.so"));
    EXPECT_NE(module.ErrorText().find("owned by another user"), std::string::npos)
        << module.ErrorText();
}

TEST_F(ModuleTest, RefusesUnsafeOrUnfitFiles) {
    // Writable copies and folders.
    ASSERT_TRUE(CopyPlugin(good / "GroupWritable.so", 0775));
    ASSERT_TRUE(CopyPlugin(good / "OtherWritable.so", 0646));
    const fs::path groupFolder = dir / "groupfolder";
    ASSERT_TRUE(MakeFolder(groupFolder, 0755));
    ASSERT_TRUE(CopyPlugin(groupFolder / "SamplePlugin.so", 0755));
    ASSERT_EQ(chmod(groupFolder.c_str(), 0775), 0);
    const fs::path otherFolder = dir / "otherfolder";
    ASSERT_TRUE(MakeFolder(otherFolder, 0755));
    ASSERT_TRUE(CopyPlugin(otherFolder / "SamplePlugin.so", 0755));
    ASSERT_EQ(chmod(otherFolder.c_str(), 0757), 0);
    // A link from the safe folder out to the file in the group-writable one.
    fs::create_symlink(groupFolder / "SamplePlugin.so", good / "Escape.so");
    // Things that are no regular file.
    fs::create_directory(good / "Folder.so");
    ASSERT_EQ(mkfifo((good / "Fifo.so").c_str(), 0644), 0);
    // Not a shared library at all.
    test::WriteFileBytes(good / "Text.so", "not a library");
    chmod((good / "Text.so").c_str(), 0644);

    struct Case {
        fs::path folder;
        std::string name;
        std::string why; // found in the error text
    };
    const Case cases[] = {
        {good, "GroupWritable.so", "writable by group or others"},
        {good, "OtherWritable.so", "writable by group or others"},
        {groupFolder, "SamplePlugin.so", "writable by group or others"},
        {otherFolder, "SamplePlugin.so", "writable by group or others"},
        {good, "Escape.so", "outside the folder"},
        {good, "Missing.so", "does not exist"},
        {good, "Folder.so", "not a regular file"},
        {good, "Fifo.so", "not a regular file"},
        {good, "Text.so", "Cannot load"},
        {good, "../good/SamplePlugin.so", "not a plain file name"},
        {dir.path(), "good/SamplePlugin.so", "not a plain file name"},
        {good, "..", "not a plain file name"},
        {good, "", "not a plain file name"},
        {dir / "nofolder", "SamplePlugin.so", "Cannot find folder"},
    };
    for (const Case& c : cases) {
        Module module;
        EXPECT_FALSE(module.Load(c.folder, c.name)) << c.name;
        EXPECT_FALSE(module.IsLoaded()) << c.name;
        EXPECT_NE(module.ErrorText().find(c.why), std::string::npos)
            << c.name << ": " << module.ErrorText();
    }

    // A failed load leaves nothing loaded, even when a module was loaded before.
    Module module;
    ASSERT_TRUE(module.Load(good, "SamplePlugin.so"));
    EXPECT_FALSE(module.Load(good, "GroupWritable.so"));
    EXPECT_FALSE(module.IsLoaded());
}

TEST_F(ModuleTest, LoadsOnlyFromTheProgramFolder) {
    const fs::path program = plat::ProgramFolder();
    ASSERT_FALSE(program.empty());
    Module module;
    // A full path outside the program folder is refused even though the file is safe.
    EXPECT_FALSE(module.Load(good / "SamplePlugin.so"));
    EXPECT_NE(module.ErrorText().find("not in the program folder"), std::string::npos)
        << module.ErrorText();
    // A plain name is looked for in the program folder, where there is no such file.
    EXPECT_FALSE(module.Load("ZelNoSuchPlugin.so"));
    EXPECT_NE(module.ErrorText().find(fs::canonical(program).string()), std::string::npos)
        << module.ErrorText();
    EXPECT_FALSE(module.Load(program / ".." / "ZelNoSuchPlugin.so"));
    EXPECT_FALSE(module.IsLoaded());
}

} // namespace
