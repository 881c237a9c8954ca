#include "app/ProgramMenuActions.h"

#include "config/commands/gui/CommandIcons.h"
#include "config/settings/Settings.h"
#include "ui/menu/DlgMenu.h"

#include <cmath>
#include <vector>

namespace {

// The menu opens with its settings row in front, in type this much larger than a dialog's.
constexpr double kMenuCurrentValue = -100.0;
constexpr double kMenuFontScale = 1.7;

// The rows of the user menu, from the frame's start-up to its end.
std::vector<MenuAction>& Rows() {
    static std::vector<MenuAction> rows;
    return rows;
}

} // namespace

int LoadMenuActionIcons() {
    std::vector<int> ids;
    ids.reserve(MenuActions().size());
    for (const MenuAction& action : MenuActions()) {
        ids.push_back(action.textId);
    }
    return CommandIcons().LoadCommandIcons(ids);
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
