#pragma once

#include <span>

// The user menu's built-in table of actions, in its order: each row is an action's command id
// with the parameter it runs with, and the text id that names it in the menu, which is also
// the id of its icon. The navigation boxes and the settings' menu list ("Menu") refer to rows
// by that text id.
struct MenuAction {
    int command;
    int textId;
    const wchar_t* text;
    double parameter;
};

// The table, without its end row.
std::span<const MenuAction> MenuActions();

// The command icons (CommandIcons().LoadCommandIcons) of the table's rows, in its order;
// returns how many were found.
int LoadMenuActionIcons();
