// How the settings find data files that are not where a profile says: in the program folder's
// tree (no symbolic link followed, a limited depth), then in its subfolder named like the
// file's own folder.
#include "config/settings/DataFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::wstring W(const fs::path& p) {
    const std::string s = p.string();
    return std::wstring(s.begin(), s.end());
}

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class DataFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_prog); }
    test::TempDir m_dir;
    fs::path m_prog = m_dir / "Prog";
};

TEST_F(DataFiles, NamesOfPathsFromAnyPlatform) {
    const struct {
        const wchar_t* path;
        const wchar_t* file;
        const wchar_t* folder;
    } cases[] = {
        {L"\\Storage Card\\maps\\demo.zmt", L"demo.zmt", L"maps"},
        {L"/home/pilot/maps/demo.zmt", L"demo.zmt", L"maps"},
        {L"C:demo.zmt", L"demo.zmt", L"C"},
        {L"demo.zmt", L"demo.zmt", L""},
        {L"/maps/", L"", L"maps"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameOf(c.path), c.file) << c.path;
        EXPECT_EQ(FolderNameOf(c.path), c.folder) << c.path;
    }
    EXPECT_EQ(HelpFileName(L"FILE:mZelmar.htm"), L"mZelmar.htm");
    EXPECT_EQ(HelpFileName(L"file:mZelmar.htm"), L"mZelmar.htm");
    EXPECT_EQ(HelpFileName(L"mZelmar.htm"), L"mZelmar.htm");
}

TEST_F(DataFiles, OnlyAnAbsentDemoFileGoesUnreported) {
    Touch(m_dir / "here" / "demo.zmp");
    // Links in the demo file's place that loop or lead nowhere: something is there, damaged.
    fs::create_directories(m_dir / "loop");
    fs::create_symlink(m_dir / "loop" / "other", m_dir / "loop" / "demo.zmt");
    fs::create_symlink(m_dir / "loop" / "demo.zmt", m_dir / "loop" / "other");
    fs::create_directories(m_dir / "dangling");
    fs::create_symlink(m_dir / "nowhere", m_dir / "dangling" / "demo.zmb");
    const struct {
        std::wstring path;
        const wchar_t* demo;
        bool absent;
    } cases[] = {
        {W(m_dir / "demo.zmt"), kDemoTerrainFile, true},
        {W(m_dir / "DEMO.ZMB"), kDemoAirspaceFile, true},           // any case
        {L"\\Storage Card\\demo.zmp", kDemoWaypointFile, true},     // a handheld's path
        {W(m_dir / "here" / "demo.zmp"), kDemoWaypointFile, false}, // there: a failure is real
        {W(m_dir / "loop" / "demo.zmt"), kDemoTerrainFile, false},
        {W(m_dir / "dangling" / "demo.zmb"), kDemoAirspaceFile, false},
        {W(m_dir / "Alps.zmt"), kDemoTerrainFile, false},  // the pilot's own file
        {W(m_dir / "demo.zmt"), kDemoAirspaceFile, false}, // not the demo of this kind
        {W(m_dir / "demo.zmt.old"), kDemoTerrainFile, false},
        {L"", kDemoTerrainFile, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAbsentDemoFile(c.path, c.demo), c.absent)
            << std::string(c.path.begin(), c.path.end());
    }
}

TEST_F(DataFiles, MissingFileIsFoundInTheProgramTree) {
    Touch(m_prog / "sub" / "demo.zmt");
    Touch(m_prog / "Sounds" / "Alarm.WAV");
    Touch(m_dir / "real" / "here.zmp");
    const struct {
        std::wstring configured;
        std::wstring resolved;
    } cases[] = {
        // The handheld's terrain file, wherever the program keeps it.
        {L"\\Storage Card\\maps\\demo.zmt", W(m_prog / "sub" / "demo.zmt")},
        {W(m_dir / "maps" / "demo.zmt"), W(m_prog / "sub" / "demo.zmt")},
        // Without regard to case, spelled as the file system spells it.
        {L"/x/alarm.wav", W(m_prog / "Sounds" / "Alarm.WAV")},
        // An existing file stays; one found nowhere keeps its path.
        {W(m_dir / "real" / "here.zmp"), W(m_dir / "real" / "here.zmp")},
        {L"/nowhere/none.zmb", L"/nowhere/none.zmb"},
        {L"/nowhere/", L"/nowhere/"},
    };
    for (const auto& c : cases) {
        std::wstring path = c.configured;
        ResolveDataFile(path, W(m_prog) + L"/");
        EXPECT_EQ(path, c.resolved) << c.configured;
    }
    // Without a program folder nothing is searched.
    std::wstring path = L"/x/demo.zmt";
    ResolveDataFile(path, L"");
    EXPECT_EQ(path, L"/x/demo.zmt");
}

