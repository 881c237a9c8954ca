// ctest-labels: threads
#include "platform/os/Registry.h"

#include "platform/os/File.h"
#include "support/Capabilities.h"
#include "support/ChildProcess.h"
#include "support/EnvVar.h"
#include "support/KilledSave.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using plat::File;
using plat::Registry;
using plat::RegKind;
using plat::RegRoot;
using plat::RegValueInfo;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---------------------------------------------------------------------------------------------
// Values every test can check in any process

struct Sample {
    std::wstring key;
    std::wstring name;
    RegKind kind;
    std::uint32_t dword = 0;
    std::wstring text;
    Bytes bytes;
};

std::vector<Sample> Samples() {
    const std::wstring config = L"Tarvesk\\mZelmar\\Config";
    Bytes all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(255 - i);
    }
    const std::wstring odd{static_cast<wchar_t>(0xD800),
                           static_cast<wchar_t>(0xDFFF),
                           static_cast<wchar_t>(0x110000),
                           static_cast<wchar_t>(-1),
                           L'\x7f',
                           L'\x01',
                           L'\0',
                           L'}',
                           L'{'};
    return {
        {config, L"Zero", RegKind::Dword, 0, {}, {}},
        {config, L"Max", RegKind::Dword, 0xFFFFFFFFu, {}, {}},
        {config, L"EmptyText", RegKind::String, 0, L"", {}},
        {config,
         L"Tricky",
         RegKind::String,
         0,
         std::wstring(L"quote \" backslash \\ \\u{41} newline \n cr \r tab \t nul ") +
             std::wstring(1, L'\0') + L" end",
         {}},
        {config,
         L"Unicode",
         RegKind::String,
         0,
         L"H\u00f6he \u00c4\u00d6\u00dc \u00df \u20ac "
         L"\U0001D11E \u65e5\u672c",
         {}},
        {config, L"Not Unicode", RegKind::String, 0, odd, {}},
        {config, L"", RegKind::String, 0, L"the key's default value", {}},
        {L"Tarvesk\\mZelmar\\Flags", L"Recover", RegKind::Dword, 1, {}, {}},
        {L"Tarvesk\\mZelmar\\SymDef", L"Blob", RegKind::Binary, 0, {}, all},
        {L"Tarvesk\\mZelmar\\SymDef", L"EmptyBlob", RegKind::Binary, 0, {}, {}},
        {L"SOFTWARE\\Microsoft\\Today\\Items\\\"Zelmar Roroze\"",
         L"Name = \"x\" \\ y",
         RegKind::String,
         0,
         L"K \"\" D S B END 0 00000000",
         {}},
        {L"", L"AtRoot", RegKind::Dword, 42, {}, {}},
    };
}

bool Put(Registry& reg, const Sample& s, const std::wstring& key) {
    switch (s.kind) {
    case RegKind::Dword:
        return reg.SetDword(key, s.name, s.dword);
    case RegKind::String:
        return reg.SetString(key, s.name, s.text);
    case RegKind::Binary:
        return reg.SetBinary(key, s.name, s.bytes);
    }
    return false;
}

// Empty when the registry holds exactly the sample under key, else what differs.
std::string Check(Registry& reg, const Sample& s, const std::wstring& key) {
    if (reg.ValueKind(key, s.name) != s.kind) {
        return "kind differs";
    }
    std::uint32_t d = 0;
    std::wstring t;
    Bytes b;
    switch (s.kind) {
    case RegKind::Dword:
        return reg.GetDword(key, s.name, d) && d == s.dword ? "" : "dword differs";
    case RegKind::String:
        return reg.GetString(key, s.name, t) && t == s.text ? "" : "text differs";
    case RegKind::Binary:
        return reg.GetBinary(key, s.name, b) && b == s.bytes ? "" : "bytes differ";
    }
    return "bad kind";
}

std::wstring ChildKey(std::size_t i) {
    return L"FromChild\\" + std::to_wstring(i);
}

// A large value whose contents tell which write it came from: a write torn in any way shows.
Bytes StressBlob(std::uint32_t i) {
    Bytes b(std::size_t{65536} * (1 + (i * 7) % 8));
    for (std::size_t j = 0; j < b.size(); ++j) {
        b[j] = static_cast<std::uint8_t>(i * 31 + j);
    }
    std::memcpy(b.data(), &i, sizeof i);
    return b;
}

// The write number a stress blob carries, or 0 when the blob is not one of them.
std::uint32_t StressNumber(const Bytes& b) {
    std::uint32_t i = 0;
    if (b.size() < sizeof i) {
        return 0;
    }
    std::memcpy(&i, b.data(), sizeof i);
    return i != 0 && b == StressBlob(i) ? i : 0;
}

// ---------------------------------------------------------------------------------------------
// Child processes: the test program started again with ZEL_REG_ROLE set runs one role before
// GoogleTest starts and exits with 0 on success.

constexpr const char* kRoleVariable = "ZEL_REG_ROLE";

