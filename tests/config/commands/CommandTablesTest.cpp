/*
 * Checks the tables that tie key codes, hardware buttons and tool buttons to command numbers, from
 * the stored lists through to lookup by slot or key. A table has 25 fixed rows, slots 30200 to
 * 30224, and a build adds a row for each stored key up to a limit. CCommandTables keeps a default,
 * a built and a pan mode table with one of them current, so the order of builds, frees and pan
 * mode switches decides what a slot lookup finds. The fixture passes its own settings to the
 * build, and the hardware button tests add a registry sandbox. An action of -1 stands for no
 * command throughout.
 */
#include "config/commands/CommandTables.h"
#include "config/commands/PanModeLinks.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/text/LoadStr.h"
#include "core/types/Unknown.h"
#include "platform/os/Registry.h"
#include "support/MemConfig.h"
#include "support/RegSandbox.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// The settings of one test, metric whatever the machine's locale.
class CommandTablesTest : public ::testing::Test {
protected:
    // Answers the measurement question in place of the system, so the settings do not vary with
    // the machine that runs the tests.
    struct Metric : SettingsServices {
        wchar_t MeasurementSystem() override { return L'0'; }
    };

    // Replaces both stored lists, so a second call within a test leaves nothing of the first. The
    // tables do not change until the next Build.
    void Store(std::vector<std::uint16_t> assignments, std::vector<std::uint16_t> keys) {
        m_settings.command.assignments = std::move(assignments);
        m_settings.command.kbdMap = std::move(keys);
    }
    // Hands the settings over directly, so nothing has to be registered as a global object for the
    // build to find them.
    void Build() { m_tables.BuildCommandTable(&m_settings); }
    // The actions of whichever table is current, in row order, for comparison with DefaultActions.
    std::vector<int> Actions() {
        std::vector<int> actions;
        for (const CCommandRow& row : m_tables.CurrentTable()) {
            actions.push_back(row.action);
        }
        return actions;
    }

    Metric m_services;
    // Member order matters here: the service is installed after it exists and before m_settings is
    // constructed, and it is taken out again only after m_settings and m_tables are gone.
    ScopedInstall<SettingsServices> m_install{m_services};
    CSettings m_settings{L"Settings"};
    CCommandTables m_tables;
};

// The expected actions of the 25 fixed rows: 9 with a command, 11 without, and 5 tool buttons. An
// index into this list is the slot id less 30200.
std::vector<int> DefaultActions() {
    // Rows 30200-30208, then hardware buttons 5-15 (30209-30219) and the tool buttons.
    std::vector<int> actions = {30306, 30305, 30304, 30303, 30330, 30320, 30319, 30325, 30327};
    // Rows 9 to 19 have no command by default, so -1 is what a lookup of these buttons yields
    // until a stored value replaces it.
    actions.insert(actions.end(), 11, -1);
    actions.insert(actions.end(), {30300, 30323, 30307, 30311, 30315});
    return actions;
}

TEST(CommandLists, NormalAndPanModeListsHoldTheirCommands) {
    ASSERT_EQ(NormalCommandList().size(), 32u);
    ASSERT_EQ(PanModeCommandList().size(), 5u);
    int toggles = 0;
    for (const CCommandDef& c : NormalCommandList()) {
        toggles += c.IsToggle() ? 1 : 0;
    }
    EXPECT_EQ(toggles, 5);
    const CCommandDef* zoomIn = FindCommandDef(30301, NormalCommandList());
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_FALSE(zoomIn->MayBeToolButton());
    EXPECT_EQ(FindCommandDef(30312, NormalCommandList())->flags, 3);
    // 31000 belongs to the pan mode list, so the normal list must not find it.
    EXPECT_EQ(FindCommandDef(31000, NormalCommandList()), nullptr);
    // 0 and -1 turn up as stored or row values meaning no command, so neither may match an entry
    // in a list.
    EXPECT_EQ(FindCommandDef(0, NormalCommandList()), nullptr);
    EXPECT_EQ(FindCommandDef(-1, PanModeCommandList()), nullptr);
    // Shown names: the string of the id, in English plainer for a few.
    EXPECT_EQ(ShownName(*FindCommandDef(30319, NormalCommandList())), L"Mc increase");
    EXPECT_EQ(ShownName(*FindCommandDef(30322, NormalCommandList())), L"Volume decrease");
    EXPECT_EQ(ShownName(*FindCommandDef(31002, PanModeCommandList())), L"Tools");
    EXPECT_EQ(ShownName(*FindCommandDef(30307, NormalCommandList())), L"Goto");
    // An installed translation wins over the plainer English name. The string table is shared by
    // the whole program, so it has to be cleared again or later tests would read the German text.
    SetStringTable({{30307, L"Gehe zu"}});
    EXPECT_EQ(ShownName(*FindCommandDef(30307, NormalCommandList())), L"Gehe zu");
    ClearStringTable();
}

