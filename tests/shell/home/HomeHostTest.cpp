#include "shell/home/gui/HomeHost.h"
#include "shell/common/TodayRegistration.h"
#include "shell/home/TodayItems.h"

#include "support/DialogDriving.h"
#include "support/Eventually.h"
#include "support/RegSandbox.h"
#include "support/RunTool.h"
#include "support/Snapshot.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::wstring& text) {
    return QString::fromStdWString(text).toStdString();
}

// Every key and value of a registry root, one line each, in a fixed order.
void ListKey(plat::Registry& registry, const std::wstring& key, const std::string& prefix,
             std::vector<std::string>& out) {
    out.push_back(prefix + "[" + Utf8(key) + "]");
    std::vector<plat::RegValueInfo> values;
    registry.EnumValues(key, values);
    for (const plat::RegValueInfo& value : values) {
        std::string line = prefix + "[" + Utf8(key) + "] " + Utf8(value.name) + " = ";
        std::uint32_t number = 0;
        std::wstring text;
        std::vector<std::uint8_t> bytes;
        if (registry.GetDword(key, value.name, number)) {
            line += std::to_string(number);
        } else if (registry.GetString(key, value.name, text)) {
            line += "\"" + Utf8(text) + "\"";
        } else if (registry.GetBinary(key, value.name, bytes)) {
            line += std::to_string(bytes.size()) + " bytes";
        }
        out.push_back(line);
    }
    std::vector<std::wstring> keys;
    registry.EnumKeys(key, keys);
    for (const std::wstring& sub : keys) {
        ListKey(registry, key.empty() ? sub : key + L"\\" + sub, prefix, out);
    }
}

// Files and folders under a folder (relative, with the size of files), sorted.
void ListFolder(const fs::path& folder, const std::string& prefix, std::vector<std::string>& out) {
    std::error_code error;
    if (!fs::exists(folder, error)) {
        return;
    }
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file()) {
            lines.push_back(prefix + name + " " + std::to_string(entry.file_size()));
        } else {
            lines.push_back(prefix + name + "/");
        }
    }
    std::sort(lines.begin(), lines.end());
    out.insert(out.end(), lines.begin(), lines.end());
}

// Pixels of the rectangle darker than the home screen's light background: drawn text and icon.
int DarkPixels(const QImage& image, const QRect& rect) {
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return n;
}

bool WaitFor(const std::function<bool()>& done) {
    return test::Eventually([&] {
        QCoreApplication::processEvents();
        return done();
    });
}

class HomeHostTest : public ::testing::Test {
protected:
    plat::Registry& User() { return plat::Registry::Root(plat::RegRoot::CurrentUser); }

    test::RegSandbox m_sandbox;
};

TEST_F(HomeHostTest, ListsOnlyEnabledLibraryItemsWithAbsolutePaths) {
    struct Case {
        const wchar_t* name;
        std::uint32_t type;
        std::uint32_t enabled;
        const wchar_t* dll; // null: no value
        bool listed;
    };
    const Case cases[] = {
        {L"\"A shown\"", 4, 1, L"/opt/a/item.so", true},
        {L"\"B disabled\"", 4, 0, L"/opt/b/item.so", false},
        {L"\"C other type\"", 2, 1, L"/opt/c/item.so", false},
        {L"\"D relative\"", 4, 1, L"item.so", false},
        {L"\"E no library\"", 4, 1, nullptr, false},
        {L"\"F empty\"", 4, 1, L"", false},
        {L"\"G folder only\"", 4, 1, L"/opt/g/", false},
        {L"\"H shown\"", 4, 2, L"/opt/h/../h/item.so", true},
    };
    for (const Case& c : cases) {
        const std::wstring key = std::wstring(kTodayItemsKey) + L"\\" + c.name;
        ASSERT_TRUE(User().SetDword(key, L"Type", c.type));
        ASSERT_TRUE(User().SetDword(key, L"Enabled", c.enabled));
        if (c.dll != nullptr) {
            ASSERT_TRUE(User().SetString(key, L"DLL", c.dll));
        }
    }
    const std::vector<shell::TodayItemEntry> items = shell::EnabledTodayItems(User());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, L"\"A shown\"");
    EXPECT_EQ(items[0].library, fs::path("/opt/a/item.so"));
    EXPECT_EQ(items[1].name, L"\"H shown\"");
    EXPECT_EQ(items[1].library, fs::path("/opt/h/item.so"));
}

TEST_F(HomeHostTest, NoItemsWithoutTheKey) {
    EXPECT_TRUE(shell::EnabledTodayItems(User()).empty());
    CHomeHost host;
    host.resize(240, 320);
    host.Reload();
    EXPECT_EQ(host.ItemCount(), 0);
    EXPECT_TRUE(host.LoadErrors().empty());
    const QImage picture = test::Picture(&host);
    EXPECT_EQ(DarkPixels(picture, picture.rect()), 0);
}

TEST_F(HomeHostTest, AnUntrustedLibraryIsNotLoaded) {
    // A library in a folder that others may write to could be anybody's code.
    const fs::path folder = m_sandbox.Dir() / "open";
    fs::create_directories(folder);
    fs::copy_file(fs::path(ZEL_BIN_DIR) / "mZMToday.so", folder / "mZMToday.so");
    fs::permissions(folder, fs::perms::others_write | fs::perms::group_write,
                    fs::perm_options::add);
    const std::wstring key = std::wstring(kTodayItemKey);
    ASSERT_TRUE(User().SetDword(key, L"Type", 4));
    ASSERT_TRUE(User().SetDword(key, L"Enabled", 1));
    ASSERT_TRUE(User().SetString(key, L"DLL", (folder / "mZMToday.so").wstring()));
    CHomeHost host;
    host.resize(240, 320);
    host.Reload();
    EXPECT_EQ(host.ItemCount(), 0);
    ASSERT_EQ(host.LoadErrors().size(), 1u);
}