int RunRole(const std::string& role) {
    Registry& reg = Registry::Root(RegRoot::CurrentUser);
    if (role == "verify") {
        // Reads what the parent wrote, then writes every sample once more for the parent.
        const auto samples = Samples();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!Check(reg, samples[i], samples[i].key).empty()) {
                return 10 + static_cast<int>(i);
            }
        }
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (!Put(reg, samples[i], ChildKey(i))) {
                return 50 + static_cast<int>(i);
            }
        }
        return 0;
    }
    if (role.rfind("burst:", 0) == 0) {
        const std::wstring prefix(role.begin() + 6, role.end());
        for (std::uint32_t i = 0; i < 30; ++i) {
            if (!reg.SetDword(L"Burst", prefix + std::to_wstring(i), i)) {
                return 1;
            }
        }
        return 0;
    }
    if (role == "readonly" || role == "nofolder") {
        // As a user whose file permissions bind: the tests run as root.
        if (!test::DropEffectiveCapabilities()) {
            return 2;
        }
        if (role == "nofolder") {
            std::fprintf(stderr, "%s\n", Registry::SettingsFolderProblem().c_str());
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (reg.SetDword(L"K", L"V", 2) || reg.SetString(L"K", L"New", L"text")) {
                return 3;
            }
        }
        if (reg.LastWriteError() != EACCES) {
            return 4;
        }
        // Reads go on: the store as it was, or an empty one where there is none.
        std::uint32_t d = 0;
        const bool read = reg.GetDword(L"K", L"V", d);
        const auto state = reg.LastFileState();
        if (role == "readonly" ? !read || d != 1 || state != Registry::FileState::Ok
                               : read || state != Registry::FileState::Missing) {
            return 5;
        }
        return 0;
    }
    if (role == "readonly-batch") {
        if (!test::DropEffectiveCapabilities()) {
            return 2;
        }
        Registry::Batch batch(reg);
        for (std::uint32_t i = 0; i < 50; ++i) {
            if (!reg.SetDword(L"K", L"V" + std::to_wstring(i), i)) {
                return 3; // the batch takes them; only its commit meets the file
            }
        }
        if (batch.Commit() || reg.LastWriteError() != EACCES) {
            return 4;
        }
        return 0;
    }
    if (role == "stress") {
        // Carries on from the last complete write; tells the parent on descriptor 3 once it
        // has written, then writes until it is killed.
        std::uint32_t i = 0;
        reg.GetDword(L"Stress", L"Count", i);
        for (bool told = false;; told = true) {
            ++i;
            if (!reg.SetBinary(L"Stress", L"Big", StressBlob(i)) ||
                !reg.SetDword(L"Stress", L"Count", i)) {
                return 1;
            }
            if (!told) {
                const char c = 1;
                if (::write(3, &c, 1) != 1) {
                    return 2;
                }
            }
        }
    }
    return 99;
}

const bool g_isChild = (test::RunRoleIfChild(kRoleVariable, RunRole), false);

// The registry tests' children run one role each.
pid_t Spawn(const std::string& role, int notifyFd = -1) {
    return test::SpawnRole(kRoleVariable, role, notifyFd);
}

// ---------------------------------------------------------------------------------------------
// Writing store files by hand

std::uint32_t Crc32(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : s) {
        c ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
    }
    return c ^ 0xFFFFFFFFu;
}

// The body with a correct trailer: only the body's own rules can reject it.
std::string Sealed(const std::string& body) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", Crc32(body));
    return body + "END " + std::to_string(body.size()) + " " + crc + "\n";
}

std::string ErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Runs a role and returns what it wrote to stderr; status gets its exit status.
std::string RunCapturingStderr(const std::string& role, const fs::path& scratch, int& status) {
    return test::RunRoleCapturingStderr(kRoleVariable, role, scratch, status);
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every test has its own configuration and data folders, never the real home.
class RegistryTest : public testing::Test {
protected:
    test::TempDir m_dir;
    test::EnvVar m_config{"XDG_CONFIG_HOME", (m_dir / "config").string()};
    test::EnvVar m_data{"XDG_DATA_HOME", (m_dir / "data").string()};
    Registry& m_reg = Registry::Root(RegRoot::CurrentUser);
    const fs::path m_file = m_reg.FilePath();
};

} // namespace

// ---------------------------------------------------------------------------------------------