TEST(CommandLists, DefaultAndPanModeTablesHaveTheSameSlotsAndKeys) {
    const std::vector<CCommandRow> normal = DefaultKeyTable();
    const std::vector<CCommandRow> pan = PanModeKeyTable();
    ASSERT_EQ(normal.size(), 25u);
    ASSERT_EQ(pan.size(), 25u);
    for (std::size_t i = 0; i < normal.size(); ++i) {
        EXPECT_EQ(normal[i].slotId, 30200 + static_cast<int>(i));
        EXPECT_EQ(pan[i].slotId, normal[i].slotId);
        // Pan mode changes what a key does and never which key a slot has, so switching tables
        // leaves the key layout alone.
        EXPECT_EQ(pan[i].keyCode, normal[i].keyCode);
        EXPECT_EQ(normal[i].imageIndex, -1);
    }
    std::vector<int> actions;
    for (const CCommandRow& row : normal) {
        actions.push_back(row.action);
    }
    EXPECT_EQ(actions, DefaultActions());
    // The hardware buttons run without a gap from 0xC1 in row 5 to 0xCF in row 19, so the row of a
    // button is its code less 0xC1 plus 5.
    EXPECT_EQ(normal[5].keyCode, 0xC1);
    EXPECT_EQ(normal[19].keyCode, 0xCF);
    EXPECT_TRUE(normal[5].name.empty());
    EXPECT_EQ(normal[20].name, L"Tool btn 1");
    // Tool buttons have negative key codes, which keeps them apart from real keys; the fifth one
    // has -5.
    EXPECT_EQ(normal[24].keyCode, -5);
    EXPECT_EQ(pan[0].action, 30301);
    EXPECT_EQ(pan[2].action, -1);
    EXPECT_EQ(pan[4].action, 30330);
    EXPECT_EQ(pan[10].action, -1);
    EXPECT_EQ(pan[21].action, 31000);
    EXPECT_EQ(pan[24].action, 31003);
}

// ---- building from the stored assignments ----------------------------------------------

struct BuildCase {
    const char* what;
    std::vector<std::uint16_t> assignments;
    std::vector<std::uint16_t> keys;
    // A flat list read two at a time. Pairs apply in order on top of DefaultActions, so {0, 30313,
    // 1, -1} gives row 0 a command and takes the one in row 1 away.
    std::vector<int> fixedChanges; // {row, action} pairs against the defaults; row -1: all
    std::vector<int> keyActions;   // of the rows built for keys, in order
    // The codes as they stand in the rows, after upper-casing: a stored 'a' is expected as 'A'.
    std::vector<int> keyCodes;
};

// Repeats one value count times; it does not count upwards from first. Words(25, 30316) is 25
// times 30316.
std::vector<std::uint16_t> Words(int count, int first) {
    std::vector<std::uint16_t> words;
    for (int i = 0; i < count; ++i) {
        words.push_back(static_cast<std::uint16_t>(first));
    }
    return words;
}

