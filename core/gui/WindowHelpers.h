#pragma once

#include "platform/gui/window/Messages.h"

namespace plat {
class Window;
}

// Window tests and placement on the virtual screen.

// True when the handle is neither 0 nor -1 and names an existing window.
bool IsWindowAlive(plat::WindowHandle handle);

// Centres a window over the client area of `parent` (in screen coordinates), or over the
// display's work area without a parent or when the parent has no window; with `top` at the
// reference's top edge instead of its middle. Negative coordinates become 0. The size is kept;
// a child window is placed in its own parent's client coordinates. Without a parent the window
// is also brought to the front and, when it is a top-level window, kept above the others.
// Dialogs have the same placement as Dialog::CenterWindow; this form serves every window.
void CenterWindow(plat::Window* window, plat::Window* parent, bool top);

// Makes a live window cover its parent's client area without a frame or caption (a top-level
// window without a parent covers the work area). Nothing for a null or dead window.
void FillParentWindow(plat::Window* window);
