#include "app/ProgramMenuActions.h"

#include "config/commands/gui/CommandIcons.h"
#include "config/settings/Settings.h"
#include "ui/menu/DlgMenu.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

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
    MenuAction{57665, 29029, L"Exit", -1000},
    MenuAction{30113, 45574, L"Menu", 0},
};

// The menu opens with its settings row in front, in type this much larger than a dialog's.
constexpr double kMenuCurrentValue = -100.0;
constexpr double kMenuFontScale = 1.7;

// The rows of the user menu, from the frame's start-up to its end.
std::vector<MenuAction>& Rows() {
    static std::vector<MenuAction> rows;
    return rows;
}

} // namespace

std::span<const MenuAction> MenuActions() {
    return kMenuActions;
}

int LoadMenuActionIcons() {
    std::vector<int> ids;
    ids.reserve(kMenuActions.size());
    for (const MenuAction& action : kMenuActions) {
        ids.push_back(action.textId);
    }
    return CommandIcons().LoadCommandIcons(ids);
}

const MenuAction* FindMenuAction(int textId) {
    for (const MenuAction& action : kMenuActions) {
        if (action.textId == textId) {
            return &action;
        }
    }
    return nullptr;
}

void BuildMenuActions() {
    std::vector<MenuAction>& rows = Rows();
    rows.clear();
    const CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return;
    }
    rows.reserve(settings->system.menu.size());
    for (const std::int32_t id : settings->system.menu) {
        const MenuAction* action = FindMenuAction(id);
        rows.push_back(action != nullptr ? *action : MenuAction{0, 0, L"", -1});
    }
}

void FreeMenuActions() {
    std::vector<MenuAction>().swap(Rows());
}

const std::vector<MenuAction>& UserMenuRows() {
    return Rows();
}

MenuChoice ChooseMenuAction(plat::Window* parent) {
    const std::vector<MenuAction>& rows = Rows();
    std::vector<ChoiceRow> choices;
    choices.reserve(rows.size());
    for (const MenuAction& row : rows) {
        choices.push_back(ChoiceRow{row.command, row.textId, row.text, row.parameter});
    }
    CDlgMenu menu(parent, std::move(choices), kMenuCurrentValue, kMenuFontScale);
    if (menu.DoModal() != 1) {
        return {};
    }
    const int chosen = menu.GetChoice();
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) {
        return {};
    }
    const MenuAction& row = rows[static_cast<std::size_t>(chosen)];
    // The table's parameters are whole numbers written as doubles.
    return MenuChoice{row.command, static_cast<int>(std::lround(row.parameter))};
}