// The two lists are matched from their ends: with n values and k keys, the last k values go to the
// keys and those before them to the fixed rows from row 0. So {30316, 30301, 30302} with keys x
// and 1 gives row 0 30316, X 30301 and 1 30302. With one value and three keys only the last key
// gets a command and the fixed rows keep their defaults. A value that is no normal command, such
// as 0xFFFF or 31000, overwrites the default with -1.
TEST_F(CommandTablesTest, BuildsTheKeyTableFromStoredLists) {
    // 27 values, 2 keys: all 25 fixed rows take new actions, the keys the last two.
    std::vector<std::uint16_t> all = Words(25, 30316);
    all.push_back(30301);
    all.push_back(30302);
    const std::vector<BuildCase> cases = {
        {"nothing stored", {}, {}, {}, {}, {}},
        {"27 values, 2 keys", all, {'a', 'b'}, {-1, 30316}, {30301, 30302}, {'A', 'B'}},
        {"3 values, 2 keys",
         {30316, 30301, 30302},
         {'x', '1'},
         {0, 30316},
         {30301, 30302},
         {'X', '1'}},
        {"more keys than values", {30301}, {'a', 'b', 'c'}, {}, {-1, -1, 30301}, {'A', 'B', 'C'}},
        {"values without keys", {30313, 0xFFFF, 30314}, {}, {0, 30313, 1, -1, 2, 30314}, {}, {}},
        {"unknown and internal commands are none",
         {30105, 31000, 12345, 0},
         {'q'},
         {0, -1, 1, -1, 2, -1},
         {-1},
         {'Q'}},
        {"far more values than rows", Words(100, 30332), {}, {-1, 30332}, {}, {}},
        {"the same command on several keys",
         {30300, 30300, 30300},
         {'z', 'z'},
         {0, 30300},
         {30300, 30300},
         {'Z', 'Z'}},
        {"navigation keys and zero as keys",
         {30301, 30302},
         {0x26, 0},
         {},
         {30301, 30302},
         {0x26, 0}},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        Store(c.assignments, c.keys);
        Build();
        // Empty lists count as a build too: the result equals the defaults in its actions, yet it
        // is the built table that is current.
        ASSERT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::Built);
        const std::vector<CCommandRow>& rows = m_tables.CurrentTable();
        ASSERT_EQ(rows.size(), 25 + c.keys.size());
        std::vector<int> expected = DefaultActions();
        // Written as i + 1 < size because the size is unsigned: for an empty list, size - 1 would
        // wrap to a huge number and the loop would read past the end.
        for (std::size_t i = 0; i + 1 < c.fixedChanges.size(); i += 2) {
            if (c.fixedChanges[i] < 0) {
                expected.assign(25, c.fixedChanges[i + 1]);
            } else {
                expected[static_cast<std::size_t>(c.fixedChanges[i])] = c.fixedChanges[i + 1];
            }
        }
        std::vector<int> fixed;
        for (std::size_t i = 0; i < 25; ++i) {
            fixed.push_back(rows[i].action);
            EXPECT_EQ(rows[i].slotId, 30200 + static_cast<int>(i));
        }
        EXPECT_EQ(fixed, expected);
        for (std::size_t j = 0; j < c.keys.size(); ++j) {
            const CCommandRow& row = rows[25 + j];
            // Key rows share the one slot id 30290, so it is the key code that tells them apart.
            EXPECT_EQ(row.slotId, 30290);
            EXPECT_EQ(row.action, c.keyActions[j]) << j;
            EXPECT_EQ(row.keyCode, c.keyCodes[j]) << j;
            EXPECT_EQ(row.flags, 3);
        }
    }
}

TEST_F(CommandTablesTest, KeyRowsAreNamedAfterTheirKeys) {
    // Three keys and no values: the rows are still made and named, since a name depends on the key
    // and not on its command.
    Store({}, {'a', ' ', 0x2F});
    Build();
    const std::vector<CCommandRow>& rows = m_tables.CurrentTable();
    ASSERT_EQ(rows.size(), 28u);
    EXPECT_EQ(rows[25].name, L"Key: A");
    EXPECT_EQ(rows[26].name, L"Key: Space");
    EXPECT_EQ(rows[27].name, L"Key: /");
    // A translation is a text, never a format: anything but "%s" stays as it is.
    SetStringTable({{45494, L"Taste %d %s"}});
    // The name is composed while the table is built and stored in the row, so a new translation
    // shows only after another build.
    Build();
    EXPECT_EQ(m_tables.CurrentTable()[25].name, L"Taste %d A");
    ClearStringTable();
}

