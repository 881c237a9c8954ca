#include "config/store/ZelRegConfig.h"

#include "config/glide/GliderPolar.h"
#include "platform/os/Registry.h"
#include "support/Capabilities.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using plat::Registry;
using plat::RegKind;

namespace {

constexpr const char* kRoleVariable = "ZEL_REGCONFIG_ROLE";

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::vector<CConfigItem> Items(int n) {
    std::vector<CConfigItem> items;
    for (int i = 0; i < n; ++i) {
        items.push_back({i, 45000 + i, L"entry " + std::to_wstring(i), 0.5 * i});
    }
    return items;
}

// ---- values that one process writes and another reads --------------------------------------

FillValue SampleFill() {
    FillValue fill;
    fill.pen = {0, 2, 2, Rgb(0x10, 0x20, 0x30)};
    fill.brush = {kBrushSolid, Rgb(0xFF, 0xFF, 0), 0};
    return fill;
}

CGliderPolar SamplePolar() {
    CGliderPolar polar = CGliderPolar::Default();
    polar.name = L"ASW 28";
    polar.a = 0.0015;
    polar.flags = CGliderPolar::kFlagUser;
    return polar;
}

bool WriteSamples(CZelConfig& store, std::wstring_view section) {
    FontValue font;
    font.logFont.height = -11;
    font.logFont.faceName = L"DejaVu Sans";
    font.color = Rgb(1, 2, 3);
    ColorSchemeValue scheme;
    scheme.name = L"Alpen \u00e4";
    scheme.colors.fill(Rgb(9, 8, 7));
    return store.WriteInt(section, L"Int", -7) && store.WriteBool(section, L"Bool", true) &&
           store.WriteString(section, L"Text", L"H\u00f6he \U0001D11E \"q\" \\ \n") &&
           store.WriteDouble(section, L"Double", 1.0 / 3.0) &&
           store.WriteAngle(section, L"Angle", 1.0) &&
           store.WriteBinary(section, L"Bytes", std::vector<std::uint8_t>{0, 0xFF, 0x80}) &&
           store.WriteFont(section, L"Font", font) &&
           store.WriteZoomFillStyle(section, L"Fill", 2500.0, SampleFill(), 3) &&
           store.WriteRect(section, L"Rect", {-1, -2, 300, 400}) &&
           store.WritePolar(section, L"Polar", SamplePolar()) &&
           store.WriteColorScheme(section, L"Scheme", scheme) &&
           store.WriteItemList(std::wstring(section) + L"List", Items(4), false) &&
           store.WriteStringIn(section, CZelConfig::MapSymKey(7), L"Name", L"Glider") &&
           store.WriteContextRect(L"Rect", {1, 2, 3, 4}) && store.WriteContextInt(L"Anchor", 5);
}

// Empty when the store holds the samples, else the first that differs.
std::string CheckSamples(CZelConfig& store, std::wstring_view section) {
    if (store.GetInt(section, L"Int", 0) != -7) {
        return "Int";
    }
    if (!store.GetBool(section, L"Bool", false)) {
        return "Bool";
    }
    if (store.GetString(section, L"Text", L"") != L"H\u00f6he \U0001D11E \"q\" \\ \n") {
        return "Text";
    }
    if (store.GetDouble(section, L"Double", 0.0) != 1.0 / 3.0) {
        return "Double";
    }
    if (std::abs(store.GetAngle(section, L"Angle", 0.0) - 1.0) > 1e-15) {
        return "Angle";
    }
    std::vector<std::uint8_t> bytes;
    if (!store.GetBinary(section, L"Bytes", bytes) ||
        bytes != std::vector<std::uint8_t>{0, 0xFF, 0x80}) {
        return "Bytes";
    }
    FontValue font;
    store.GetFont(section, L"Font", font);
    if (font.logFont.faceName != L"DejaVu Sans" || font.logFont.height != -11 ||
        font.color != Rgb(1, 2, 3)) {
        return "Font";
    }
    double zoom = 0.0;
    FillValue fill;
    std::int32_t style = 0;
    bool penMissing = true;
    bool brushMissing = true;
    store.GetZoomFillStyle(section, L"Fill", zoom, fill, style, penMissing, brushMissing);
    if (zoom != 2500.0 || !(fill == SampleFill()) || style != 3 || penMissing || brushMissing) {
        return "Fill";
    }
    const ScreenRect rect = store.GetRect(section, L"Rect", {});
    if (rect.left != -1 || rect.top != -2 || rect.right != 300 || rect.bottom != 400) {
        return "Rect";
    }
    CGliderPolar polar;
    if (!store.GetPolar(section, L"Polar", polar) || !(polar == SamplePolar())) {
        return "Polar";
    }
    ColorSchemeValue scheme;
    if (!store.GetColorScheme(section, L"Scheme", scheme) || scheme.name != L"Alpen \u00e4" ||
        scheme.colors[49] != Rgb(9, 8, 7)) {
        return "Scheme";
    }
    std::vector<CConfigItem> items;
    if (!store.GetItemList(std::wstring(section) + L"List", items) || items != Items(4)) {
        return "List";
    }
    const bool group =
        store.GetStringIn(section, CZelConfig::MapSymKey(7), L"Name", L"") == L"Glider" &&
        store.GetContextRect(L"Rect", {}).right == 3 && store.GetContextInt(L"Anchor", 0) == 5;
    store.ResetContext();
    return group ? "" : "Context";
}

// ---- child processes ------------------------------------------------------------------------

int RunRole(const std::string& role) {
    CZelRegConfig store;
    if (role == "read") {
        // Reads what the parent wrote, then writes the samples once more for the parent.
        if (!CheckSamples(store, L"FromParent").empty()) {
            return 10;
        }
        return WriteSamples(store, L"FromChild") ? 0 : 20;
    }
    if (role == "readonly" || role == "nofolder") {
        // As a user whose file permissions bind: the tests run as root.
        if (!test::DropEffectiveCapabilities()) {
            return 2;
        }
        const std::int32_t before = role == "readonly" ? 1 : 0;
        if (store.WriteInt(L"System", L"Count", 2) || store.LastWriteStatus().Error() != EACCES) {
            return 3;
        }
        if (store.WriteFont(L"System", L"Font", FontValue{}) ||
            store.WriteItemList(L"List", Items(3), false)) {
            return 4;
        }
        if (store.GetInt(L"System", L"Count", 0) != before) {
            return 5;
        }
        std::vector<CConfigItem> items;
        if (!store.GetItemList(L"List", items) || items.size() != (before != 0 ? 5u : 0u)) {
            return 6;
        }
        // A missing section reads its defaults, though its key cannot be made.
        if (store.GetInt(L"Fresh", L"X", 8) != 8 ||
            store.GetRegistry().KeyExists(CZelRegConfig::SectionKey(L"Fresh"))) {
            return 7;
        }
        if (store.Problem() != "Settings file " + store.GetRegistry().FilePath().string() +
                                   " cannot be written (" + ErrorText(EACCES) +
                                   "); changes are not saved") {
            return 8;
        }
        if (role == "readonly") {
            // What the store holds already is there as asked; that write is no failure, nor
            // does it hide the one before.
            if (!store.WriteInt(L"System", L"Count", 1) ||
                store.LastWriteStatus().Error() != EACCES) {
                return 9;
            }
        }
        // Open starts afresh.
        if (store.Open(L"") != 1 || !store.LastWriteStatus().IsOk() || !store.Problem().empty()) {
            return 10;
        }
        return 0;
    }
    return 99;
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

class ZelRegConfigTest : public testing::Test {
protected:
    // Runs a role in a child process while path has the given mode (then 0700 or 0600 again);
    // its exit status, and in said what it wrote to stderr.
    int RunWhileModeIs(const fs::path& path, fs::perms mode, const std::string& role,
                       std::string& said) {
        const fs::perms usual = fs::is_directory(path) ? fs::perms(0700) : fs::perms(0600);
        fs::permissions(path, mode);
        int status = -1;
        said = test::RunRoleCapturingStderr(kRoleVariable, role, m_sandbox.Dir() / "stderr.txt",
                                            status);
        fs::permissions(path, usual);
        return status;
    }

    test::RegSandbox m_sandbox;
    Registry& m_reg = m_sandbox.UserRegistry();
    const fs::path m_file = m_sandbox.UserRegistryFile();
    CZelRegConfig m_store;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TEST_F(ZelRegConfigTest, SectionsAreKeysBelowTheProgramKeyOfTheUsersRegistry) {
    EXPECT_EQ(m_store.GetName(), L"RegConfig");
    EXPECT_EQ(&m_store.GetRegistry(), &m_reg);
    EXPECT_EQ(m_file, m_sandbox.Dir() / "config" / "Tarvesk" / "HKEY_CURRENT_USER.reg");
    EXPECT_EQ(CZelRegConfig::SectionKey(L"Config"), L"software\\Tarvesk\\mZelmar\\Config");

    ASSERT_TRUE(m_store.WriteString(L"Config", L"ConfigFile", L"Profil.xml"));
    ASSERT_TRUE(m_store.WriteInt(L"Flags", L"Recover", 1));
    ASSERT_TRUE(m_store.WriteBool(L"Flags", L"Simulate", true));
    ASSERT_TRUE(m_store.WriteDouble(L"Flags", L"Ratio", 0.5));
    ASSERT_TRUE(m_store.WriteBinary(L"Flags", L"Block", std::vector<std::uint8_t>{1, 2}));

    // Another copy of the registry code on the same file, as a plug-in has, sees them at
    // once: every write went to the file.
    Registry other(m_file);
    std::vector<std::wstring> sections;
    ASSERT_TRUE(other.EnumKeys(L"SOFTWARE\\TARVESK\\MZELMAR", sections));
    EXPECT_EQ(sections, (std::vector<std::wstring>{L"Config", L"Flags"}));
    std::vector<plat::RegValueInfo> values;
    ASSERT_TRUE(other.EnumValues(L"software\\Tarvesk\\mZelmar\\Flags", values));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].name, L"Recover");
    EXPECT_EQ(values[0].kind, RegKind::Dword);
    EXPECT_EQ(values[1].kind, RegKind::Dword);
    EXPECT_EQ(values[2].kind, RegKind::Binary);
    EXPECT_EQ(values[3].kind, RegKind::Binary);
    std::wstring text;
    ASSERT_TRUE(other.GetString(L"software\\Tarvesk\\mZelmar\\Config", L"configfile", text));
    EXPECT_EQ(text, L"Profil.xml");
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(other.GetBinary(L"software\\Tarvesk\\mZelmar\\Flags", L"Ratio", bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F}));
    EXPECT_EQ(other.LastFileState(), Registry::FileState::Ok);

