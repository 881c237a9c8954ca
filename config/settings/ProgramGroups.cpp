/*
 * Moves the flown task and the map's zoom steps between the program's globals and sections of a
 * CZelConfig store. Each reader mirrors its writer: the task goes through numbered text keys under
 * the task lock, the zoom steps through one item list. Both readers leave what is in use alone
 * when the stored data is too short.
 */
#include "config/settings/ProgramGroups.h"

#include "config/store/ZelConfig.h"
#include "core/geo/Units.h"
#include "navdata/task/Task.h"
#include "navdata/task/TaskLock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::wstring_view kZoneName = L"ObsZone";

std::wstring PointKey(int i) {
    return L"Point" + std::to_wstring(i);
}

// Point 2 has its text under "Point2" and its zone under "Point2Oz".
std::wstring ZoneKey(int i) {
    return PointKey(i) + L"Oz";
}

} // namespace

void ReadTaskGroup(CZelConfig& store, std::wstring_view section, CTask* task) {
    const std::int32_t count = store.GetInt(section, L"NumPoints", 0);
    if (task == nullptr || count <= 0) {
        return;
    }
    CTaskLock lock;
    task->Clear();
    task->options.ParseText(store.GetString(section, L"Options", {}));
    task->takeoff.ParseText(store.GetString(section, L"TakeoffPoint", {}));
    task->landing.ParseText(store.GetString(section, L"LandingPoint", {}));
    const int n = std::min<std::int32_t>(count, CTask::kMaxCapacity);
    for (int i = 0; i < n; ++i) {
        CTaskPoint* point = task->AddPoint(false);
        if (point == nullptr) {
            break;
        }
        point->ParseText(store.GetString(section, PointKey(i), {}));
        const std::wstring zone = store.GetString(section, ZoneKey(i), {});
        // WriteTaskGroup stores no zone text for a zone on defaults, so a missing one leaves the
        // new point's zone as AddPoint made it.
        if (!zone.empty()) {
            point->zone.ParseText(zone);
        }
    }
    task->Recalculate();
}

bool WriteTaskGroup(CZelConfig& store, std::wstring_view section, const CTask* task) {
    // What an earlier, longer task left must go: the section is written afresh. Deleting a
    // section that is not there is no failure.
    (void)store.DeleteValue(section, std::nullopt);
    if (task == nullptr) {
        return true;
    }
    CTaskLock lock;
    bool ok =
        store.WriteString(section, L"Options", task->options.FormatText(CTaskOptions::kTextPrefix));
    // The write stands before "&& ok" so that it still runs after an earlier failure; the other
    // way round, the first failure would skip the rest.
    ok = store.WriteString(section, L"TakeoffPoint", task->takeoff.FormatText()) && ok;
    ok = store.WriteString(section, L"LandingPoint", task->landing.FormatText()) && ok;
    ok = store.WriteInt(section, L"NumPoints", task->GetCount()) && ok;
    for (int i = 0; i < task->GetCount(); ++i) {
        const CTaskPoint* point = task->GetPoint(i);
        ok = store.WriteString(section, PointKey(i), point->FormatText()) && ok;
        if (!point->zone.useDefaults) {
            ok = store.WriteString(section, ZoneKey(i), point->zone.FormatText(i, kZoneName)) && ok;
        }
    }
    return ok;
}

void ReadZoomGroup(CZelConfig& store, std::wstring_view section) {
    std::vector<CConfigItem> items;
    if (!store.GetItemList(section, items)) {
        return;
    }
    // Built aside, so the steps in use stay in place until enough rows are known; a table that is
    // too short is simply dropped.
    auto table = std::make_unique<ZoomTable>();
    for (const CConfigItem& item : items) {
        if (item.index < 0 || table->GetCount() >= kMaxZoomSteps) {
            break;
        }
        // A left-out entry does not count towards the limit or the minimum of two: three entries
        // with one infinite factor still give a usable table.
        if (std::isfinite(item.factor)) {
            table->AddRow(item.index, item.resId, item.text, item.factor);
        }
    }
    if (table->GetCount() >= 2) {
        SetCurrentZoomSteps(std::move(table));
    }
}

bool WriteZoomGroup(CZelConfig& store, std::wstring_view section) {
    const ZoomTable& table = CurrentZoomSteps();
    std::vector<CConfigItem> items;
    items.reserve(static_cast<std::size_t>(table.GetCount()));
    for (int i = 0; i < table.GetCount(); ++i) {
        const ComboTableRow& row = table.GetRow(i);
        // Rows without a text of their own have a null pointer, which must not reach the
        // std::wstring constructor.
        items.push_back(CConfigItem{row.id, row.stringId,
                                    row.text != nullptr ? std::wstring(row.text) : std::wstring(),
                                    row.value});
    }
    return store.WriteItemList(section, items, true);
}
