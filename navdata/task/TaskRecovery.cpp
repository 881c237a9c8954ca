// The task recovery file "mzm_task.rcv", to which navigation writes the whole task after every
// fix so that a restart in the air continues the task.

#include "navdata/task/Task.h"

// The file is not written yet: its record and its reading come with the task's recovery
// archive. Until then nothing is written and the navigation goes on without it.
bool CTask::SaveRecovery() {
    return false;
}
