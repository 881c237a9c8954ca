#pragma once

class CZelCS;

// Holds "TaskCS", the lock of the flown task "Task", for a scope. The target thread holds it
// around each navigation step, the draw thread while it draws the task, and the user-interface
// thread around every change of "Task" while the worker threads run; the task's own
// operations take it themselves (it is re-entrant), so a caller holds it only to make several
// of them, or its own reads and writes of the points, one step. Without the lock (before the
// program made it, in tools) the guard does nothing.
class CTaskLock {
public:
    static constexpr wchar_t kLockName[] = L"TaskCS";

    CTaskLock();
    ~CTaskLock();
    CTaskLock(const CTaskLock&) = delete;
    CTaskLock& operator=(const CTaskLock&) = delete;

private:
    CZelCS* m_lock;
};