TEST_F(CommandTablesTest, StoredListsOfOddSizeReadAsWholeWords) {
    // A block of an odd byte count loses its last byte: three whole words.
    test::MemConfig store;
    // Each value is two bytes with the low one first: 0x7C, 0x76 is 0x767C, or 30332, and the next
    // two are 30301 and 30302. The 0x01 at the end has no partner and is dropped.
    const std::vector<std::uint8_t> odd = {0x7C, 0x76, 0x5D, 0x76, 0x5E, 0x76, 0x01};
    ASSERT_TRUE(store.WriteBinary(L"Command", L"Assignments", odd));
    ASSERT_TRUE(store.WriteBinary(L"Command", L"KbdMap", std::vector<std::uint8_t>{'k', 0, 7}));
    m_settings.ReadGroups(store, true);
    ASSERT_EQ(m_settings.command.assignments.size(), 3u);
    Build();
    const std::vector<CCommandRow>& rows = m_tables.CurrentTable();
    ASSERT_EQ(rows.size(), 26u);
    // Three values and one key: 30332 and 30301 go to rows 0 and 1, the last one, 30302, to K, and
    // row 2 keeps its default.
    EXPECT_EQ(rows[0].action, 30332);
    EXPECT_EQ(rows[1].action, 30301);
    EXPECT_EQ(rows[2].action, DefaultActions()[2]);
    EXPECT_EQ(rows[25].keyCode, 'K');
    EXPECT_EQ(rows[25].action, 30302);
}

TEST_F(CommandTablesTest, KeyboardKeysBeyondTheLimitAreLeftOut) {
    // The kept keys keep the assignments that belong to them.
    const std::size_t k = CCommandTables::kMaxKeyboardKeys + 500;
    std::vector<std::uint16_t> keys(k, 'm');
    keys[0] = 'f';
    std::vector<std::uint16_t> assignments(k, 30301);
    assignments[0] = 30308;
    Store(assignments, keys);
    Build();
    const std::vector<CCommandRow>& rows = m_tables.CurrentTable();
    ASSERT_EQ(rows.size(), 25 + CCommandTables::kMaxKeyboardKeys);
    EXPECT_EQ(rows[25].keyCode, 'F');
    EXPECT_EQ(rows[25].action, 30308);
    EXPECT_EQ(rows.back().action, 30301);
    // The proof that nothing spilled over: the first fixed row still has its default action.
    EXPECT_EQ(Actions().front(), DefaultActions().front());
}

TEST_F(CommandTablesTest, WithoutSettingsNothingIsBuilt) {
    Store({30301}, {});
    Build();
    ASSERT_TRUE(m_tables.HasBuiltTable());
    // Null settings do more than skip the build: the table built before is dropped and the default
    // becomes current.
    m_tables.BuildCommandTable(nullptr);
    EXPECT_FALSE(m_tables.HasBuiltTable());
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::Default);
    EXPECT_EQ(Actions(), DefaultActions());
    // The live settings are those registered as "Settings".
    m_tables.BuildCommandTable();
    EXPECT_FALSE(m_tables.HasBuiltTable());
    // Giving m_settings its name did not register it; this does, until the end of the test. Only
    // then does the call without an argument find settings to build from.
    ScopedGlobal live(m_settings);
    m_tables.BuildCommandTable();
    EXPECT_TRUE(m_tables.HasBuiltTable());
    EXPECT_EQ(m_tables.CurrentTable()[0].action, 30301);
}

TEST_F(CommandTablesTest, FreeingTheBuiltTableMakesTheDefaultCurrent) {
    Store({30301, 30302}, {'a'});
    Build();
    // Freeing the texts empties the names and takes the name flag off, so the flags go from 3 to
    // kBuiltRow. The rows stay, and the built table remains current until it is freed itself.
    m_tables.FreeCommandTexts();
    EXPECT_EQ(m_tables.CurrentTable()[25].name, L"");
    EXPECT_EQ(m_tables.CurrentTable()[25].flags, CCommandRow::kBuiltRow);
    m_tables.FreeCommandTable();
    EXPECT_FALSE(m_tables.HasBuiltTable());
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::Default);
    EXPECT_EQ(m_tables.CurrentTable().size(), 25u);
}

