#pragma once

#include "platform/gui/window/Messages.h"

#include <functional>

// The receivers' rules for queued duplicates of the program's messages (ProgramMessages.h).
// User-interface thread only: they work on the program's message queue.
namespace msg {

// WM_USER+113 arriving at `window`: removes every further one queued for it; when one was
// removed, the parameters of the last removed replace those of `handled`. True when any was
// removed. The map window calls it on arrival and once more when its update ends.
bool DrainNewData(plat::WindowHandle window, plat::Message& handled);

// WM_USER+116 arriving at `window`: removes every further one queued for it; unless `handled`
// says a device was identified (wParam 1), the parameters of the last removed replace its own,
// so the identification is never lost behind a values notice. True when any was removed.
bool DrainHardwareNotices(plat::WindowHandle window, plat::Message& handled);

// Removes every WM_USER+110 queued for the frame; returns how many.
int RemoveQueuedLayouts(plat::WindowHandle frame);

// Removes every WM_USER+113 queued for `window` (a notify window that was given up).
int RemoveQueuedNewData(plat::WindowHandle window);

// Runs an action as the map window does on WM_USER+104: `hideInfo` (the info strip), then,
// when the frame exists, the queued layouts are removed and WM_USER+110 (0, 1) is sent, so the
// command bar shows while the action runs; the worker threads are paused (`pause`), WM_USER+105
// (command, parameter) is sent to the frame and returns when its handler has ended, and the
// threads are resumed. The frame's answer to WM_USER+105 is returned (0 without a frame).
struct ActionSteps {
    std::function<void()> hideInfo;
    std::function<void()> pause;
    std::function<void()> resume;
};
plat::LResult RunActionOnFrame(plat::WindowHandle frame, unsigned command, plat::LParam parameter,
                               const ActionSteps& steps);

} // namespace msg