    // Writing what is there already leaves the file alone.
    const std::string before = test::ReadFileBytes(m_file);
    const auto stamp = fs::last_write_time(m_file);
    ASSERT_TRUE(m_store.WriteInt(L"flags", L"RECOVER", 1));
    EXPECT_EQ(test::ReadFileBytes(m_file), before);
    EXPECT_EQ(fs::last_write_time(m_file), stamp);
}

TEST_F(ZelRegConfigTest, ReadingASectionMakesItsKey) {
    EXPECT_EQ(m_store.GetInt(L"Fresh", L"Missing", 4), 4);
    EXPECT_TRUE(m_reg.KeyExists(CZelRegConfig::SectionKey(L"Fresh")));
    std::vector<plat::RegValueInfo> values;
    ASSERT_TRUE(m_reg.EnumValues(CZelRegConfig::SectionKey(L"Fresh"), values));
    EXPECT_TRUE(values.empty());

    // Every kind of read does, the context reads included.
    EXPECT_EQ(m_store.GetStringIn(L"Symbols1", CZelConfig::MapSymKey(1), L"Name", L"d"), L"d");
    std::vector<CConfigItem> items;
    EXPECT_TRUE(m_store.GetItemList(L"Zoom", items));
    FontValue font;
    m_store.GetFont(L"Fonts", L"Label", font);
    std::vector<std::wstring> sections;
    ASSERT_TRUE(m_reg.EnumKeys(CZelRegConfig::kProgramKey, sections));
    EXPECT_EQ(sections, (std::vector<std::wstring>{L"Fonts", L"Fresh", L"Symbols1", L"Zoom"}));

    // A value of another kind is no missing section: nothing changes.
    ASSERT_TRUE(m_store.WriteString(L"Config", L"Page", L"3"));
    const std::string before = test::ReadFileBytes(m_file);
    EXPECT_EQ(m_store.GetInt(L"Config", L"Page", 1), 1);
    EXPECT_EQ(test::ReadFileBytes(m_file), before);
}