// ---- pan mode --------------------------------------------------------------------------

struct RecordingLinks : PanModeLinks {
    std::vector<std::tuple<bool, double, double>> calls;
    void PanModeChanged(bool on, double lat, double lon) override {
        calls.emplace_back(on, lat, lon);
    }
};

TEST_F(CommandTablesTest, PanModeSwitchesListsAndTables) {
    RecordingLinks links;
    ScopedInstall<PanModeLinks> install(links);
    // Leaving pan mode before any table was built makes the default table current.
    m_tables.SetPanMode(true, 0.8, 0.2);
    EXPECT_TRUE(m_tables.IsPanMode());
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::PanMode);
    // FindCommandIn searches the command list of the present mode by command number, while
    // FindCommand searches the current key table by slot. Both have to change over together with
    // the mode.
    EXPECT_NE(m_tables.FindCommandIn(31001), nullptr);
    EXPECT_EQ(m_tables.FindCommandIn(30301), nullptr);
    EXPECT_EQ(m_tables.FindCommand(30220)->action, 30300);
    // The same slot in both modes: 30221 is 31000 while panning and 30323 in the default table.
    EXPECT_EQ(m_tables.FindCommand(30221)->action, 31000);
    m_tables.SetPanMode(false, 0, 0);
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::Default);
    EXPECT_EQ(m_tables.FindCommand(30221)->action, 30323);
    EXPECT_NE(m_tables.FindCommandIn(30301), nullptr);
    // One call for each switch, leaving included. For leaving, only the flag is checked.
    ASSERT_EQ(links.calls.size(), 2u);
    EXPECT_EQ(links.calls[0], std::make_tuple(true, 0.8, 0.2));
    EXPECT_FALSE(std::get<0>(links.calls[1]));

    // Built while panning: the pan table stays current, leaving brings the built one.
    m_tables.SetPanMode(true, 0, 0);
    Store({30316}, {});
    Build();
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::PanMode);
    m_tables.SetPanMode(false, 0, 0);
    EXPECT_EQ(m_tables.CurrentKind(), CCommandTables::KeyTable::Built);
    EXPECT_EQ(m_tables.FindCommand(30200)->action, 30316);
    // No keys were stored in this test, so there is no row with 30290 either, and a slot without a
    // row gives null.
    EXPECT_EQ(m_tables.FindCommand(0), nullptr);
    EXPECT_EQ(m_tables.FindCommand(-1), nullptr);
    EXPECT_EQ(m_tables.FindCommand(30290), nullptr);
}

// ---- keys ------------------------------------------------------------------------------

