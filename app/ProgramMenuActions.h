#pragma once

#include <span>
#include <vector>

namespace plat {
class Window;
}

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

// The built-in row with that text id; null when the table has none.
const MenuAction* FindMenuAction(int textId);

// The user menu: for each text id of the settings' menu list ("Menu"), in order, a copy of
// the built-in row with that id; an id the table does not hold gives an empty row (command 0,
// no text, parameter -1) that does nothing when chosen. Built when the program is ready and
// again after the menu settings changed; freed with the frame. User-interface thread only.
void BuildMenuActions();
void FreeMenuActions();
const std::vector<MenuAction>& UserMenuRows();

// What the pilot chose from the user menu: a command of 0 or less is nothing.
struct MenuChoice {
    int command = -1;
    int parameter = 0;
};
// Shows the user menu over the parent (the choice dialog, its settings row preset, large
// type) and gives the chosen row's command with its parameter as an integer; anything but a
// choice gives command -1.
MenuChoice ChooseMenuAction(plat::Window* parent);
