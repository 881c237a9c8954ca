#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of a key table: a key, hardware button or tool button (its slot) and the command it
// triggers. The key tables are vectors of rows; where the commands page and the stored
// settings count rows, the 25 slots of the default table come first, in the order below.
struct CCommandRow {
    // Flag bits.
    static constexpr std::uint8_t kOwnedName = 0x1; // the name is the row's own copy
    static constexpr std::uint8_t kBuiltRow = 0x2;  // the row was added by building a table

    // Key codes of the tool buttons 1 to 5 are -1 to -5.
    static constexpr int ToolButtonKey(int button) { return -button; }

    int slotId = -1;     // 30200-30224 for the fixed slots, 30290 for a keyboard key
    int imageIndex = -1; // in the key-icon list; -1 none
    std::wstring name;   // hardware buttons: from the device's description of its buttons
    int keyCode = 0;     // virtual key code or character; -1 to -5 the tool buttons
    int action = -1;     // the command id triggered; -1 none
    std::uint8_t flags = 0;

    bool IsToolButton() const { return keyCode < 0 && keyCode >= -5; }
};

// Slot ids of the fixed rows.
inline constexpr int kSlotUp = 30200;
inline constexpr int kSlotEnter = 30204;
inline constexpr int kSlotFirstHardwareButton = 30205; // hardware button 1 (key 0xC1)
inline constexpr int kSlotLastHardwareButton = 30219;  // hardware button 15 (key 0xCF)
inline constexpr int kSlotFirstToolButton = 30220;
inline constexpr int kSlotLastToolButton = 30224;
// The slot of the rows built for keyboard keys, and the id of the generic key icon.
inline constexpr int kSlotKeyboardKey = 30290;
// Rows of the default and pan-mode tables.
inline constexpr int kFixedSlotCount = 25;

// The default key table: cursor keys, Enter, hardware buttons 1-15 and tool buttons 1-5 with
// their default commands. Names of the hardware buttons are empty, image indexes -1.
std::vector<CCommandRow> DefaultKeyTable();
// The same slots and keys with the commands of pan mode.
std::vector<CCommandRow> PanModeKeyTable();