TEST_F(RegistryTest, RootsAreFilesInTheConfigFolder) {
    EXPECT_EQ(m_file, m_dir / "config" / "Tarvesk" / "HKEY_CURRENT_USER.reg");
    Registry& machine = Registry::Root(RegRoot::LocalMachine);
    EXPECT_EQ(machine.FilePath(), m_dir / "config" / "Tarvesk" / "HKEY_LOCAL_MACHINE.reg");
    EXPECT_EQ(&Registry::Root(RegRoot::CurrentUser), &m_reg); // one store per file

    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Unknown);
    std::uint32_t d = 7;
    EXPECT_FALSE(m_reg.GetDword(L"SOFTWARE\\Tarvesk\\mZelmar", L"X", d));
    EXPECT_EQ(d, 7u);
    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Missing);
    EXPECT_FALSE(fs::exists(m_file)); // reads create nothing

    ASSERT_TRUE(machine.SetString(L"SOFTWARE\\Tarvesk\\mZelmar", L"ProgramFile", L"mZelmar"));
    EXPECT_FALSE(m_reg.KeyExists(L"SOFTWARE"));
    EXPECT_TRUE(machine.KeyExists(L"software\\tarvesk"));
    EXPECT_TRUE(fs::exists(machine.FilePath()));
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(RegistryTest, EveryKindRoundTripsBetweenProcesses) {
    const auto samples = Samples();
    for (const Sample& s : samples) {
        ASSERT_TRUE(Put(m_reg, s, s.key));
    }
    for (const Sample& s : samples) {
        EXPECT_EQ(Check(m_reg, s, s.key), "");
    }
    const pid_t child = Spawn("verify");
    ASSERT_GT(child, 0);
    EXPECT_EQ(test::WaitChild(child), 0)
        << "10 + n: sample n read wrong; 50 + n: sample n not written";

    // This process has the file cached from before; it must see the child's writes.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(Check(m_reg, samples[i], ChildKey(i)), "") << "sample " << i;
    }
    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Ok);
    EXPECT_EQ(Names(m_file.parent_path()),
              (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ASSERT_TRUE(m_reg.SetDword(L"Tarvesk\\mZelmar\\Config", L"ShowGrid", 1));
    std::uint32_t d = 0;
    EXPECT_TRUE(m_reg.GetDword(L"TARVESK\\MZELMAR\\config", L"showgrid", d));
    EXPECT_EQ(d, 1u);
    ASSERT_TRUE(m_reg.SetDword(L"tarvesk\\MZELMAR\\CONFIG", L"SHOWGRID", 2));

    std::vector<RegValueInfo> values;
    ASSERT_TRUE(m_reg.EnumValues(L"TarVesk\\mzelmar\\config", values));
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].name, L"ShowGrid");
    EXPECT_TRUE(m_reg.GetDword(L"Tarvesk\\mZelmar\\Config", L"ShowGrid", d));
    EXPECT_EQ(d, 2u);
    std::vector<std::wstring> keys;
    ASSERT_TRUE(m_reg.EnumKeys(L"", keys));
    EXPECT_EQ(keys, std::vector<std::wstring>{L"Tarvesk"});
    ASSERT_TRUE(m_reg.EnumKeys(L"TARVESK", keys));
    EXPECT_EQ(keys, std::vector<std::wstring>{L"mZelmar"});

    // Letters beyond ASCII fold the same way whatever the locale; others stay distinct.
    struct Pair {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    const Pair pairs[] = {
        {L"H\u00f6he", L"H\u00d6HE", true},
        {L"\u0178", L"\u00ff", true},
        {L"\u0141\u00f3d\u017a", L"\u0142\u00d3D\u0179", true},
        {L"\u041f\u0440\u0438\u0432\u0435\u0442", L"\u041f\u0420\u0418\u0412\u0415\u0422", true},
        {L"\u0401\u0436", L"\u0451\u0416", true},
        {L"\u03a9\u03b1", L"\u03c9\u0391", true},
        {L"\u0131", L"I", false},
        {L"\u00df", L"SS", false},
        {L"a", L"b", false},
        {L"\u00d7", L"\u00f7", false},
        {L"@", L"`", false},
        {L"[", L"{", false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << "pair " << (&p - pairs));
        ASSERT_TRUE(m_reg.SetDword(L"Fold", p.a, 1));
        EXPECT_EQ(m_reg.GetDword(L"Fold", p.b, d), p.same);
        EXPECT_EQ(m_reg.KeyExists(std::wstring(L"Fold\\") + p.b), false);
        ASSERT_TRUE(m_reg.CreateKey(std::wstring(L"Fold\\") + p.a));
        EXPECT_EQ(m_reg.KeyExists(std::wstring(L"fold\\") + p.b), p.same);
        ASSERT_TRUE(m_reg.DeleteKey(L"Fold"));
    }
}

TEST_F(RegistryTest, GetOfTheWrongKindFailsAndLeavesTheOutput) {
    ASSERT_TRUE(m_reg.SetDword(L"K", L"V", 5));
    std::wstring text = L"default";
    Bytes bytes{1, 2};
    EXPECT_FALSE(m_reg.GetString(L"K", L"V", text));
    EXPECT_FALSE(m_reg.GetBinary(L"K", L"V", bytes));
    EXPECT_EQ(text, L"default");
    EXPECT_EQ(bytes, (Bytes{1, 2}));
    EXPECT_EQ(m_reg.ValueKind(L"K", L"V"), RegKind::Dword);

    ASSERT_TRUE(m_reg.SetString(L"K", L"v", L"now text")); // a setter replaces the kind
    std::uint32_t d = 9;
    EXPECT_FALSE(m_reg.GetDword(L"K", L"V", d));
    EXPECT_EQ(d, 9u);
    EXPECT_TRUE(m_reg.GetString(L"K", L"V", text));
    EXPECT_EQ(text, L"now text");
    ASSERT_TRUE(m_reg.SetBinary(L"K", L"V", Bytes{}));
    EXPECT_EQ(m_reg.ValueKind(L"K", L"V"), RegKind::Binary);
    EXPECT_FALSE(m_reg.GetString(L"K", L"V", text));

    EXPECT_EQ(m_reg.ValueKind(L"K", L"Other"), std::nullopt);
    EXPECT_EQ(m_reg.ValueKind(L"Missing", L"V"), std::nullopt);
    EXPECT_FALSE(m_reg.GetDword(L"Missing", L"V", d));
}

