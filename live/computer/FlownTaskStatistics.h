#pragma once

#include "live/computer/FlightStat.h"

class CTask;

// The flown task ("Task") as the recent flight statistics read it: started or not, the times
// at which the scored path passed the start and the finish, the scored distance, and the
// scored distance at a history sample. The caller holds "TaskCS" (CTaskLock) around the whole
// statistics call it passes this to, so that the task does not move on in between.
class CFlownTaskStatistics : public CStatisticsTask {
public:
    explicit CFlownTaskStatistics(const CTask& task) : m_task(task) {}

    bool IsStarted() const override;
    double GetStartTime() const override;
    double GetFinishTime() const override;
    double GetTotalDistance() const override;
    double GetDistanceAtSample(const HistSample& sample) const override;

private:
    const CTask& m_task;
};
