#pragma once

#include <span>

// The user menu's built-in table of actions, in its order: each row is an action's command id
// with the parameter it runs with, and the text id that names it in the menu, which is also
// the id of its icon. The navigation boxes and the settings' menu list ("Menu") refer to rows
// by that text id. The table is fixed data: the frame runs its rows, the settings pages and
// lists offer and name them.
struct MenuAction {
    int command;
    int textId;
    const wchar_t* text;
    double parameter;
};

// Commands of rows the menu must keep: the settings sheet and leaving the program.
inline constexpr int kMenuCommandSettings = 30100;
inline constexpr int kMenuCommandExit = 57665;

// The table, without its end row.
std::span<const MenuAction> MenuActions();

// The built-in row with that text id; null when the table has none.
const MenuAction* FindMenuAction(int textId);