// A section name is one key below the program's key; one that would reach another key (the
// program's key itself, whose deletion would take every setting) is refused.
TEST_F(ZelRegConfigTest, SectionNamesThatAreNotOneKeyNameAreRefused) {
    ASSERT_TRUE(m_store.WriteInt(L"Config", L"Page", 3));
    ASSERT_TRUE(m_reg.SetDword(CZelRegConfig::kProgramKey, L"AtProgramKey", 1));
    const std::wstring tooLong(Registry::kMaxKeyNameLength + 1, L's');
    for (const std::wstring& section :
         {std::wstring(), std::wstring(L"\\"), std::wstring(L"\\\\"), std::wstring(L"A\\B"),
          std::wstring(L"Config\\"), std::wstring(L"\\Config"), tooLong}) {
        SCOPED_TRACE(std::string(section.begin(), section.end()).substr(0, 20));
        EXPECT_EQ(m_store.GetInt(section, L"Page", 9), 9);
        EXPECT_EQ(m_store.GetInt(section, L"AtProgramKey", 9), 9);
        EXPECT_FALSE(m_store.WriteInt(section, L"Page", 4));
        EXPECT_FALSE(m_store.DeleteValue(section, std::nullopt));
        EXPECT_FALSE(m_store.DeleteValue(section, L"AtProgramKey"));
    }
    EXPECT_TRUE(m_store.WriteInt(L"Config", L"Other", 1));
    EXPECT_TRUE(m_store.LastWriteStatus().IsOk()); // a refused name says nothing of the file
    EXPECT_EQ(m_store.GetInt(L"Config", L"Page", 0), 3);
    std::uint32_t d = 0;
    EXPECT_TRUE(m_reg.GetDword(CZelRegConfig::kProgramKey, L"AtProgramKey", d));
    std::vector<std::wstring> keys;
    ASSERT_TRUE(m_reg.EnumKeys(CZelRegConfig::kProgramKey, keys));
    EXPECT_EQ(keys, std::vector<std::wstring>{L"Config"});
}