TEST(CommandKeys, NormalizeKeyTellsNavigationKeysAndUpperCases) {
    struct Case {
        int key;
        // False for Enter (0x0D) and the cursor keys 0x25 to 0x28, true for any other code here.
        // The neighbours 0x24 and 0x29 pin down the ends of that range.
        bool ordinary;
        // Upper-casing goes beyond ASCII, as with 0xE4 to 0xC4 and 0x3B1 to 0x391. Codes that are
        // no character, such as -3, the surrogate 0xD800 or 0x7FFFFFFF, must come back unchanged.
        int normalized;
    };
    const Case cases[] = {
        {0x0D, false, 0x0D}, {0x25, false, 0x25},    {0x28, false, 0x28},
        {0x24, true, 0x24},  {0x29, true, 0x29},     {'a', true, 'A'},
        {'A', true, 'A'},    {'/', true, '/'},       {'0', true, '0'},
        {0xE4, true, 0xC4},  {0xC1, true, 0xC1},     {0x3B1, true, 0x391},
        {-3, true, -3},      {0xD800, true, 0xD800}, {0x7FFFFFFF, true, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // NormalizeKey writes its result back into the argument, so it works on a copy and the
        // table entry stays as it is.
        int key = c.key;
        EXPECT_EQ(CCommandTables::NormalizeKey(key), c.ordinary) << c.key;
        EXPECT_EQ(key, c.normalized) << c.key;
    }
}

TEST(CommandKeys, KeyNames) {
    EXPECT_EQ(CCommandTables::KeyName(32), L"Space");
    EXPECT_EQ(CCommandTables::KeyName('Q'), L"Q");
    EXPECT_EQ(CCommandTables::KeyName(0xC4), L"\u00C4");
    // A code without a character of its own gets the replacement character: zero, a surrogate, a
    // negative number, or 0x110000, which is one past the last Unicode code point.
    EXPECT_EQ(CCommandTables::KeyName(0), L"\uFFFD");
    EXPECT_EQ(CCommandTables::KeyName(0xDC00), L"\uFFFD");
    EXPECT_EQ(CCommandTables::KeyName(-1), L"\uFFFD");
    EXPECT_EQ(CCommandTables::KeyName(0x110000), L"\uFFFD");
}

TEST_F(CommandTablesTest, FindCommandByKey) {
    // Three values and three keys, so the fixed rows keep their defaults. 'A' and 'a' both become
    // 'A', which makes two rows for the same key, with 30301 and 30302; the search returns the
    // first.
    Store({30301, 30302, 30308}, {'A', 'a', 0xC1});
    Build();
    // The character a with the flag set finds the row built for A.
    CCommandRow* row = m_tables.FindCommandByKey('a', true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slotId, 30290);
    EXPECT_EQ(row->action, 30301);
    // The flag has to agree with what NormalizeKey says of the key. The code 0x26 is both cursor
    // up and the character &, and only the flag tells the two apart.
    EXPECT_EQ(m_tables.FindCommandByKey('a', false), nullptr);
    // Cursor up: the Up row with the flag clear, nothing with it set.
    row = m_tables.FindCommandByKey(0x26, false);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slotId, 30200);
    EXPECT_EQ(m_tables.FindCommandByKey(0x26, true), nullptr);
    // A hardware button is an ordinary key; its default row comes before a stored one.
    row = m_tables.FindCommandByKey(0xC1, true);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->slotId, 30205);
    // Tool buttons and key code 0 are never found by key.
    EXPECT_EQ(m_tables.FindCommandByKey(-1, true), nullptr);
    EXPECT_EQ(m_tables.FindCommandByKey(0, true), nullptr);
    EXPECT_EQ(m_tables.FindCommandByKey('z', true), nullptr);
}

// ---- hardware buttons ------------------------------------------------------------------

class HardwareButtonsTest : public CommandTablesTest {
protected:
    plat::Registry& Machine() { return plat::Registry::Root(plat::RegRoot::LocalMachine); }
    // Registers one button: the program is the key's default value, and a null name or icon leaves
    // that value out. A failed ASSERT here ends this helper only, not the test that called it.
    void Button(const std::wstring& subkey, const std::wstring& program, const wchar_t* name,
                const wchar_t* icon) {
        const std::wstring key = std::wstring(CCommandTables::kShellKeys) + L"\\" + subkey;
        ASSERT_TRUE(Machine().CreateKey(key));
        ASSERT_TRUE(Machine().SetString(key, L"", program));
        if (name != nullptr) {
            ASSERT_TRUE(Machine().SetString(key, L"Name", name));
        }
        if (icon != nullptr) {
            ASSERT_TRUE(Machine().SetString(key, L"Icon", icon));
        }
    }
    test::RegSandbox m_sandbox;
};

TEST_F(HardwareButtonsTest, WithoutTheShellKeyNothingChanges) {
    // -1 has every bit of the mask set, bit 0 too. Even so, no key becomes available when nothing
    // is registered.
    EXPECT_TRUE(m_tables.ReadHardwareButtons(Machine(), -1).empty());
    for (std::uint8_t flag : m_tables.AvailableKeys()) {
        EXPECT_EQ(flag, 0);
    }
    EXPECT_TRUE(m_tables.FindCommand(30205)->name.empty());
}

