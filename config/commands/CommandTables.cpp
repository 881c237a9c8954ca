/*
 * Keeps the default, pan-mode and built key tables and routes lookups by key or slot to the one
 * m_current selects. Building copies the default rows as they stand at that moment, lays the
 * stored actions over them and appends one row per keyboard key. Button names and the generic key
 * icon therefore have to be in place before the build to appear in its rows. Building and freeing
 * discard the previous built vector, so row pointers into it must not be kept across those calls.
 */
#include "config/commands/CommandTables.h"

#include "config/commands/PanModeLinks.h"
#include "config/settings/Settings.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/text/LoadStr.h"
#include "core/text/StrList.h"
#include "core/types/Unknown.h"
#include "platform/os/Registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace {

constexpr int kKeyEnter = 0x0D;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyDown = 0x28;
constexpr int kKeySpace = 0x20;
constexpr int kFirstUpperCased = 0x30;
constexpr int kFirstHardwareKey = 0xC1;
constexpr int kLastHardwareKey = 0xCF;
constexpr wchar_t kReplacement = 0xFFFD;

// Codes 0x25 to 0x28 are also the characters from % to ( in ASCII; as key codes they count as
// cursor keys here.
bool IsNavigationKey(int key) {
    return key == kKeyEnter || (key >= kKeyLeft && key <= kKeyDown);
}

// Surrogates (0xD800 to 0xDFFF) are no characters by themselves, and Unicode ends at 0x10FFFF.
bool IsCharacter(int key) {
    return key > 0 && key <= 0x10FFFF && (key < 0xD800 || key > 0xDFFF);
}

// The virtual key code of a subkey of the shell's button registry: the third and fourth
// characters in hexadecimal, when the name is long enough and the code is a hardware button.
std::optional<int> ButtonKeyOf(const std::wstring& subkey) {
    // Index 3 is read below, so four characters are the minimum. "40C1" gives 12 * 16 + 1 = 0xC1,
    // the first hardware button.
    if (subkey.size() <= 3) {
        return std::nullopt;
    }
    const int high = codec::HexDigitValue(subkey[2]);
    const int low = codec::HexDigitValue(subkey[3]);
    if (high < 0 || low < 0) {
        return std::nullopt;
    }
    const int key = high * 16 + low;
    if (key < kFirstHardwareKey || key > kLastHardwareKey) {
        return std::nullopt;
    }
    return key;
}

// "file,index": the file and the icon's index; 0 when none (or no number) is given.
CCommandTables::ButtonIcon ParseIconValue(int slotId, const std::wstring& value) {
    CCommandTables::ButtonIcon icon{slotId, value, 0};
    // The last comma separates the index, so a file name may contain commas itself: "a,b.dll,3"
    // gives "a,b.dll" and 3.
    const std::size_t comma = value.rfind(L',');
    if (comma == std::wstring::npos) {
        return icon;
    }
    icon.file = value.substr(0, comma);
    std::string digits;
    for (std::size_t i = comma + 1; i < value.size(); ++i) {
        const wchar_t c = value[i];
        if (c == L' ' && digits.empty()) {
            continue;
        }
        // A minus sign counts only in first place, and the first other character ends the number:
        // " -101x" gives -101.
        if ((c < L'0' || c > L'9') && !(c == L'-' && digits.empty())) {
            break;
        }
        digits.push_back(static_cast<char>(c));
    }
    int index = 0;
    // Conversion fails for no digits, a lone minus sign or a number too large for an int; the
    // index is then 0.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), index).ec != std::errc()) {
        index = 0;
    }
    icon.index = index;
    return icon;
}

// The text with its first "%s" replaced by the argument; a text without one is left as it is
// (a translated text is data and never a format of its own).
std::wstring Substitute(std::wstring text, const std::wstring& argument) {
    const std::size_t at = text.find(L"%s");
    if (at != std::wstring::npos) {
        text.replace(at, 2, argument);
    }
    return text;
}

} // namespace

CCommandTables::CCommandTables(std::wstring name)
    : CZelBase(std::move(name)), m_default(DefaultKeyTable()), m_pan(PanModeKeyTable()) {}

void CCommandTables::SetPanMode(bool on, double centreLat, double centreLon) {
    m_panMode = on;
    if (on) {
        m_current = KeyTable::PanMode;
    } else {
        // The choice is made on leaving pan mode, so a table built or freed in the meantime is
        // taken into account.
        m_current = m_built ? KeyTable::Built : KeyTable::Default;
    }
    // Called last, so that whoever is told already finds the new mode and key table in force.
    Installed<PanModeLinks>::Get().PanModeChanged(on, centreLat, centreLon);
}

std::span<const CCommandDef> CCommandTables::CurrentCommandList() const {
    return m_panMode ? PanModeCommandList() : NormalCommandList();
}

