#pragma once

#include "gpsrlink/texts/ZmpWaypointList.h"
#include "navdata/task/ObsZone.h"
#include "navdata/task/TaskOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace gpsr {

// One point of a task: its waypoint (or none) and its observation zone (or none).
struct CZmpTaskPoint {
    ZmpWaypointRef waypoint;
    std::unique_ptr<CObsZone> zone;
};

// A task (a receiver's route): name, options and points. The first and the last point are
// the takeoff and the landing place.
struct CZmpTask {
    std::wstring name;
    CTaskOptions options;
    std::vector<CZmpTaskPoint> points;

    // Appends a point with the waypoint (null: none) and no zone; its index.
    int AddPoint(ZmpWaypointRef waypoint);
};

// The tasks of one transfer, in order.
class CZmpTaskList {
public:
    CZmpTaskList() = default;
    CZmpTaskList(const CZmpTaskList&) = delete;
    CZmpTaskList& operator=(const CZmpTaskList&) = delete;

    int GetCount() const { return static_cast<int>(m_tasks.size()); }
    // Null outside 0..count-1.
    CZmpTask* GetAt(int index);
    const CZmpTask* GetAt(int index) const;
    // Appends an empty task with that name and returns it.
    CZmpTask& Add(std::wstring name = {});
    void Clear() { m_tasks.clear(); }

private:
    std::vector<std::unique_ptr<CZmpTask>> m_tasks;
};

} // namespace gpsr
