/*
 * Supplies the two constant command lists, normal and pan mode, as spans over static storage, so a
 * span or an entry pointer found through it stays valid for the whole run. Lookup searches the
 * list the caller passes, so an id can be known in one list and unknown in the other. The text to
 * show is settled separately: a small override table may replace the entry's default name before
 * it goes to LoadStr with the id.
 */
#include "config/commands/CommandDef.h"

#include "core/text/LoadStr.h"

#include <array>

namespace {

// TT is 0x2 | 0x1 = 0x3, so a toggle row passes both the toggle and the tool-button test.
constexpr int T = CCommandDef::kToolButton;
constexpr int TT = CCommandDef::kToolButton | CCommandDef::kToggle;

constexpr std::array<CCommandDef, 32> kNormal{{
    {30300, L"Zoom", T},
    {30301, L"Zoom in", 0},
    {30302, L"Zoom out", 0},
    {30303, L"Next page", T},
    {30304, L"Previous page", T},
    {30325, L"Map 1 page", T},
    {30326, L"Map 2 page", T},
    {30327, L"Statistics page", T},
    {30328, L"Info page", T},
    {30329, L"Next map", T},
    {30305, L"Next waypoint", 0},
    {30306, L"Previous waypoint", 0},
    {30330, L"Add waypoint", T},
    {30307, L"Goto", T},
    {30333, L"Previous target", T},
    {30308, L"Wind", T},
    {30309, L"Flight properties", T},
    {30310, L"Map orientation", T},
    {30311, L"Task", T},
    {30323, L"Display options", T},
    {30312, L"Toggle map", TT},
    {30331, L"Toggle terrain", TT},
    {30313, L"Toggle airspace", TT},
    {30314, L"Toggle waypoints", TT},
    {30324, L"Toggle task", TT},
    {30315, L"Menu", T},
    {30316, L"Settings", T},
    {30319, L"Mc+", 0},
    {30320, L"Mc-", 0},
    {30321, L"Vol+", 0},
    {30322, L"Vol-", 0},
    {30332, L"Team", T},
}};

// 30300 stands in both lists; 31000 to 31003 stand here alone, so looking them up in the normal
// list gives null.
constexpr std::array<CCommandDef, 5> kPanMode{{
    {30300, L"Zoom", T},
    {31000, L"OK", T},
    {31001, L"Cancel", T},
    {31002, L"Edit", T},
    {31003, L"List", T},
}};

// The English texts of the string table where they differ from the default names.
struct EnglishText {
    int id;
    const wchar_t* text;
};
constexpr std::array<EnglishText, 5> kEnglish{{
    {30319, L"Mc increase"},
    {30320, L"Mc decrease"},
    {30321, L"Volume increase"},
    {30322, L"Volume decrease"},
    {31002, L"Tools"},
}};

} // namespace

std::span<const CCommandDef> NormalCommandList() {
    return kNormal;
}

std::span<const CCommandDef> PanModeCommandList() {
    return kPanMode;
}

const CCommandDef* FindCommandDef(int id, std::span<const CCommandDef> list) {
    if (id <= 0) {
        return nullptr;
    }
    for (const CCommandDef& command : list) {
        // A list passed with its end entry stops here; the two built-in lists have none and run to
        // their full size.
        if (command.id <= 0) {
            break;
        }
        if (command.id == id) {
            return &command;
        }
    }
    return nullptr;
}

std::wstring ShownName(const CCommandDef& command) {
    const wchar_t* english = command.name;
    // The ids in kEnglish are distinct, so running on after a match changes nothing: 30319 turns
    // "Mc+" into "Mc increase", while 30300 finds no entry and keeps "Zoom".
    for (const EnglishText& e : kEnglish) {
        if (e.id == command.id) {
            english = e.text;
        }
    }
    return LoadStr(static_cast<unsigned int>(command.id), english);
}