TEST_F(DataFiles, SearchFollowsNoLinksAndStopsAtItsDepth) {
    // A folder outside the program reached through a link, a link named like the file, and a
    // link back up that would loop for ever.
    Touch(m_dir / "outside" / "far.zmt");
    fs::create_directory_symlink(m_dir / "outside", m_prog / "linked");
    Touch(m_dir / "target.zmt");
    fs::create_symlink(m_dir / "target.zmt", m_prog / "target.zmt");
    fs::create_directory_symlink(m_prog, m_prog / "loop");
    std::wstring found;
    EXPECT_FALSE(FindFileRecursive(W(m_prog), L"far.zmt", found));
    EXPECT_FALSE(FindFileRecursive(W(m_prog), L"target.zmt", found));
    EXPECT_FALSE(FindFileRecursive(W(m_prog), L"nothing.zmt", found));
    EXPECT_TRUE(found.empty());

    // kMaxSearchDepth folders below the program folder are searched, one more is not.
    fs::path deep = m_prog;
    for (int i = 0; i < kMaxSearchDepth; ++i) {
        deep /= "d" + std::to_string(i);
    }
    Touch(deep / "deep.zmt");
    Touch(deep / "more" / "deeper.zmt");
    EXPECT_TRUE(FindFileRecursive(W(m_prog), L"deep.zmt", found));
    EXPECT_EQ(found, W(deep / "deep.zmt"));
    EXPECT_FALSE(FindFileRecursive(W(m_prog), L"deeper.zmt", found));

    // The program folder itself may be a link.
    fs::create_directory_symlink(m_prog, m_dir / "ProgLink");
    EXPECT_TRUE(FindFileRecursive(W(m_dir / "ProgLink"), L"deep.zmt", found));
}

TEST_F(DataFiles, ProgramSubfoldersAndTheHelpFile) {
    Touch(m_prog / "maps" / "demo.zmt");
    Touch(m_prog / "top.zmt");
    fs::create_directories(m_prog / "Flights");
    const std::wstring prog = W(m_prog) + L"/";

    std::wstring path = L"/old/maps/demo.zmt";
    EXPECT_TRUE(ResolveInProgramFolder(L"maps", path, prog));
    EXPECT_EQ(path, W(m_prog / "maps" / "demo.zmt"));
    path = L"\\old\\top.zmt";
    EXPECT_TRUE(ResolveInProgramFolder(L"", path, W(m_prog)));
    EXPECT_EQ(path, W(m_prog / "top.zmt"));
    path = L"/old/maps/none.zmt";
    EXPECT_FALSE(ResolveInProgramFolder(L"maps", path, prog));
    EXPECT_EQ(path, L"/old/maps/none.zmt");

    path = L"/old/Flights/";
    EXPECT_TRUE(ResolveDataFolder(L"Flights", path, prog));
    EXPECT_EQ(path, W(m_prog / "Flights") + L"/");
    EXPECT_FALSE(ResolveDataFolder(L"Missing", path, prog));
    EXPECT_EQ(path, W(m_prog / "Flights") + L"/");

    // The help file is opened where the program keeps it; nothing is copied anywhere.
    EXPECT_EQ(SetupHelpFile(L"FILE:mZelmar.htm", prog), L"");
    Touch(m_prog / "mZelmar.htm");
    EXPECT_EQ(SetupHelpFile(L"file:mZelmar.htm", prog), W(m_prog / "mZelmar.htm"));
    EXPECT_EQ(SetupHelpFile(L"FILE:mZelmar.htm", prog), W(m_prog / "mZelmar.htm"));
    EXPECT_EQ(SetupHelpFile(L"file:mZelmar.htm", L""), L"");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(m_dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 6u); // Prog, maps, demo.zmt, top.zmt, Flights, mZelmar.htm: no copy
}

} // namespace
