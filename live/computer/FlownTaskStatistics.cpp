/*
 * Adapts a task to the interface of the recent statistics by forwarding each question to the
 * referenced task, which must outlive this object.
 */
#include "live/computer/FlownTaskStatistics.h"

#include "core/types/Unknown.h"
#include "live/computer/LiveTargetEnvironment.h"
#include "navdata/task/Task.h"

namespace {

// A null point yields the marker, which GetRecentValues reads as a start or finish not yet passed.
double ReachTime(const CTask& task, int index) {
    const CTaskPoint* point = task.GetPoint(index);
    return point != nullptr ? point->reachTime : UnknownValue;
}

} // namespace

bool CFlownTaskStatistics::IsStarted() const {
    return m_task.IsStarted();
}

double CFlownTaskStatistics::GetStartTime() const {
    return ReachTime(m_task, 0);
}

double CFlownTaskStatistics::GetFinishTime() const {
    return ReachTime(m_task, m_task.GetCount() - 1);
}

double CFlownTaskStatistics::GetTotalDistance() const {
    return m_task.achievedDist;
}

double CFlownTaskStatistics::GetDistanceAtSample(const HistSample& sample) const {
    // Held in a local because the task takes its address.
    const HistoryPoint point = HistoryPointOf(sample);
    return m_task.GetDistanceAtSample(&point);
}
