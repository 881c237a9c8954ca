#include "ui/menu/MapChoices.h"

#include "config/settings/Settings.h"
#include "config/settings/SettingsChanges.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Installed.h"
#include "core/geo/Units.h"
#include "ui/menu/DlgMenu.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The map's choices are read at arm's length in flight, in type as large as the user menu's.
constexpr double kChoiceFontScale = 1.7;

// String ids of the zoom steps that are no width.
constexpr int kStrZoomTask = 45215;
constexpr int kStrZoomTarget = 45216;
// Zoom kinds of a map profile.
constexpr int kZoomWidth = 0;
constexpr int kZoomTarget = 1;
constexpr int kZoomTask = 2;
// The widest scale taken from the menu, in distance units.
constexpr double kMaxZoomUnits = 1000.0;

// An empty place of the grid.
ChoiceRow Empty() {
    return ChoiceRow{0, 0, L"", -1.0};
}

const std::vector<ChoiceRow>& OrientationRows() {
    static const std::vector<ChoiceRow> rows = {
        Empty(),
        {1, 45231, L"North up", 1.0},
        Empty(),
        {4, 45232, L"West up", 4.0},
        Empty(),
        {3, 45233, L"East up", 3.0},
        {5, 45236, L"Track up", 5.0},
        {2, 45234, L"South up", 2.0},
        {6, 45235, L"Goal up", 6.0},
    };
    return rows;
}

const std::vector<ChoiceRow>& ModeRows() {
    static const std::vector<ChoiceRow> rows = {
        {0, 45575, L"Flight", 0.0},
        {1, 45576, L"Pan", 1.0},
        {2, 45577, L"Goto", 2.0},
    };
    return rows;
}

// The profile of the current map page; null on a page without a map or without settings.
CMapProfile* CurrentProfile() {
    CSettings* settings = GetAppSettings();
    CMapProfile* profile = nullptr;
    if (settings == nullptr || !settings->GetMapProfile(profile)) {
        return nullptr;
    }
    return profile;
}

// Runs the menu; the chosen row, or -1.
int RunMenu(plat::Window* parent, const std::vector<ChoiceRow>& rows, double current, int& result) {
    CDlgMenu menu(parent, rows, current, kChoiceFontScale);
    result = menu.DoModal() == 1 ? 1 : 2;
    const int chosen = menu.GetChoice();
    if (result != 1 || chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) {
        result = 2;
        return -1;
    }
    return chosen;
}

void ApplyChange(std::uint32_t mask) {
    Installed<SettingsServices>::Get().ApplySettingsChange(mask);
}

} // namespace

int ChooseMapOrientation(plat::Window* parent) {
    CMapProfile* profile = CurrentProfile();
    if (profile == nullptr) {
        return 2;
    }
    const std::vector<ChoiceRow>& rows = OrientationRows();
    int result = 2;
    const int chosen = RunMenu(parent, rows, profile->mapOrientation, result);
    // The page may have changed while the menu was open: the choice goes to the profile that
    // is shown now, and to none on a page without a map.
    profile = CurrentProfile();
    if (chosen < 0 || profile == nullptr) {
        return 2;
    }
    profile->mapOrientation =
        static_cast<std::int32_t>(std::lround(rows[static_cast<std::size_t>(chosen)].value));
    ApplyChange(SettingsChange::kOrientation);
    return result;
}

int ChooseMapZoom(plat::Window* parent, bool mapShown) {
    CSettings* settings = GetAppSettings();
    if (settings == nullptr) {
        return 2;
    }
    CMapProfile* profile = nullptr;
    if (!settings->GetMapProfile(profile)) {
        if (!mapShown) {
            return 2;
        }
        settings->GetMapProfileOrFirst(profile);
    }
    if (profile == nullptr) {
        return 2;
    }
    ZoomTable& steps = CurrentZoomSteps();
    // The special steps stand in the table as their string id's width: "Target" -102 and
    // "Task" -101 (thousands).
    double lookup = profile->screenDist;
    if (profile->zoomKind == kZoomTarget) {
        lookup = -102000.0;
    } else if (profile->zoomKind == kZoomTask) {
        lookup = -101000.0;
    }
    int current = -1;
    GetScaleIndex(true, lookup, current, &steps);
    std::vector<ChoiceRow> rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, steps.GetCount())));
    for (int i = 0; i < steps.GetCount(); ++i) {
        const ComboTableRow& row = steps.GetRow(i);
        rows.push_back(
            ChoiceRow{row.id, row.stringId, row.text != nullptr ? row.text : L"", row.value});
    }
    const double currentValue = current >= 0 ? steps.GetRow(current).value : -1000000.0;
    int result = 2;
    const int chosen = RunMenu(parent, rows, currentValue, result);
    if (chosen < 0) {
        return result;
    }
    const double previousDist = profile->screenDist;
    const std::int32_t previousKind = profile->zoomKind;
    const ChoiceRow& row = rows[static_cast<std::size_t>(chosen)];
    if (row.textId == 0 && row.value > 0.0) {
        profile->screenDist = ZoomRowWidth(steps, chosen);
        profile->zoomKind = kZoomWidth;
    } else if (row.textId == kStrZoomTask) {
        profile->zoomKind = kZoomTask;
    } else if (row.textId == kStrZoomTarget) {
        profile->zoomKind = kZoomTarget;
    }
    const double units = profile->screenDist * Units()->distance.factor;
    if (profile->screenDist != 0.0 && units <= kMaxZoomUnits) {
        ApplyChange(SettingsChange::kZoom);
    } else {
        profile->screenDist = previousDist;
        profile->zoomKind = previousKind;
    }
    return result;
}

int ChooseMapMode(plat::Window* parent) {
    CMapProfile* profile = CurrentProfile();
    if (profile == nullptr) {
        return 2;
    }
    const std::vector<ChoiceRow>& rows = ModeRows();
    int result = 2;
    const int chosen = RunMenu(parent, rows, profile->mapMode, result);
    profile = CurrentProfile();
    if (chosen < 0 || profile == nullptr) {
        return 2;
    }
    profile->mapMode =
        static_cast<std::int32_t>(std::lround(rows[static_cast<std::size_t>(chosen)].value));
    return result;
}