TEST_F(ZelRegConfigTest, NamesAndValuesBeyondTheRegistrysLimitsAreRefused) {
    const std::wstring longName(Registry::kMaxValueNameLength + 1, L'n');
    EXPECT_FALSE(m_store.WriteInt(L"S", longName, 1));
    EXPECT_FALSE(
        m_store.WriteString(L"S", L"Text", std::wstring(Registry::kMaxStringLength + 1, L'x')));
    EXPECT_FALSE(m_store.WriteBinary(L"S", L"Bytes",
                                     std::vector<std::uint8_t>(Registry::kMaxBinaryLength + 1)));
    EXPECT_FALSE(m_store.DeleteValue(L"S", longName));
    EXPECT_EQ(m_store.GetInt(L"S", longName, 5), 5);

    // The longest that fit are taken.
    const std::wstring longest(Registry::kMaxValueNameLength, L'n');
    EXPECT_TRUE(m_store.WriteInt(L"S", longest, 1));
    EXPECT_EQ(m_store.GetInt(L"S", longest, 0), 1);
    EXPECT_TRUE(m_store.LastWriteStatus().IsOk());
}

// The registry store's Create writes the stamp into the registry as it stands: the other
// settings kept there (profile location, flags, symbols) stay.
TEST_F(ZelRegConfigTest, CreateKeepsWhatTheRegistryHolds) {
    ASSERT_TRUE(m_store.WriteString(L"Config", L"ConfigFile", L"a.xml"));
    ASSERT_TRUE(m_store.WriteString(L"Version", L"Version", L"1.0"));
    EXPECT_EQ(m_store.Create(L"CONFIG"), 1);
    EXPECT_EQ(m_store.GetString(L"Config", L"ConfigFile", L""), L"a.xml");
    EXPECT_EQ(m_store.GetString(L"Version", L"Version", L""), L"2.3");
    EXPECT_EQ(m_store.Open(L"unused"), 1);
    EXPECT_EQ(m_store.Save(L"unused"), 1);
    EXPECT_EQ(m_store.Close(), 1);
}