const CCommandDef* CCommandTables::FindCommandIn(int id) const {
    return FindCommandDef(id, CurrentCommandList());
}

std::vector<CCommandRow>& CCommandTables::CurrentTable() {
    switch (m_current) {
    case KeyTable::PanMode:
        return m_pan;
    case KeyTable::Built:
        // Guards the dereference: without a built table the default one serves.
        if (m_built) {
            return *m_built;
        }
        break;
    case KeyTable::Default:
        break;
    }
    return m_default;
}

CCommandRow* CCommandTables::FindCommand(int id) {
    if (id <= 0) {
        return nullptr;
    }
    for (CCommandRow& row : CurrentTable()) {
        // The first match wins. All rows built for keyboard keys share slot 30290, so this reaches
        // just the first of them; the others have to be found by key.
        if (row.slotId == id) {
            return &row;
        }
    }
    return nullptr;
}

bool CCommandTables::NormalizeKey(int& key) {
    if (IsNavigationKey(key)) {
        return false;
    }
    if (key >= kFirstUpperCased && IsCharacter(key)) {
        // "a" (0x61) becomes "A" (0x41); codes below 0x30, such as space, stay as they are.
        key = static_cast<int>(codec::UnicodeUpper(static_cast<wchar_t>(key)));
    }
    return true;
}

CCommandRow* CCommandTables::FindCommandByKey(int key, bool ordinaryKey) {
    int normalized = key;
    // The caller's flag tells apart codes with two meanings: 0x25 passed as an ordinary key gives
    // null instead of the "Left" row.
    if (NormalizeKey(normalized) != ordinaryKey) {
        return nullptr;
    }
    for (CCommandRow& row : CurrentTable()) {
        // The sign test keeps tool buttons, whose codes are negative, out of key lookup. Fixed
        // rows come first in the table, so they win over a keyboard row with the same code.
        if (row.keyCode > 0 && row.keyCode == normalized) {
            return &row;
        }
    }
    return nullptr;
}

std::wstring CCommandTables::KeyName(int key) {
    if (key == kKeySpace) {
        return LoadStr(45495, L"Space");
    }
    // Besides the codes below space, 0x7F to 0x9F are control characters without a visible form.
    if (!IsCharacter(key) || key < kKeySpace || (key >= 0x7F && key < 0xA0)) {
        return std::wstring(1, kReplacement);
    }
    return std::wstring(1, static_cast<wchar_t>(key));
}

int CCommandTables::StoredAction(std::uint16_t value) const {
    // Actions are stored as 16-bit words; "none" is stored as 0xFFFF.
    const int action = static_cast<std::int16_t>(value);
    // The normal list is used even in pan mode, so a stored 31000 becomes -1.
    return FindCommandDef(action, NormalCommandList()) != nullptr ? action : -1;
}

void CCommandTables::BuildCommandTable(const CSettings* settings) {
    // Freeing first moves m_current from Built to Default, which lets the test at the end make the
    // new table current again.
    FreeCommandTable();
    if (settings == nullptr) {
        return;
    }
    const std::vector<std::uint16_t>& assignments = settings->command.assignments;
    const std::vector<std::uint16_t>& keys = settings->command.kbdMap;
    // Sizes of stored lists: both below 2^31 as they come from blocks of a store.
    const auto a = static_cast<std::int64_t>(assignments.size());
    // Signed 64-bit counts let a - k go below zero without wrapping around.
    const auto k = static_cast<std::int64_t>(keys.size());
    const auto kept = static_cast<std::int64_t>(std::min(keys.size(), kMaxKeyboardKeys));

    std::vector<CCommandRow> rows;
    rows.reserve(m_default.size() + static_cast<std::size_t>(kept));
    rows = m_default;
    // The first a - k assignments go to the fixed rows, in order; there are no more of them
    // than rows.
    const std::int64_t fixed =
        std::min<std::int64_t>(a - k, static_cast<std::int64_t>(rows.size()));
    // With 27 assignments and 2 keys, the first 25 go to the fixed rows. With fewer assignments
    // than keys the bound is negative, the loop does not run and the default actions remain.
    for (std::int64_t i = 0; i < fixed; ++i) {
        rows[static_cast<std::size_t>(i)].action =
            StoredAction(assignments[static_cast<std::size_t>(i)]);
    }
    const std::wstring keyFormat = LoadStr(45494, L"Key: %s");
    for (std::int64_t j = 0; j < kept; ++j) {
        int key = keys[static_cast<std::size_t>(j)];
        // FindCommandByKey normalises the pressed key in the same way, so a key stored as "a" must
        // become "A" here to be found. The result is not needed, as navigation keys simply stay
        // unchanged.
        NormalizeKey(key);
        CCommandRow row;
        row.slotId = kSlotKeyboardKey;
        row.imageIndex = m_genericKeyIcon;
        row.name = Substitute(keyFormat, KeyName(key));
        row.keyCode = key;
        // Uses the full key count k, not kept, so dropping surplus keys does not shift
        // assignments. With a = 27 and k = 2 the keys take entries 25 and 26; with a = 1 and k = 3
        // the indexes are -2, -1 and 0, and just the third key gets a stored action.
        const std::int64_t index = a - k + j;
        row.action = index >= 0 && index < a
                         ? StoredAction(assignments[static_cast<std::size_t>(index)])
                         : -1;
        row.flags = CCommandRow::kOwnedName | CCommandRow::kBuiltRow;
        rows.push_back(std::move(row));
    }
    m_built = std::move(rows);
    // In pan mode the pan table stays current; SetPanMode picks up the built one later.
    if (m_current == KeyTable::Default) {
        m_current = KeyTable::Built;
    }
}

