#pragma once

#include <string>
#include <string_view>

namespace plat {

class Window;

// The title the handheld showed in its navigation bar. Here it is the title of the given
// window's top-level window (none without a window); the text is remembered either way, so
// that a dialog can put back what was shown before it opened. User-interface thread.
void SetShellTitle(Window* window, std::wstring_view text);
// The text last set.
std::wstring GetShellTitle();

} // namespace plat
