#pragma once

namespace plat {

// True on the thread that runs the Qt application (the user-interface thread). False when no
// Qt application exists.
bool IsUiThread();

} // namespace plat