TEST_F(ZelRegConfigTest, SecondProcessReadsWhatTheFirstWrote) {
    ASSERT_TRUE(WriteSamples(m_store, L"FromParent"));
    ASSERT_EQ(CheckSamples(m_store, L"FromParent"), "");
    const pid_t child = test::SpawnRole(kRoleVariable, "read");
    ASSERT_GT(child, 0);
    EXPECT_EQ(test::WaitChild(child), 0) << "10: the child read wrong; 20: it could not write";
    // This process read the file before; it sees what the child wrote.
    EXPECT_EQ(CheckSamples(m_store, L"FromChild"), "");
    EXPECT_FALSE(m_store.FoundDamaged());
    EXPECT_EQ(m_store.Problem(), "");
}

// The store file damaged between two writes (a disk error, another program): the registry
// keeps it aside, what it held reads as defaults, and the store says so.
TEST_F(ZelRegConfigTest, FileDamagedBetweenWritesReadsDefaultsAndSaysSo) {
    ASSERT_TRUE(m_store.WriteInt(L"System", L"Page", 3));
    ASSERT_TRUE(m_store.WriteString(L"Config", L"ConfigFile", L"a.xml"));
    EXPECT_FALSE(m_store.FoundDamaged());
    std::string damaged = test::ReadFileBytes(m_file);
    damaged[damaged.size() / 2] ^= 0x04; // one flipped bit fails the file's check
    test::WriteFileBytes(m_file, damaged);

    ASSERT_TRUE(m_store.WriteInt(L"System", L"Zoom", 5));
    EXPECT_TRUE(m_store.FoundDamaged());
    EXPECT_EQ(test::ReadFileBytes(fs::path(m_file.string() + ".bad")), damaged);
    EXPECT_EQ(m_store.GetInt(L"System", L"Page", 1), 1);
    EXPECT_EQ(m_store.GetString(L"Config", L"ConfigFile", L"default.xml"), L"default.xml");
    EXPECT_EQ(m_store.GetInt(L"System", L"Zoom", 0), 5);
    EXPECT_EQ(m_store.Problem(), "Settings file " + m_file.string() +
                                     " was damaged and is kept as " + m_file.string() +
                                     ".bad; the settings it held are back at their defaults");

    // Open starts afresh; a sound file finds nothing to say.
    EXPECT_EQ(m_store.Open(L""), 1);
    EXPECT_FALSE(m_store.FoundDamaged());
    EXPECT_EQ(m_store.GetInt(L"System", L"Zoom", 0), 5);
    EXPECT_FALSE(m_store.FoundDamaged());
    EXPECT_EQ(m_store.Problem(), "");
}