// The whole way: the installer copies the program folder and its hooks register the item, the
// home screen shows it, a tap starts the program, and removal takes back exactly what
// installation added.
class HomeEndToEndTest : public HomeHostTest {
protected:
    fs::path Prefix() const { return m_sandbox.Dir() / "prefix"; }
    fs::path DataHome() const { return m_sandbox.Dir() / "data"; }

    std::vector<std::string> Listing() {
        std::vector<std::string> out;
        ListKey(User(), L"", "user ", out);
        ListKey(plat::Registry::Root(plat::RegRoot::LocalMachine), L"", "machine ", out);
        ListFolder(Prefix(), "prefix/", out);
        ListFolder(DataHome(), "data/", out);
        return out;
    }

    test::ToolOutput Install(bool uninstall) {
        const std::string script = std::string(ZEL_SOURCE_DIR) + "/scripts/install";
        const std::string bin = std::string("--bin=") + ZEL_BIN_DIR;
        const std::string prefix = "--prefix=" + Prefix().string();
        if (uninstall) {
            return test::RunTool({"python3", script, bin, prefix, "--uninstall"});
        }
        return test::RunTool({"python3", script, bin, prefix});
    }
};

TEST_F(HomeEndToEndTest, InstallShowTapAndUninstall) {
    // What was there before: another program's item, which nobody may switch off, and the
    // program's own path as the program writes it at start-up, here the recording test program.
    const std::wstring other = std::wstring(kTodayItemsKey) + L"\\\"Other Vendor\"";
    ASSERT_TRUE(User().SetDword(other, L"Type", 4));
    ASSERT_TRUE(User().SetDword(other, L"Enabled", 1));
    ASSERT_TRUE(User().SetString(other, L"DLL", L"/nonexistent/other.so"));
    const fs::path marker = m_sandbox.Dir() / "started.txt";
    test::EnvVar recordTo("ZEL_RECORD_START_FILE", marker.string());
    plat::Registry& machine = plat::Registry::Root(plat::RegRoot::LocalMachine);
    ASSERT_TRUE(machine.SetString(L"SOFTWARE\\Tarvesk\\mZelmar", L"ProgramFolder",
                                  fs::path(ZEL_RECORD_START).parent_path().wstring() + L"/"));
    ASSERT_TRUE(machine.SetString(L"SOFTWARE\\Tarvesk\\mZelmar", L"ProgramFile",
                                  fs::path(ZEL_RECORD_START).filename().wstring()));
    const std::vector<std::string> before = Listing();

    const test::ToolOutput installed = Install(false);
    ASSERT_EQ(installed.status, 0) << installed.text;
    ASSERT_NE(Listing(), before);
    const std::vector<shell::TodayItemEntry> items = shell::EnabledTodayItems(User());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, L"\"Other Vendor\"");
    EXPECT_EQ(items[1].name, kTodayItemName);
    EXPECT_TRUE(fs::is_regular_file(items[1].library)) << items[1].library;
    EXPECT_EQ(fs::weakly_canonical(items[1].library)
                  .string()
                  .rfind(fs::weakly_canonical(Prefix()).string(), 0),
              0u)
        << "the item is registered where the installer put it";

    {
        CHomeHost host;
        for (const QSize size : {QSize(240, 320), QSize(480, 640)}) {
            host.resize(size);
            host.Reload();
            ASSERT_EQ(host.ItemCount(), 1) << "the other vendor's library does not exist";
            EXPECT_EQ(host.ItemName(0), kTodayItemName);
            EXPECT_EQ(host.LoadErrors().size(), 1u);
            const QRect strip = host.ItemRect(0);
            EXPECT_EQ(strip, QRect(0, 0, size.width(), size.width() == 240 ? 20 : 40));
            const QImage picture = test::Picture(&host);
            test::WriteSnapshot(picture, "HomeHost_" + std::to_string(size.width()) + "x" +
                                             std::to_string(size.height()));
            EXPECT_GT(DarkPixels(picture, strip), 20) << "the item's name is drawn";
            EXPECT_EQ(DarkPixels(picture, QRect(0, strip.bottom() + 1, size.width(),
                                                size.height() - strip.height())),
                      0)
                << "nothing is drawn beside the item";
        }

        // A tap below the item reaches nobody; a tap on it starts the program.
        QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseClick(&host, Qt::LeftButton, {}, host.ItemRect(0).center());
        EXPECT_TRUE(WaitFor([&] { return fs::exists(marker); }));
        EXPECT_TRUE(WaitFor([&] { return !test::ReadFileBytes(marker).empty(); }));
        // One start, of the registered program, with no arguments of its own.
        const std::string started = test::ReadFileBytes(marker);
        EXPECT_EQ(std::count(started.begin(), started.end(), '\n'), 1) << started;
        EXPECT_EQ(started.rfind("1 ", 0), 0u) << started;
        EXPECT_NE(started.find(fs::path(ZEL_RECORD_START).filename().string()), std::string::npos)
            << started;

        const test::ToolOutput removed = Install(true);
        ASSERT_EQ(removed.status, 0) << removed.text;
        // The host watches the registry and lets the removed item go by itself.
        EXPECT_TRUE(WaitFor([&] { return host.ItemCount() == 0; }));
    }
    fs::remove(marker);

    EXPECT_EQ(Listing(), before);
}

} // namespace
