#pragma once

#include "config/commands/MenuActionTable.h"

#include <span>
#include <vector>

namespace plat {
class Window;
}

// The command icons (CommandIcons().LoadCommandIcons) of the table's rows, in its order;
// returns how many were found.
int LoadMenuActionIcons();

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