TEST_F(ZelRegConfigTest, FileDamagedBeforeTheFirstReadReadsDefaultsAndSaysSo) {
    ASSERT_TRUE(m_store.WriteInt(L"System", L"Page", 3));
    const std::string good = test::ReadFileBytes(m_file);
    const std::string damaged = good.substr(0, good.size() - 3); // cut short

    // The first read finds the damage; making the section's key moves the file aside.
    test::WriteFileBytes(m_file, damaged);
    CZelRegConfig fresh(L"RegConfig");
    EXPECT_EQ(fresh.GetInt(L"Config", L"Page", 1), 1);
    EXPECT_TRUE(fresh.FoundDamaged());
    EXPECT_EQ(fresh.GetInt(L"System", L"Page", 1), 1);
    EXPECT_EQ(test::ReadFileBytes(fs::path(m_file.string() + ".bad")), damaged);
    EXPECT_EQ(fresh.Problem(), "Settings file " + m_file.string() + " was damaged and is kept as " +
                                   m_file.string() +
                                   ".bad; the settings it held are back at their defaults");

    // Damage that no write has moved aside yet: the file is still the damaged one.
    test::WriteFileBytes(m_file, damaged);
    EXPECT_EQ(fresh.Open(L""), 1);
    EXPECT_FALSE(fresh.DeleteValue(L"Config", std::nullopt));
    EXPECT_TRUE(fresh.FoundDamaged());
    EXPECT_EQ(fresh.Problem(), "Settings file " + m_file.string() +
                                   " is damaged; the settings it held are back at their defaults");
    EXPECT_EQ(test::ReadFileBytes(m_file), damaged);
}

// A store file the user made read-only: writes fail and say why, reads go on; a shorter item
// list is not reported as written while the longer one stays.
TEST_F(ZelRegConfigTest, ReadOnlyStoreFailsWritesAndReadsOn) {
    ASSERT_TRUE(m_store.WriteInt(L"System", L"Count", 1));
    ASSERT_TRUE(m_store.WriteItemList(L"List", Items(5), false));
    const std::string before = test::ReadFileBytes(m_file);
    std::string said;
    EXPECT_EQ(RunWhileModeIs(m_file, fs::perms(0444), "readonly", said), 0) << said;
    EXPECT_EQ(test::ReadFileBytes(m_file), before);
}

TEST_F(ZelRegConfigTest, SettingsFolderWithoutWriteRightsFailsWrites) {
    std::string said;
    EXPECT_EQ(RunWhileModeIs(m_file.parent_path(), fs::perms(0555), "nofolder", said), 0) << said;
    EXPECT_FALSE(fs::exists(m_file));
}

// A settings folder that cannot be made at all (a file where it should be) fails every write
// with its reason, even for root; reads give their defaults.
TEST_F(ZelRegConfigTest, SettingsFolderThatCannotBeMadeFailsWrites) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "Tarvesk", "a file, not a folder");
    test::EnvVar config("XDG_CONFIG_HOME", dir.path().string());
    CZelRegConfig store(L"RegConfig");
    EXPECT_FALSE(store.WriteInt(L"System", L"Page", 3));
    EXPECT_EQ(store.LastWriteStatus().Error(), ENOTDIR);
    EXPECT_FALSE(store.WriteFont(L"Fonts", L"Label", FontValue{}));
    EXPECT_FALSE(store.WriteItemList(L"Zoom", Items(2), false));
    EXPECT_EQ(store.Create(L"CONFIG"), 0);
    EXPECT_EQ(store.GetInt(L"System", L"Page", 7), 7);
    EXPECT_EQ(store.GetString(L"Version", L"Version", L"none"), L"none");
    EXPECT_FALSE(store.FoundDamaged());
    EXPECT_EQ(store.Problem(), "Settings file " + store.GetRegistry().FilePath().string() +
                                   " cannot be written (" + ErrorText(ENOTDIR) +
                                   "); changes are not saved");
    EXPECT_EQ(test::ReadFileBytes(dir / "Tarvesk"), "a file, not a folder");
}
