#include "platform/gui/services/ShellTitle.h"

#include "platform/gui/dialog/ControlText.h"
#include "platform/gui/window/Window.h"

#include <QWidget>

namespace plat {

namespace {
std::wstring g_title;
} // namespace

void SetShellTitle(Window* window, std::wstring_view text) {
    g_title.assign(text);
    if (window != nullptr && window->Widget() != nullptr) {
        window->Widget()->window()->setWindowTitle(ToQString(text));
    }
}

std::wstring GetShellTitle() {
    return g_title;
}

} // namespace plat
