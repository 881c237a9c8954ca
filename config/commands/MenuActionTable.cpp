/*
 * Holds the built-in menu actions in one constant array and gives access to it in two ways: the
 * whole array as a span in menu order, or one row found by its text id. Both hand out views of the
 * same static data, so nothing is copied and no set-up call is needed first.
 */
#include "config/commands/MenuActionTable.h"

#include <array>

namespace {

// Text ids must stay unique, because FindMenuAction stops at the first match. They are not in
// ascending order (45490 stands between 29014 and 29015), so a search cannot rely on sorting. Many
// rows share command 30100 and differ in the parameter, so the command alone does not identify a
// row.
constexpr std::array kMenuActions = {
    MenuAction{30100, 29001, L"Settings", -100},
    MenuAction{30100, 29002, L"Setup map", 0},
    MenuAction{30100, 29003, L"Setup airspace", 1},
    MenuAction{30100, 29004, L"Setup wpts", 2},
    MenuAction{30100, 29005, L"OLC && FAI area", 3},
    MenuAction{30100, 29006, L"Setup task", 4},
    MenuAction{30100, 29007, L"Nav boxes", 5},
    MenuAction{30100, 29008, L"Symbols", 6},
    MenuAction{30100, 29009, L"Warnings", 7},
    MenuAction{30100, 29010, L"Polar", 8},
    MenuAction{30100, 29011, L"Units", 9},
    MenuAction{30100, 29012, L"Fonts", 10},
    MenuAction{30100, 29013, L"Input", 11},
    MenuAction{30100, 29014, L"Commands", 12},
    MenuAction{30100, 45490, L"Setup menu", 13},
    MenuAction{30100, 29015, L"Files", 14},
    MenuAction{30100, 29016, L"Log", 15},
    MenuAction{30100, 29017, L"Misc", 16},
    MenuAction{30100, 29018, L"Hardware", 17},
    MenuAction{30100, 29019, L"LX 1600", 18},
    MenuAction{30100, 29020, L"LX 1600 Audio", 19},
    MenuAction{30114, 29021, L"Display options", 0},
    MenuAction{30102, 29022, L"Map orient.", 0},
    MenuAction{30103, 29023, L"Zoom", 0},
    MenuAction{30104, 29024, L"Wind", 0},
    MenuAction{30101, 29025, L"Mc && Alt.", 0},
    MenuAction{30117, 29030, L"Add waypoint", 0},
    MenuAction{30118, 29031, L"Team", 0},
    MenuAction{30106, 29026, L"Goto", 0},
    MenuAction{30111, 29027, L"Task", 0},
    MenuAction{57664, 29028, L"About", 0},
    MenuAction{kMenuCommandExit, 29029, L"Exit", -1000},
    MenuAction{30113, 45574, L"Menu", 0},
};

} // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const MenuAction> MenuActions() {
    return kMenuActions;
}

// Searches row by row and returns a pointer into the static table, which the caller must not free.
// For example, 29024 gives the "Wind" row with command 30104.
const MenuAction* FindMenuAction(int textId) {
    for (const MenuAction& action : kMenuActions) {
        if (action.textId == textId) {
            return &action;
        }
    }
    return nullptr;
}
