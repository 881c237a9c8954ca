#include "platform/os/Module.h"
#include "support/PluginFacts.h"
#include "support/RunTool.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

// The build check of the driver plug-ins (drivers/probe): a plug-in made by zel_plugin() that
// carries every Qt-free library whole. These tests read the real file with the binutils and
// load it through the host's module loader.

namespace {

namespace fs = std::filesystem;

const fs::path kPlugin = ZEL_PLUGIN_BUILD_CHECK;

// The names its version script lets out, and nothing else.
const std::set<std::string> kInterface = {"DevGetCaps", "Version"};

using Output = test::ToolOutput;
using test::RunTool;

using test::BareName;
using test::DynSymbol;

// The plug-in's dynamic symbols nm lists with `option` (--defined-only or --undefined-only).
std::vector<DynSymbol> DynamicSymbols(const std::string& option) {
    const test::DynSymbols listed = test::DynamicSymbols(ZEL_NM, kPlugin.native(), option);
    EXPECT_EQ(listed.status, 0) << listed.output;
    return listed.symbols;
}

bool IsQtSymbol(const std::string& name) {
    // Qt versions its symbols Qt_6...; a mangled Qt class reads "<length>Q<Capital>...".
    if (name.find("@Qt_") != std::string::npos || name.rfind("qt_", 0) == 0) {
        return true;
    }
    for (size_t i = 0; i + 2 < name.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(name[i])) && name[i + 1] == 'Q' &&
            std::isupper(static_cast<unsigned char>(name[i + 2]))) {
            return true;
        }
    }
    return false;
}

// The files of the libraries it needs, and of the libraries those need, as the dynamic loader
// finds them.
std::vector<fs::path> LinkedLibraries() {
    const Output out = RunTool({"ldd", kPlugin.native()});
    EXPECT_EQ(out.status, 0) << out.text;
    std::vector<fs::path> libraries;
    std::istringstream lines(out.text);
    std::string line;
    while (std::getline(lines, line)) {
        // "libc.so.6 => /lib/x86_64-linux-gnu/libc.so.6 (0x...)" or "/lib64/ld-linux... (0x...)"
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            if (field.front() == '/' && fs::is_regular_file(field)) {
                libraries.emplace_back(field);
                break;
            }
        }
    }
    return libraries;
}

TEST(PluginBuildCheck, LiesInTheProgramFolderWhereTheLoaderTrustsIt) {
    ASSERT_TRUE(fs::is_regular_file(kPlugin)) << kPlugin;
    EXPECT_EQ(fs::canonical(kPlugin.parent_path()), fs::canonical(ZEL_BIN_DIR));
    EXPECT_EQ(kPlugin.filename().string(), "PluginBuildCheck.so");
    // The loader refuses a file or a folder that group or others may write.
    struct stat st {};
    ASSERT_EQ(::stat(kPlugin.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << std::oct << st.st_mode;
    ASSERT_EQ(::stat(kPlugin.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << std::oct << st.st_mode;
}

TEST(PluginBuildCheck, ExportsOnlyItsInterfaceNames) {
    const test::ExportedNames exported = test::DefinedExports(ZEL_NM, kPlugin.native());
    EXPECT_EQ(exported.status, 0) << exported.output;
    // Nothing of the core it carries is visible, so the host's copy and its own never mix.
    EXPECT_EQ(exported.names, kInterface);
}

TEST(PluginBuildCheck, NeedsNothingOfQt) {
    for (const DynSymbol& symbol : DynamicSymbols("--undefined-only")) {
        EXPECT_FALSE(IsQtSymbol(symbol.name)) << symbol.name;
    }
    const Output needed = RunTool({ZEL_READELF, "-d", "-W", kPlugin.native()});
    ASSERT_EQ(needed.status, 0) << needed.text;
    EXPECT_NE(needed.text.find("(NEEDED)"), std::string::npos) << needed.text;
    EXPECT_EQ(needed.text.find("libQt"), std::string::npos) << needed.text;
    // Nor through a library it needs.
    const std::vector<fs::path> libraries = LinkedLibraries();
    EXPECT_FALSE(libraries.empty());
    for (const fs::path& library : libraries) {
        EXPECT_EQ(library.filename().string().find("libQt"), std::string::npos) << library;
    }
}

TEST(PluginBuildCheck, TakesFromOutsideOnlyWhatTheSystemLibrariesDefine) {
    // The libraries it needs are the C and C++ runtimes (and a sanitizer's runtime in a
    // sanitizer build): every name it takes from outside is one of theirs, so no name of ours
    // is left for the host's copy to answer. Weak references may stay unresolved.
    std::set<std::string> provided;
    for (const fs::path& library : LinkedLibraries()) {
        const test::ExportedNames defined = test::DefinedExports(ZEL_NM, library.native());
        ASSERT_EQ(defined.status, 0) << library << ": " << defined.output;
        provided.insert(defined.names.begin(), defined.names.end());
    }
    const std::vector<DynSymbol> undefined = DynamicSymbols("--undefined-only");
    EXPECT_FALSE(undefined.empty());
    for (const DynSymbol& symbol : undefined) {
        if (symbol.type == 'w' || symbol.type == 'v') {
            continue;
        }
        EXPECT_TRUE(provided.count(BareName(symbol.name)) > 0) << symbol.name;
    }
}

using VersionFn = int (*)(char*, int, int*);
using GetCapsFn = int (*)(int);

TEST(PluginBuildCheck, LoadsThroughTheModuleLoaderAndAnswers) {
    plat::Module module;
    ASSERT_TRUE(module.Load(kPlugin.parent_path(), kPlugin.filename())) << module.ErrorText();

    const auto version = module.Function<VersionFn>("Version");
    ASSERT_NE(version, nullptr) << module.ErrorText();
    char text[64] = {};
    int needed = 0;
    EXPECT_EQ(version(text, sizeof text, &needed), 0);
    EXPECT_STREQ(text, "check=plug-in build\r\n");
    EXPECT_EQ(needed, static_cast<int>(std::strlen(text)) + 1);
    // A buffer too small gets what fits, terminated, and the size it needs.
    char small[6] = {};
    EXPECT_EQ(version(small, sizeof small, &needed), -6);
    EXPECT_STREQ(small, "check");
    EXPECT_EQ(needed, static_cast<int>(std::strlen(text)) + 1);

    const auto getCaps = module.Function<GetCapsFn>("DevGetCaps");
    ASSERT_NE(getCaps, nullptr) << module.ErrorText();
    EXPECT_EQ(getCaps(3002), -1);

    // Loaded locally: its names do not reach the rest of the process.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "DevGetCaps"), nullptr);
    // Its own interface only: a name it does not export is not found.
    EXPECT_EQ(module.Symbol("DevOpen"), nullptr);
    // The platform layer it carries is in the file, but none of it can be looked up.
    const Output all = RunTool({ZEL_NM, "--format=posix", "--defined-only", kPlugin.native()});
    ASSERT_EQ(all.status, 0) << all.text;
    std::istringstream lines(all.text);
    std::string line;
    int carried = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("_ZN4plat", 0) != 0) {
            continue;
        }
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_EQ(module.Symbol(name.c_str()), nullptr) << name;
        ++carried;
    }
    EXPECT_GT(carried, 0);
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
}

} // namespace
