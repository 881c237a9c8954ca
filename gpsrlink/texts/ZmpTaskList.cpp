/*
 * Builds a task list front to back: a task is added by name, then receives its points one by one,
 * each found again by its zero-based position.
 */
#include "gpsrlink/texts/ZmpTaskList.h"

#include <utility>

namespace gpsr {

int CZmpTask::AddPoint(ZmpWaypointRef waypoint) {
    CZmpTaskPoint point;
    point.waypoint = std::move(waypoint);
    points.push_back(std::move(point));
    // Size after the push less one: the first point gives 0.
    return static_cast<int>(points.size()) - 1;
}

CZmpTask* CZmpTaskList::GetAt(int index) {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_tasks[static_cast<std::size_t>(index)].get();
}

const CZmpTask* CZmpTaskList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return m_tasks[static_cast<std::size_t>(index)].get();
}

CZmpTask& CZmpTaskList::Add(std::wstring name) {
    auto task = std::make_unique<CZmpTask>();
    task->name = std::move(name);
    // The vector holds pointers, so a reference returned earlier survives its regrowth; Clear ends
    // it.
    m_tasks.push_back(std::move(task));
    return *m_tasks.back();
}

} // namespace gpsr
