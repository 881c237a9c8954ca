/*
 * Thins out queued duplicates of the program's messages and runs a command on the frame between
 * its preparing and restoring steps. The two drains hand the newest message's parameters to the
 * caller, while the removals only count what they drop. RunActionOnFrame uses a removal first, so
 * the frame lays itself out once for the message it sends instead of again for older ones.
 */
#include "app/MessageDrain.h"

#include "app/ProgramMessages.h"
#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

namespace msg {

bool DrainNewData(plat::WindowHandle window, plat::Message& handled) {
    plat::Message newest;
    if (!plat::TakeNewestMessage(newest, window, kNewData)) {
        return false;
    }
    handled.wParam = newest.wParam;
    handled.lParam = newest.lParam;
    return true;
}

bool DrainHardwareNotices(plat::WindowHandle window, plat::Message& handled) {
    plat::Message newest;
    if (!plat::TakeNewestMessage(newest, window, kHardware)) {
        return false;
    }
    // With `handled` at wParam 1 the newer notice is dropped, yet the result is still true.
    if (handled.wParam != kHardwareIdentified) {
        handled.wParam = newest.wParam;
        handled.lParam = newest.lParam;
    }
    return true;
}

namespace {

int RemoveAllOf(plat::WindowHandle window, std::uint32_t number) {
    int removed = 0;
    plat::Message dropped;
    // The number is both ends of the filter, so other messages stay queued.
    while (plat::PeekMessage(dropped, window, number, number, true)) {
        ++removed;
    }
    return removed;
}

} // namespace

int RemoveQueuedLayouts(plat::WindowHandle frame) {
    return frame != plat::kNoWindow ? RemoveAllOf(frame, kFrameLayout) : 0;
}

int RemoveQueuedNewData(plat::WindowHandle window) {
    return window != plat::kNoWindow ? RemoveAllOf(window, kNewData) : 0;
}

plat::LResult RunActionOnFrame(plat::WindowHandle frame, unsigned command, plat::LParam parameter,
                               const ActionSteps& steps) {
    if (steps.hideInfo) {
        steps.hideInfo();
    }
    // Tested once, so without a frame the pause and resume steps still run as a pair.
    const bool hasFrame = frame != plat::kNoWindow && plat::Window::IsWindow(frame);
    if (hasFrame) {
        RemoveQueuedLayouts(frame);
        plat::SendMessage(frame, kFrameLayout, 0, kLayoutShowCommandBar);
    }
    if (steps.pause) {
        steps.pause();
    }
    const plat::LResult result =
        hasFrame ? plat::SendMessage(frame, kFrameCommand, command, parameter) : 0;
    if (steps.resume) {
        steps.resume();
    }
    return result;
}

} // namespace msg