TEST_F(RegistryTest, DeleteAndEnumerate) {
    ASSERT_TRUE(m_reg.SetDword(L"A", L"First", 1));
    ASSERT_TRUE(m_reg.SetString(L"A", L"Second", L"two"));
    ASSERT_TRUE(m_reg.SetBinary(L"A", L"Third", Bytes{3}));
    ASSERT_TRUE(m_reg.SetDword(L"A\\Zeta\\C", L"Deep", 4));
    ASSERT_TRUE(m_reg.CreateKey(L"A\\beta"));
    ASSERT_TRUE(m_reg.CreateKey(L"A\\Beta")); // exists already

    std::vector<RegValueInfo> values;
    ASSERT_TRUE(m_reg.EnumValues(L"A", values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].name, L"First");
    EXPECT_EQ(values[0].kind, RegKind::Dword);
    EXPECT_EQ(values[1].name, L"Second");
    EXPECT_EQ(values[1].kind, RegKind::String);
    EXPECT_EQ(values[2].name, L"Third");
    EXPECT_EQ(values[2].kind, RegKind::Binary);
    std::vector<std::wstring> keys;
    ASSERT_TRUE(m_reg.EnumKeys(L"A", keys));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"beta", L"Zeta"})); // direct subkeys only
    ASSERT_TRUE(m_reg.EnumValues(L"A\\beta", values));
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(m_reg.EnumKeys(L"Missing", keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(m_reg.EnumValues(L"A\\Missing", values));

    // Empty parts of a path do not count.
    EXPECT_TRUE(m_reg.KeyExists(L"\\A\\\\Zeta\\C\\"));
    EXPECT_TRUE(m_reg.KeyExists(L""));

    EXPECT_TRUE(m_reg.DeleteValue(L"a", L"SECOND"));
    EXPECT_FALSE(m_reg.DeleteValue(L"A", L"Second"));
    EXPECT_FALSE(m_reg.DeleteValue(L"Missing", L"First"));
    ASSERT_TRUE(m_reg.EnumValues(L"A", values));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[1].name, L"Third");

    EXPECT_TRUE(m_reg.DeleteKey(L"a\\zeta"));
    EXPECT_FALSE(m_reg.KeyExists(L"A\\Zeta"));
    EXPECT_FALSE(m_reg.KeyExists(L"A\\Zeta\\C"));
    EXPECT_TRUE(m_reg.KeyExists(L"A\\Beta"));
    EXPECT_FALSE(m_reg.DeleteKey(L"A\\Zeta"));
    EXPECT_FALSE(m_reg.DeleteKey(L""));
    EXPECT_FALSE(m_reg.DeleteKey(L"\\"));

    // Another store on the same file (a plug-in's) sees exactly this, empty keys included.
    Registry other(m_file);
    EXPECT_TRUE(other.KeyExists(L"A\\Beta"));
    ASSERT_TRUE(other.EnumValues(L"A", values));
    EXPECT_EQ(values.size(), 2u);
    ASSERT_TRUE(other.EnumKeys(L"A", keys));
    EXPECT_EQ(keys, std::vector<std::wstring>{L"beta"});
}

TEST_F(RegistryTest, LimitsAreEnforcedOnWrite) {
    const std::wstring longest(Registry::kMaxValueNameLength, L'n');
    EXPECT_TRUE(m_reg.SetDword(L"K", longest, 1));
    EXPECT_FALSE(m_reg.SetDword(L"K", longest + L'n', 1));
    const std::wstring keyName(Registry::kMaxKeyNameLength, L'k');
    EXPECT_TRUE(m_reg.CreateKey(keyName));
    EXPECT_FALSE(m_reg.CreateKey(keyName + L'k'));
    EXPECT_FALSE(m_reg.KeyExists(keyName + L'k'));
    std::wstring deep;
    for (std::size_t i = 0; i < Registry::kMaxKeyDepth; ++i) {
        deep += L"d\\";
    }
    EXPECT_TRUE(m_reg.SetDword(deep, L"V", 1));
    EXPECT_FALSE(m_reg.SetDword(deep + L"d", L"V", 1));
    EXPECT_FALSE(m_reg.SetString(L"K", L"S", std::wstring(Registry::kMaxStringLength + 1, L's')));
    EXPECT_FALSE(m_reg.SetBinary(L"K", L"B", Bytes(Registry::kMaxBinaryLength + 1)));
    EXPECT_FALSE(m_reg.SetBinary(L"K", L"B", nullptr, 1));

    // What was accepted reads back in a fresh store.
    Registry fresh(m_file);
    std::uint32_t d = 0;
    EXPECT_TRUE(fresh.GetDword(L"K", longest, d));
    EXPECT_TRUE(fresh.KeyExists(keyName));
    EXPECT_TRUE(fresh.GetDword(deep, L"V", d));
    EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Ok);
}