TEST_F(HardwareButtonsTest, ButtonsGiveTheirNamesAndIcons) {
    Button(L"40C1", L"\\Windows\\Calendar.lnk", L"Calendar", L"\\Windows\\cal.png,2");
    // The subkey is 40 followed by the button's code in hex, in either case. 0xC3 is two after
    // 0xC1 and so belongs to slot 30207. The three entries from 40D0 on must be passed over: one
    // code past 0xCF, one too short, one no number.
    Button(L"40c3", L"\\Windows\\Contacts.lnk", nullptr, L"\\Windows\\contacts.png");
    Button(L"40C5", L"\\Windows\\Start Menu\\Record.LNK", L"Recorder", L"rec.png,0");
    Button(L"40D0", L"\\Windows\\Other.lnk", L"Beyond the buttons", nullptr);
    Button(L"40C", L"\\Windows\\Short.lnk", L"Too short", nullptr);
    Button(L"40XY", L"\\Windows\\Bad.lnk", L"No number", nullptr);
    // An empty build makes the built table current, so that the names read below go there and not
    // into the default table.
    Store({}, {});
    Build();

    // Without bit 0 of the bug mask the voice recorder's button is not available.
    const std::vector<CCommandTables::ButtonIcon> icons =
        m_tables.ReadHardwareButtons(Machine(), 0);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].slotId, 30205);
    EXPECT_EQ(icons[0].file, L"\\Windows\\cal.png");
    // The icon text is split at the comma: "cal.png,2" gives the file and index 2. Without a
    // comma, as for 0xC3, the index is 0.
    EXPECT_EQ(icons[0].index, 2);
    EXPECT_EQ(icons[1].slotId, 30207);
    EXPECT_EQ(icons[1].index, 0);
    EXPECT_EQ(m_tables.FindCommand(30205)->name, L"Calendar");
    EXPECT_EQ(m_tables.FindCommand(30205)->flags & CCommandRow::kOwnedName,
              CCommandRow::kOwnedName);
    // This button has no Name value: its icon is still returned and it counts as available, but
    // its name stays empty.
    EXPECT_EQ(m_tables.FindCommand(30207)->name, L"");
    EXPECT_EQ(m_tables.FindCommand(30209)->name, L"");
    const auto& available = m_tables.AvailableKeys();
    EXPECT_EQ(available[0xC1], 1);
    EXPECT_EQ(available[0xC3], 1);
    // Registered with a name and an icon, yet with mask 0 it is neither available nor named, and
    // its icon is missing from the result.
    EXPECT_EQ(available[0xC5], 0);
    EXPECT_EQ(available[0xD0], 0);
    // The built table got the names, the default one kept its own.
    EXPECT_TRUE(m_tables.DefaultTable()[5].name.empty());

    // With bit 0 every registered button is available, the recorder's too; its name stays.
    CCommandTables other;
    // This object has built nothing, so its default table is current and takes the names itself.
    other.ReadHardwareButtons(Machine(), 1);
    EXPECT_EQ(other.AvailableKeys()[0xC5], 1);
    EXPECT_EQ(other.FindCommand(30209)->name, L"");
    EXPECT_EQ(other.FindCommand(30205)->name, L"Calendar");
}

// ---- waypoint-style images -------------------------------------------------------------

TEST(CommandIcons, RunwayImageIndex) {
    // A runway looks the same after half a turn, so the images share out pi and not two pi. With 4
    // images a step is pi/4: pi/2 is step 2, pi is step 4 and wraps to 0, and -pi/4 is step -1 and
    // wraps to 3.
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, kPi / 2), 2);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, -kPi / 4), 3);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, 0), 0);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, kPi), 0);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(8, 3 * kPi / 8 + 0.01), 3);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(1, 1.0), 0);
    // With no images there is no step to divide by, so the index is 0, as it is for an unknown
    // angle or one that is not a number.
    EXPECT_EQ(CCommandTables::RunwayImageIndex(0, 1.0), 0);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, UnknownValue), 0);
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, std::nan("")), 0);
    // At this size neighbouring doubles lie far more than a turn apart, so no particular index
    // would mean anything. The call only has to return, and to give the same answer twice.
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, 1e300),
              CCommandTables::RunwayImageIndex(4, 1e300));
    const int far = CCommandTables::RunwayImageIndex(4, -1e12);
    EXPECT_GE(far, 0);
    EXPECT_LT(far, 4);
    // -7 pi/2 is -14 steps of pi/4, which wraps to 2; a plain remainder would leave -2, outside
    // the range of images.
    EXPECT_EQ(CCommandTables::RunwayImageIndex(4, -7 * kPi / 2), 2);
}

} // namespace
