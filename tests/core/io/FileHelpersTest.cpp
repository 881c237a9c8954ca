#include "core/io/FileHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::wstring W(const fs::path& p) {
    return p.wstring();
}

TEST(FileHelpersTest, SplitsPathsAtEitherDelimiter) {
    struct Case {
        const wchar_t* path;
        const wchar_t* dir;
        const wchar_t* name;
        const wchar_t* ext;
    };
    const Case cases[] = {
        {L"\\Storage\\maps\\alps.dat", L"\\Storage\\maps", L"alps.dat", L".dat"},
        {L"/home/pilot/maps/alps.dat", L"/home/pilot/maps", L"alps.dat", L".dat"},
        {L"\\a.b\\file", L"\\a.b", L"file", L""},
        {L"/a.b/file", L"/a.b", L"file", L""},
        {L"file", L"", L"file", L""},
        {L"archive.tar.gz", L"", L"archive.tar.gz", L".gz"},
        {L"/maps/", L"/maps", L"", L""},
        {L"", L"", L"", L""},
        // A colon is an ordinary character of a Linux file name.
        {L"/data/12:30.igc", L"/data", L"12:30.igc", L".igc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.path, c.path + std::wcslen(c.path)));
        EXPECT_EQ(ExtractFileDir(c.path), c.dir);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

TEST(FileHelpersTest, LastDelimiterFindsTheLastOfAnySet) {
    EXPECT_EQ(LastDelimiter(L"/\\", L"a/b\\c"), 3);
    EXPECT_EQ(LastDelimiter(L".", L"a.b.c"), 3);
    EXPECT_EQ(LastDelimiter(L"/", L"abc"), -1);
    EXPECT_EQ(LastDelimiter(L"", L"a/b"), -1);
    EXPECT_EQ(LastDelimiter(L"/", L""), -1);
}

TEST(FileHelpersTest, ChangesOrAddsTheExtension) {
    EXPECT_EQ(ChangeFileExt(L"log.txt", L".bak"), L"log.bak");
    EXPECT_EQ(ChangeFileExt(L"README", L".txt"), L"README.txt");
    EXPECT_EQ(ChangeFileExt(L"/a.b/file", L".igc"), L"/a.b/file.igc");
    EXPECT_EQ(ChangeFileExt(L"/a/flight.IGC", L""), L"/a/flight");
    EXPECT_EQ(ChangeFileExt(L"", L".xml"), L".xml");
}

TEST(FileHelpersTest, TrailingDelimiters) {
    std::wstring path;
    AppendBackslash(path);
    EXPECT_EQ(path, L"/");
    path = L"/maps";
    AppendBackslash(path);
    EXPECT_EQ(path, L"/maps/");
    AppendBackslash(path);
    EXPECT_EQ(path, L"/maps/");
    path = L"\\Storage\\";
    AppendBackslash(path);
    EXPECT_EQ(path, L"\\Storage\\");

    EXPECT_EQ(RemoveTrailingBackslash(L"/maps/"), L"/maps");
    EXPECT_EQ(RemoveTrailingBackslash(L"/maps//"), L"/maps/"); // one only
    EXPECT_EQ(RemoveTrailingBackslash(L"\\maps\\"), L"\\maps");
    EXPECT_EQ(RemoveTrailingBackslash(L""), L"");
    EXPECT_EQ(ExtractFileDirTrimmed(L"/maps//alps.dat"), L"/maps");
}

TEST(FileHelpersTest, FileExistsOnlyForReadableRegularFiles) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.txt", "x");
    EXPECT_TRUE(FileExists(W(dir / "a.txt")));
    EXPECT_FALSE(FileExists(W(dir / "missing.txt")));
    EXPECT_FALSE(FileExists(L""));
    EXPECT_FALSE(FileExists(W(dir.path()))); // a folder

    // A pipe must not be opened: the open would wait for a writer.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(FileExists(W(fifo)));

    // Non-ASCII names go to disk as UTF-8, whatever the process locale.
    const std::wstring umlaut = W(dir.path()) + L"/\u00d6hringen.dat";
    test::WriteFileBytes(dir / "\xc3\x96hringen.dat", "x");
    EXPECT_TRUE(FileExists(umlaut));
}

TEST(FileHelpersTest, IsDirectory) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.txt", "x");
    EXPECT_TRUE(IsDirectory(W(dir.path())));
    EXPECT_TRUE(IsDirectory(W(dir.path()) + L"/"));
    EXPECT_FALSE(IsDirectory(W(dir / "a.txt")));
    EXPECT_FALSE(IsDirectory(W(dir / "none")));
    EXPECT_FALSE(IsDirectory(L""));
}

TEST(FileHelpersTest, CreateFolderPathMakesMissingParents) {
    test::TempDir dir;
    const std::wstring deep = W(dir.path()) + L"/a/b/c/";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(IsDirectory(W(dir / "a/b/c")));
    EXPECT_TRUE(CreateFolderPath(deep)); // existing: nothing to do
    EXPECT_TRUE(CreateFolderPath(L""));

    // A file in the way cannot become a folder.
    test::WriteFileBytes(dir / "file", "x");
    EXPECT_FALSE(CreateFolderPath(W(dir / "file")));
    EXPECT_FALSE(CreateFolderPath(W(dir / "file") + L"/sub"));
    EXPECT_FALSE(IsDirectory(W(dir / "file")));
}

TEST(FileHelpersTest, CreateFolderPathRelativeToTheWorkingFolder) {
    test::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(CreateFolderPath(L"x/y"));
    fs::current_path(before);
    EXPECT_TRUE(fs::is_directory(dir / "x/y"));
}

TEST(FileHelpersTest, SpecialFolders) {
    test::TempDir dir;
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    const std::wstring documents = GetSpecialFolder(kSpecialFolderPersonal);
    if (old != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(documents, W(dir / "mZelmar") + L"/");
    EXPECT_TRUE(IsDirectory(documents));
    EXPECT_EQ(GetSpecialFolder(0), L"");
    EXPECT_EQ(GetSpecialFolder(-1), L"");
}

TEST(FileHelpersTest, ModulePathIsThisProgram) {
    std::wstring folder, file;
    ASSERT_TRUE(GetModulePath(folder, file));
    EXPECT_EQ(file, L"core_io");
    EXPECT_TRUE(IsDirectory(folder));
    EXPECT_NE(folder.back(), L'/');
    EXPECT_TRUE(FileExists(folder + L"/" + file));
}

} // namespace