// Damaged files of every kind read as empty and never crash; the next write moves them aside.
TEST_F(RegistryTest, DamagedFilesReadAsEmptyAndAreMovedAside) {
    ASSERT_TRUE(m_reg.SetDword(L"Tarvesk\\mZelmar\\Flags", L"Recover", 1));
    ASSERT_TRUE(m_reg.SetString(L"Tarvesk\\mZelmar\\Config", L"ConfigFile", L"Profil \u00e4.xml"));
    ASSERT_TRUE(m_reg.SetBinary(L"Tarvesk\\mZelmar\\SymDef", L"MapSym007_Rect", Bytes{1, 0, 0, 0}));
    const std::string good = test::ReadFileBytes(m_file);
    ASSERT_FALSE(good.empty());

    auto expectDamaged = [&](const std::string& bytes) {
        test::WriteFileBytes(m_file, bytes);
        Registry fresh(m_file);
        std::uint32_t d = 77;
        EXPECT_FALSE(fresh.GetDword(L"Tarvesk\\mZelmar\\Flags", L"Recover", d));
        EXPECT_EQ(d, 77u);
        EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Damaged);
        EXPECT_FALSE(fresh.KeyExists(L"Tarvesk"));
        EXPECT_TRUE(fresh.KeyExists(L""));             // the root of an empty store
        EXPECT_EQ(test::ReadFileBytes(m_file), bytes); // reads leave the file alone
    };

    // Every truncation and every flipped bit of a good file.
    for (std::size_t len = 0; len < good.size(); ++len) {
        SCOPED_TRACE(testing::Message() << "truncated to " << len);
        expectDamaged(good.substr(0, len));
    }
    for (std::size_t pos = 0; pos < good.size(); ++pos) {
        for (int bit : {0, 5}) {
            SCOPED_TRACE(testing::Message() << "bit " << bit << " flipped at " << pos);
            std::string bad = good;
            bad[pos] = static_cast<char>(bad[pos] ^ (1 << bit));
            expectDamaged(bad);
        }
    }
    expectDamaged(good + good);
    expectDamaged(good + "\n");
    expectDamaged(std::string("\0\0\0\0", 4));
    expectDamaged(std::string(5000, '\xff'));

    // Bodies whose checksum is right but that break a rule of the format.
    const std::string key = "ZELREG 1\nK \"\"\nK \"Tarvesk\\\\mZelmar\\\\Flags\"\n";
    const std::string bodies[] = {
        "ZELREG 2\nK \"\"\n",                              // a newer format
        "ZELREG 1x\nK \"\"\n",                             // header
        "ZELREG\nK \"\"\n",                                //
        "ZELREG 1\nD \"Recover\" 1\n",                     // value before any key
        key + "D \"Recover\" 4294967296\n",                // DWORD overflow
        key + "D \"Recover\" -1\n",                        //
        key + "D \"Recover\" +1\n",                        //
        key + "D \"Recover\" 1 \n",                        //
        key + "D \"Recover\" \n",                          //
        key + "D \"Recover\"1\n",                          //
        key + "D \"Recover 1\n",                           // unterminated quote
        key + "S \"Recover\" \"a\\qb\"\n",                 // unknown escape
        key + "S \"Recover\" \"a\\u{}b\"\n",               //
        key + "S \"Recover\" \"a\\u{123456789}b\"\n",      // more than 32 bits
        key + "S \"Recover\" \"a\\u{12\"\n",               //
        key + "S \"Recover\" \"\xc0\x80\"\n",              // overlong UTF-8
        key + "S \"Recover\" \"\xed\xa0\x80\"\n",          // UTF-8 surrogate
        key + "S \"Recover\" \"\xf4\x90\x80\x80\"\n",      // beyond U+10FFFF
        key + "S \"Recover\" \"\xe2\x82\"\n",              // cut sequence
        key + "S \"Recover\" \"\x80\"\n",                  // stray continuation
        key + "S \"Recover\" \"a\tb\"\n",                  // raw control character
        key + "S \"Recover\" \"a\" \n",                    //
        key + "B \"Recover\" 0\n",                         // odd hex
        key + "B \"Recover\" 0g\n",                        //
        key + "B \"Recover\" 00 \n",                       //
        key + "D \"Recover\" 1\nD \"RECOVER\" 2\n",        // one name twice
        key + "X \"Recover\" 1\n",                         // unknown line
        key + "\n",                                        // empty line
        key + "K\n",                                       //
        "ZELREG 1\nK \"a\\\\\\\\b\"\n",                    // empty key name
        "ZELREG 1\nK \"\\\\a\"\n",                         //
        "ZELREG 1\nK \"" + std::string(256, 'k') + "\"\n", // key name too long
        key + "D \"" + std::string(16384, 'n') + "\" 1\n", // value name too long
        key + "D \"Recover\" 1\r\n",                       // CR LF
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.substr(0, 80));
        expectDamaged(Sealed(body));
    }
    std::string deep = "ZELREG 1\nK \"";
    for (std::size_t i = 0; i <= Registry::kMaxKeyDepth; ++i) {
        deep += i ? "\\\\d" : "d";
    }
    expectDamaged(Sealed(deep + "\"\n"));

    // The same rules accept other spellings of good contents (the check is not the writer's
    // bytes): the hand-made file is read, so the damage above was the rule's doing.
    test::WriteFileBytes(
        m_file, Sealed(key + "D \"Recover\" 0001\nS \"\\u{41}\" \"\\u{1F600}\"\nB \"b\" 0aFf\n"
                             "K \"Tarvesk\"\nK \"TARVESK\\\\mzelmar\\\\flags\\\\Sub\"\n"));
    {
        Registry fresh(m_file);
        std::uint32_t d = 0;
        std::wstring t;
        Bytes b;
        EXPECT_TRUE(fresh.GetDword(L"Tarvesk\\mZelmar\\Flags", L"Recover", d));
        EXPECT_EQ(d, 1u);
        EXPECT_TRUE(fresh.GetString(L"Tarvesk\\mZelmar\\Flags", L"a", t));
        EXPECT_EQ(t, L"\U0001F600");
        EXPECT_TRUE(fresh.GetBinary(L"Tarvesk\\mZelmar\\Flags", L"B", b));
        EXPECT_EQ(b, (Bytes{0x0a, 0xff}));
        EXPECT_TRUE(fresh.KeyExists(L"Tarvesk\\mZelmar\\Flags\\Sub"));
        EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Ok);
    }

    // A file larger than any store is not read at all.
    {
        File big;
        ASSERT_TRUE(big.Open(m_file, File::Mode::Create));
        ASSERT_TRUE(big.Truncate(static_cast<std::int64_t>(Registry::kMaxFileSize) + 1));
    }
    {
        Registry fresh(m_file);
        EXPECT_FALSE(fresh.KeyExists(L"Tarvesk"));
        EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Damaged);
    }

    // A write keeps the damaged file as .bad and starts afresh.
    const std::string damaged = good.substr(0, good.size() / 2);
    test::WriteFileBytes(m_file, damaged);
    EXPECT_FALSE(m_reg.KeyExists(L"Tarvesk"));
    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Damaged);
    ASSERT_TRUE(m_reg.SetDword(L"Tarvesk\\mZelmar\\Flags", L"Recover", 0));
    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Ok);
    EXPECT_EQ(test::ReadFileBytes(fs::path(m_file.string() + ".bad")), damaged);
    Registry fresh(m_file);
    std::vector<RegValueInfo> values;
    ASSERT_TRUE(fresh.EnumValues(L"Tarvesk\\mZelmar\\Flags", values));
    EXPECT_EQ(values.size(), 1u);
    EXPECT_FALSE(fresh.KeyExists(L"Tarvesk\\mZelmar\\Config"));
    EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Ok);
}

