#pragma once

#include <span>
#include <string>

// One entry of a built-in command list: a command that keys, hardware buttons and tool buttons
// can trigger. The lists are fixed; the commands page offers them and the key tables refer to
// their ids.
struct CCommandDef {
    // Flag bits.
    static constexpr int kToggle = 0x1;     // the button shows an on/off state
    static constexpr int kToolButton = 0x2; // may be put on a tool button of the command bar

    int id;              // command id; a list ends with an id of 0 or less
    const wchar_t* name; // default name; the shown name is the string of the id (ShownName)
    int flags;

    bool IsToggle() const { return (flags & kToggle) != 0; }
    bool MayBeToolButton() const { return (flags & kToolButton) != 0; }
};

// The command list of the normal map (32 commands) and the one of pan mode (5 commands),
// without their end entries.
std::span<const CCommandDef> NormalCommandList();
std::span<const CCommandDef> PanModeCommandList();

// The entry of the list with the id; null for an id of 0 or less and for an id not in it.
const CCommandDef* FindCommandDef(int id, std::span<const CCommandDef> list);

// The name a command is shown with: the string of its id, whose English text is the entry's
// default name except where the string table says it more plainly ("Mc+" is "Mc increase").
std::wstring ShownName(const CCommandDef& command);
