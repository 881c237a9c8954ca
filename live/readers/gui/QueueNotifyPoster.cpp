#include "live/readers/gui/QueueNotifyPoster.h"

#include "platform/gui/window/MessageQueue.h"
#include "platform/gui/window/Window.h"

#include <type_traits>

static_assert(std::is_same_v<CNotifyPoster::Window, plat::WindowHandle>,
              "the reader thread keeps the program's window handles");

bool CQueueNotifyPoster::IsWindowAlive(Window window) const {
    return window != kNoWindow && plat::Window::IsWindow(window);
}

bool CQueueNotifyPoster::Post(Window window, std::uint32_t msg, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    return plat::PostMessage(window, msg, static_cast<plat::WParam>(wParam),
                             static_cast<plat::LParam>(lParam));
}

void CQueueNotifyPoster::RemoveQueued(Window window, std::uint32_t msg) {
    plat::Message dropped;
    (void)plat::TakeNewestMessage(dropped, window, msg);
}