void CCommandTables::BuildCommandTable() {
    BuildCommandTable(GetAppSettings());
}

void CCommandTables::FreeCommandTable() {
    if (m_current == KeyTable::Built) {
        m_current = KeyTable::Default;
    }
    m_built.reset();
}

void CCommandTables::FreeCommandTexts() {
    for (CCommandRow& row : CurrentTable()) {
        if ((row.flags & CCommandRow::kOwnedName) != 0) {
            row.name.clear();
            // Clearing the bit makes a second call skip the row.
            row.flags = static_cast<std::uint8_t>(row.flags & ~CCommandRow::kOwnedName);
        }
    }
}

std::vector<CCommandTables::ButtonIcon>
CCommandTables::ReadHardwareButtons(plat::Registry& localMachine, int bugMask) {
    std::vector<ButtonIcon> icons;
    std::vector<std::wstring> subkeys;
    if (!localMachine.EnumKeys(kShellKeys, subkeys)) {
        return icons;
    }
    const auto path = [](const std::wstring& subkey) {
        return std::wstring(kShellKeys) + L"\\" + subkey;
    };
    // This pass also marks buttons that the loop below leaves out, such as those that start the
    // voice recorder.
    if ((bugMask & 1) != 0) {
        for (const std::wstring& subkey : subkeys) {
            const std::optional<int> key = ButtonKeyOf(subkey);
            if (key && localMachine.KeyExists(path(subkey))) {
                m_available[static_cast<std::size_t>(*key)] = 1;
            }
        }
    }
    for (const std::wstring& subkey : subkeys) {
        const std::optional<int> key = ButtonKeyOf(subkey);
        if (!key) {
            continue;
        }
        // Key 0xC1 maps to slot 30205 and 0xCF to 30219. The row belongs to the current table, so
        // names read while the built table is current are lost at the next build, which copies the
        // default rows.
        CCommandRow* row = FindCommand(*key + (kSlotFirstHardwareButton - kFirstHardwareKey));
        const std::wstring button = path(subkey);
        if (row == nullptr || !localMachine.KeyExists(button)) {
            continue;
        }
        std::wstring program;
        // Upper-casing makes the search independent of case. A button whose program cannot be read
        // is handled like any other.
        if (localMachine.GetString(button, L"", program) &&
            CStrList::ToUpper(program).find(L"\\RECORD.LNK") != std::wstring::npos) {
            continue;
        }
        m_available[static_cast<std::size_t>(*key)] = 1;
        std::wstring name;
        if (localMachine.GetString(button, L"Name", name)) {
            row->name = std::move(name);
            row->flags |= CCommandRow::kOwnedName;
        }
        std::wstring icon;
        if (localMachine.GetString(button, L"Icon", icon)) {
            icons.push_back(ParseIconValue(row->slotId, icon));
        }
    }
    return icons;
}

int CCommandTables::RunwayImageIndex(int count, double direction) {
    if (count <= 1 || !std::isfinite(direction) || IsUnknown(direction)) {
        return 0;
    }
    // With 8 images a direction of pi / 2 gives 4, then (4 + 16) mod 8 = 4; a full pi gives (8 +
    // 16) mod 8 = 0, the same image as direction 0.
    const double turns = RoundHalfUp(count * direction / std::numbers::pi);
    // A finite direction far outside one turn still gives an image of the list.
    const double index = std::fmod(turns + 2.0 * count, static_cast<double>(count));
    // fmod keeps the sign of its first operand: with 8 images and turns of -19 it yields -3, which
    // becomes image 5.
    const int result = static_cast<int>(index < 0 ? index + count : index);
    return std::clamp(result, 0, count - 1);
}

CCommandTables& CommandTables() {
    // Constructed at the first call and kept until the program ends, so references to it can be
    // held.
    static CCommandTables tables;
    return tables;
}