// Each damaged file that is moved aside is kept, the newest as ".bad", older ones numbered,
// up to the bound; an earlier copy is never written over.
TEST_F(RegistryTest, DamagedCopiesAreKeptNumbered) {
    const int total = Registry::kMaxBadCopies + 2;
    for (int i = 0; i < total; ++i) {
        test::WriteFileBytes(m_file, "damaged " + std::to_string(i));
        ASSERT_TRUE(m_reg.SetDword(L"K", L"Round", static_cast<std::uint32_t>(i)));
        EXPECT_EQ(test::ReadFileBytes(m_file.string() + ".bad"), "damaged " + std::to_string(i));
    }
    for (int n = 1; n < Registry::kMaxBadCopies; ++n) {
        EXPECT_EQ(test::ReadFileBytes(m_file.string() + ".bad." + std::to_string(n)),
                  "damaged " + std::to_string(total - 1 - n));
    }
    // The oldest went; nothing beyond the bound.
    std::vector<std::string> expected = {"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.bad",
                                         "HKEY_CURRENT_USER.reg.lock"};
    for (int n = 1; n < Registry::kMaxBadCopies; ++n) {
        expected.push_back("HKEY_CURRENT_USER.reg.bad." + std::to_string(n));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(m_file.parent_path()), expected);
    std::uint32_t d = 0;
    EXPECT_TRUE(m_reg.GetDword(L"K", L"Round", d));
    EXPECT_EQ(d, static_cast<std::uint32_t>(total - 1));
}

// A store file the user made read-only is not written over: writes fail and say why once,
// reads go on.
TEST_F(RegistryTest, ReadOnlyFileIsKeptAndSaysWhyOnce) {
    ASSERT_TRUE(m_reg.SetDword(L"K", L"V", 1));
    const std::string before = test::ReadFileBytes(m_file);
    fs::permissions(m_file, fs::perms(0444));
    int status = -1;
    const std::string said = RunCapturingStderr("readonly", m_dir / "stderr.txt", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "registry file " + m_file.string() + " is read-only (" + ErrorText(EACCES) +
                        "); changes are not saved\n");
    EXPECT_EQ(test::ReadFileBytes(m_file), before);
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms(0444));
    std::uint32_t d = 0;
    EXPECT_TRUE(m_reg.GetDword(L"K", L"V", d));
    EXPECT_EQ(d, 1u);
}

// Start-up asks whether the settings folder takes files, so that the user hears of it instead
// of finding every setting at its default; the writes themselves say why they fail, once.
TEST_F(RegistryTest, SettingsFolderThatCannotBeWrittenIsReported) {
    const fs::path folder = m_file.parent_path();
    EXPECT_EQ(Registry::SettingsFolderProblem(), "");
    EXPECT_EQ(Names(folder), std::vector<std::string>{}); // the check leaves nothing behind

    // A folder that cannot even be made.
    test::WriteFileBytes(m_dir / "plain", "a file, not a folder");
    {
        test::EnvVar config("XDG_CONFIG_HOME", (m_dir / "plain" / "config").string());
        EXPECT_EQ(Registry::SettingsFolderProblem(),
                  "Settings folder " + (m_dir / "plain" / "config" / "Tarvesk").string() +
                      " cannot be written: " + ErrorText(ENOTDIR));
    }

    // A folder without write permission, for a user whose permissions bind.
    fs::permissions(folder, fs::perms(0555));
    int status = -1;
    const std::string said = RunCapturingStderr("nofolder", m_dir / "stderr.txt", status);
    fs::permissions(folder, fs::perms(0700));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "Settings folder " + folder.string() + " cannot be written: " +
                        ErrorText(EACCES) + "\nregistry file " + m_file.string() +
                        " cannot be written (" + ErrorText(EACCES) + "); changes are not saved\n");
    EXPECT_EQ(Names(folder), std::vector<std::string>{});
}

TEST_F(RegistryTest, SomethingOtherThanAFileInItsPlaceNeitherHangsNorIsLost) {
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0); // opening it for reading would wait
    EXPECT_FALSE(m_reg.KeyExists(L"A"));
    EXPECT_EQ(m_reg.LastFileState(), Registry::FileState::Damaged);
    ASSERT_TRUE(m_reg.SetDword(L"A", L"B", 1));
    EXPECT_TRUE(fs::is_fifo(m_file.string() + ".bad"));
    EXPECT_TRUE(fs::is_regular_file(m_file));
}

TEST_F(RegistryTest, FormatIsCheckedWithStandardCrc32) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u); // the helper above is the usual CRC-32
    ASSERT_TRUE(m_reg.SetDword(L"A", L"B", 1));
    EXPECT_EQ(test::ReadFileBytes(m_file), Sealed("ZELREG 1\nK \"\"\nK \"A\"\nD \"B\" 1\n"));
}

TEST_F(RegistryTest, UnreadableFileFailsReadsAndWrites) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    ASSERT_TRUE(m_reg.SetDword(L"K", L"V", 1));
    fs::permissions(m_file, fs::perms::none);
    Registry fresh(m_file);
    std::uint32_t d = 0;
    EXPECT_FALSE(fresh.GetDword(L"K", L"V", d));
    EXPECT_FALSE(fresh.SetDword(L"K", L"W", 2)); // never replaces what it could not read
    EXPECT_EQ(fresh.LastFileState(), Registry::FileState::Unreadable);
    fs::permissions(m_file, fs::perms(0600));
    EXPECT_TRUE(fresh.GetDword(L"K", L"V", d));
    EXPECT_FALSE(fresh.GetDword(L"K", L"W", d));
}

