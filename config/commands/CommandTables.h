#pragma once

#include "config/commands/CommandDef.h"
#include "config/commands/CommandRow.h"
#include "core/base/ZelBase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CSettings;
namespace plat {
class Registry;
}

// The tables through which keys, hardware buttons and the five tool buttons reach commands:
// the current command list (normal or pan mode), the default and pan-mode key tables, the key
// table built from the stored assignments (group Command, Assignments and KbdMap) and the
// current key table among them. The main frame looks keys up here and builds its command bar
// from the tool-button rows; the commands page edits the rows and stores them again.
//
// The program-wide object is CommandTables(). User-interface thread only.
class CCommandTables : public CZelBase {
public:
    // Which key table is current.
    enum class KeyTable { Default, PanMode, Built };

    // Keyboard keys taken from a stored KbdMap: the rows of more keys than this would only
    // exhaust memory (no keyboard has as many); later keys are left out, the kept ones keep
    // the assignments that belong to them.
    static constexpr std::size_t kMaxKeyboardKeys = 1024;

    // Icon indexes are -1 until the key icons are loaded.
    explicit CCommandTables(std::wstring name = L"CommandTables");

    // On: the pan-mode command list and key table become current. Off: the normal list and
    // the built key table (the default one when none is built). Then PanModeLinks hears of it.
    void SetPanMode(bool on, double centreLat, double centreLon);
    bool IsPanMode() const { return m_panMode; }

    std::span<const CCommandDef> CurrentCommandList() const;
    // The entry of the current command list with the id; null for an id of 0 or less.
    const CCommandDef* FindCommandIn(int id) const;
    // The row of the current key table with the slot id; null for an id of 0 or less.
    CCommandRow* FindCommand(int id);

    // False for the navigation keys (Enter 0x0D, cursor keys 0x25-0x28). Every other key is
    // an ordinary key: a code from 0x30 ("0") up is turned into upper case (the same in every
    // process locale); true.
    static bool NormalizeKey(int& key);
    // The first row of the current key table whose positive key code is the normalised key.
    // An ordinary key matches only with `ordinaryKey` set, a navigation key only with it
    // clear; otherwise null.
    CCommandRow* FindCommandByKey(int key, bool ordinaryKey);
    // "Space" (string 45495) for the space key, otherwise the key's character (U+FFFD for a
    // code that is no printable character).
    static std::wstring KeyName(int key);

    // Builds the key table from the settings' Command group: the 25 default rows, the first
    // (assignments - keys) of them with the stored actions, then one row per stored key with
    // the assignment that belongs to it (the last values of Assignments belong to the keys).
    // A stored action that is not a command of the normal list is taken as none (-1).
    // Without settings only the built table is freed. The built table becomes current when
    // the default one was.
    void BuildCommandTable(const CSettings* settings);
    // The same from the live settings ("Settings"); for the commands page.
    void BuildCommandTable();
    // No built table remains; when it was current the default one becomes current.
    void FreeCommandTable();
    // Every row of the current table with a name of its own gets an empty name (at exit).
    void FreeCommandTexts();

    KeyTable CurrentKind() const { return m_current; }
    bool HasBuiltTable() const { return m_built.has_value(); }
    std::vector<CCommandRow>& CurrentTable();
    std::vector<CCommandRow>& DefaultTable() { return m_default; }
    std::vector<CCommandRow>& PanModeTable() { return m_pan; }
    // The built table; null when none is built.
    std::vector<CCommandRow>* BuiltTable() { return m_built ? &*m_built : nullptr; }

    // A hardware button the device describes (read by ReadHardwareButtons).
    struct ButtonIcon {
        int slotId;        // the row's slot, 30205-30219
        std::wstring file; // of the icon: a file name
        int index;         // the icon's index in the file (0 when none is given)
    };
    // The registry's description of the hardware buttons, HKEY_LOCAL_MACHINE
    // "SOFTWARE\Microsoft\Shell\Keys": each subkey is named after a button with its virtual
    // key code (0xC1-0xCF) in hexadecimal as third and fourth character; its default value
    // is the program the button starts, "Name" its name and "Icon" its icon ("file,index").
    // With bit 0 of the bug mask every registered button counts as available; a button that
    // starts the voice recorder ("\RECORD.LNK" in any case) is left alone, every other one is
    // available and gives its row its name. Returns the icons to load for the rows; nothing
    // when the key cannot be opened.
    std::vector<ButtonIcon> ReadHardwareButtons(plat::Registry& localMachine, int bugMask);
    static constexpr const wchar_t* kShellKeys = L"SOFTWARE\\Microsoft\\Shell\\Keys";

    // One flag per virtual key code: non-zero for a hardware button the device has.
    const std::array<std::uint8_t, 256>& AvailableKeys() const { return m_available; }
    // The index of the generic key icon (icon 30290) in the key-icon list; -1 none.
    int GenericKeyIcon() const { return m_genericKeyIcon; }
    void SetGenericKeyIcon(int index) { m_genericKeyIcon = index; }

    // The image of a list of `count` images that shows a runway of the direction (radians
    // relative to the map's up; the same turned by pi): (RoundHalfUp(count x direction / pi)
    // + 2 count) modulo count; 0 for a single image and for a direction that is unknown or
    // not a number.
    static int RunwayImageIndex(int count, double direction);

private:
    int StoredAction(std::uint16_t value) const;

    bool m_panMode = false;
    KeyTable m_current = KeyTable::Default;
    std::vector<CCommandRow> m_default;
    std::vector<CCommandRow> m_pan;
    std::optional<std::vector<CCommandRow>> m_built;
    std::array<std::uint8_t, 256> m_available{};
    int m_genericKeyIcon = -1;
};

// The program-wide command tables.
CCommandTables& CommandTables();