TEST_F(RegistryTest, ThreadsAndSecondStoreWriteWithoutLosingValues) {
    Registry second(m_file); // a plug-in's own copy of the store code, same file
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            Registry& reg = t % 2 ? second : m_reg;
            for (std::uint32_t i = 0; i < 20; ++i) {
                EXPECT_TRUE(
                    reg.SetDword(L"Threads", std::to_wstring(t) + L"_" + std::to_wstring(i), i));
                std::uint32_t d = 0;
                EXPECT_TRUE(reg.GetDword(L"Threads", std::to_wstring(t) + L"_0", d));
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    std::vector<RegValueInfo> values;
    ASSERT_TRUE(m_reg.EnumValues(L"Threads", values));
    EXPECT_EQ(values.size(), 80u);
}

TEST_F(RegistryTest, ConcurrentProcessesWriteWithoutLosingValues) {
    std::vector<pid_t> children;
    for (const char* role : {"burst:a", "burst:b", "burst:c"}) {
        children.push_back(Spawn(role));
        ASSERT_GT(children.back(), 0);
    }
    for (std::uint32_t i = 0; i < 30; ++i) {
        EXPECT_TRUE(m_reg.SetDword(L"Burst", L"p" + std::to_wstring(i), i));
    }
    for (pid_t pid : children) {
        EXPECT_EQ(test::WaitChild(pid), 0);
    }
    std::vector<RegValueInfo> values;
    ASSERT_TRUE(m_reg.EnumValues(L"burst", values));
    EXPECT_EQ(values.size(), 120u);
    std::uint32_t d = 0;
    EXPECT_TRUE(m_reg.GetDword(L"Burst", L"C29", d));
    EXPECT_EQ(d, 29u);
}

namespace {

// Waits for an inotify event with a bit of mask on a temporary file (temp) or on another file;
// false after a minute without one.
bool WaitForEvent(int fd, std::uint32_t mask, bool temp) {
    alignas(inotify_event) char buf[8192];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            const std::string name = ev->len ? ev->name : "";
            if ((ev->mask & mask) && (name.find(".tmp") != std::string::npos) == temp) {
                return true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    return false;
}

} // namespace

// A writer killed at any moment leaves the old or the new file, never a broken one. The kill
// comes after a random delay, or as the writer's temporary file is created, written, closed,
// or renamed into place.
TEST_F(RegistryTest, KilledWriterLeavesOldOrNewContents) {
    struct Trigger {
        std::uint32_t mask; // 0: random delay
        bool temp;
    };
    const Trigger triggers[] = {{0, false},
                                {IN_CREATE, true},
                                {IN_MODIFY, true},
                                {IN_CLOSE_WRITE, true},
                                {IN_MOVED_TO, false}};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayUs(0, 30000);
    std::uint32_t lastSeen = 0;
    int interrupted = 0;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Trigger& trigger = triggers[round % 5];
        int pipeFds[2];
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        const pid_t child = Spawn("stress", pipeFds[1]);
        ::close(pipeFds[1]);
        ASSERT_GT(child, 0);
        pollfd p{pipeFds[0], POLLIN, 0};
        const bool wrote = ::poll(&p, 1, 120000) == 1;
        ::close(pipeFds[0]);
        bool triggered = true;
        if (wrote && trigger.mask == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        } else if (wrote) {
            const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
            triggered =
                watch >= 0 &&
                ::inotify_add_watch(watch, m_file.parent_path().c_str(), trigger.mask) >= 0 &&
                WaitForEvent(watch, trigger.mask, trigger.temp);
            ::close(watch);
        }
        ::kill(child, SIGKILL);
        const int status = test::WaitChild(child);
        ASSERT_TRUE(wrote) << "the writer did not start; exit status " << status;
        ASSERT_TRUE(triggered) << "no event from the writer";
        ASSERT_EQ(status, 128 + SIGKILL) << "the writer failed by itself";

        Registry check(m_file);
        Bytes big;
        ASSERT_TRUE(check.GetBinary(L"Stress", L"Big", big));
        EXPECT_EQ(check.LastFileState(), Registry::FileState::Ok);
        const std::uint32_t n = StressNumber(big);
        ASSERT_NE(n, 0u) << "torn value of " << big.size() << " bytes";
        std::uint32_t count = 0;
        ASSERT_TRUE(check.GetDword(L"Stress", L"Count", count));
        EXPECT_TRUE(count == n || count + 1 == n) << count << " " << n; // two separate writes
        EXPECT_GE(n, lastSeen); // equal when the last kill came between the two writes
        lastSeen = n;
        for (const std::string& name : Names(m_file.parent_path())) {
            interrupted += name.find(".tmp") != std::string::npos;
        }
        EXPECT_FALSE(fs::exists(m_file.string() + ".bad"));
    }
    // How often a kill landed inside a write, by the temporary files it left (recorded, not
    // asserted: timing varies). They go with the next write.
    RecordProperty("InterruptedWrites", interrupted);
    ASSERT_TRUE(m_reg.SetDword(L"Stress", L"Done", 1));
    EXPECT_EQ(Names(m_file.parent_path()),
              (std::vector<std::string>{"HKEY_CURRENT_USER.reg", "HKEY_CURRENT_USER.reg.lock"}));
}

// ---------------------------------------------------------------------------------------------
// Batches: many values, one replace of the file

namespace {

// Counts the times a file was replaced by a rename into its folder.
class ReplaceCounter {
public:
    explicit ReplaceCounter(const fs::path& file)
        : m_name(file.filename().string()), m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        // The creations of the temporary files come between the renames: the kernel merges
        // identical events that follow each other unread, which would count many as one.
        m_ok = m_fd >= 0 &&
               ::inotify_add_watch(m_fd, file.parent_path().c_str(), IN_MOVED_TO | IN_CREATE) >= 0;
    }
    ~ReplaceCounter() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ReplaceCounter(const ReplaceCounter&) = delete;
    ReplaceCounter& operator=(const ReplaceCounter&) = delete;

    bool Ok() const { return m_ok; }
    // Replaces since the last call; -1 when events were lost (more than the queue holds).
    int Take() {
        int count = 0;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) {
                return count;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if ((ev->mask & IN_Q_OVERFLOW) != 0) {
                    return -1;
                }
                if (ev->len > 0 && (ev->mask & IN_MOVED_TO) != 0 && m_name == ev->name) {
                    ++count;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
    }

private:
    std::string m_name;
    int m_fd;
    bool m_ok = false;
};

} // namespace

TEST_F(RegistryTest, ABatchWritesEveryChangeInOneReplaceOfTheFile) {
    ASSERT_TRUE(m_reg.SetDword(L"Old", L"Gone", 1));
    ASSERT_TRUE(m_reg.SetString(L"Kept", L"Same", L"x"));
    ReplaceCounter replaces(m_file);
    ASSERT_TRUE(replaces.Ok());
    const std::string before = test::ReadFileBytes(m_file);
    {
        Registry::Batch batch(m_reg);
        ASSERT_TRUE(batch.Open());
        for (std::uint32_t i = 0; i < 300; ++i) {
            ASSERT_TRUE(m_reg.SetDword(L"Settings\\Many", L"d" + std::to_wstring(i), i));
        }
        ASSERT_TRUE(m_reg.SetString(L"Settings", L"Text", L"t\u00e9xt"));
        ASSERT_TRUE(m_reg.SetBinary(L"Settings", L"Bin", Bytes{1, 2, 3}));
        ASSERT_TRUE(m_reg.SetString(L"Kept", L"Same", L"x")); // no change
        ASSERT_TRUE(m_reg.DeleteKey(L"Old"));
        EXPECT_FALSE(m_reg.DeleteKey(L"Old")) << "gone in the batch already";
        // The batch's own calls see its changes; the file does not have them yet.
        std::uint32_t d = 0;
        EXPECT_TRUE(m_reg.GetDword(L"Settings\\Many", L"d299", d));
        EXPECT_EQ(d, 299u);
        EXPECT_FALSE(m_reg.KeyExists(L"Old"));
        EXPECT_EQ(test::ReadFileBytes(m_file), before);
        EXPECT_EQ(replaces.Take(), 0);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(replaces.Take(), 1);
    // What another store reads from the file.
    Registry other(m_file);
    std::vector<RegValueInfo> values;
    ASSERT_TRUE(other.EnumValues(L"Settings\\Many", values));
    EXPECT_EQ(values.size(), 300u);
    std::wstring text;
    ASSERT_TRUE(other.GetString(L"Settings", L"Text", text));
    EXPECT_EQ(text, L"t\u00e9xt");
    EXPECT_FALSE(other.KeyExists(L"Old"));
    EXPECT_TRUE(other.KeyExists(L"Kept"));
    EXPECT_TRUE(test::TempNames(m_file.parent_path()).empty());

    // A batch that changes nothing leaves the file alone.
    {
        Registry::Batch batch(m_reg);
        ASSERT_TRUE(m_reg.SetString(L"Kept", L"Same", L"x"));
    }
    EXPECT_EQ(replaces.Take(), 0);
}

TEST_F(RegistryTest, ABatchKeepsWhatOthersWroteMeanwhile) {
    ASSERT_TRUE(m_reg.SetDword(L"Shared", L"Base", 1));
    Registry plugin(m_file); // another store object on the same file, as a plug-in has
    std::thread otherThread;
    {
        Registry::Batch batch(m_reg);
        ASSERT_TRUE(batch.Open());
        ASSERT_TRUE(m_reg.SetDword(L"Shared", L"Mine", 2));
        // Neither waits for the batch: the same thread through another object, and another
        // thread through this one, both straight to the file.
        ASSERT_TRUE(plugin.SetDword(L"Shared", L"Plugin", 3));
        otherThread = std::thread([&] { EXPECT_TRUE(m_reg.SetDword(L"Shared", L"Thread", 4)); });
        otherThread.join();
        std::uint32_t d = 0;
        EXPECT_TRUE(plugin.GetDword(L"Shared", L"Thread", d));
        EXPECT_FALSE(plugin.GetDword(L"Shared", L"Mine", d)) << "not before the commit";
        // A batch inside a batch does not open: its calls belong to the outer one.
        Registry::Batch inner(m_reg);
        EXPECT_FALSE(inner.Open());
        ASSERT_TRUE(m_reg.SetDword(L"Shared", L"Inner", 5));
        EXPECT_TRUE(inner.Commit());
        EXPECT_FALSE(plugin.GetDword(L"Shared", L"Inner", d));
    }
    Registry reader(m_file);
    for (const auto& [name, value] : std::vector<std::pair<std::wstring, std::uint32_t>>{
             {L"Base", 1}, {L"Mine", 2}, {L"Plugin", 3}, {L"Thread", 4}, {L"Inner", 5}}) {
        std::uint32_t d = 0;
        EXPECT_TRUE(reader.GetDword(L"Shared", name, d)) << std::string(name.begin(), name.end());
        EXPECT_EQ(d, value);
    }
}

TEST_F(RegistryTest, ABatchOnAFileThatCannotBeWrittenFailsAtItsCommitAndKeepsTheFile) {
    ASSERT_TRUE(m_reg.SetDword(L"K", L"V", 1));
    const std::string before = test::ReadFileBytes(m_file);
    fs::permissions(m_file, fs::perms(0444));
    int status = -1;
    const std::string said = RunCapturingStderr("readonly-batch", m_dir / "stderr.txt", status);
    fs::permissions(m_file, fs::perms(0644));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(said, "registry file " + m_file.string() + " is read-only (" + ErrorText(EACCES) +
                        "); changes are not saved\n");
    EXPECT_EQ(test::ReadFileBytes(m_file), before);
}
