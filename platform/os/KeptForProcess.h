#pragma once

// Objects made once and never destroyed on purpose (a registry of events, the clock's hooks,
// the stores): every thread may still use them while other objects are destroyed at exit. Their
// memory is reachable through a static pointer for as long as the code that made them is
// loaded; a driver plug-in carries its own copies, and once the host unloads it the pointer is
// gone with the plug-in. KeptForProcess tells the leak checker of a sanitized build that such
// an object, and what it holds, is kept on purpose; in other builds it does nothing.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZEL_LEAK_CHECKED 1
#endif
#endif
#if !defined(ZEL_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
#define ZEL_LEAK_CHECKED 1
#endif

#ifdef ZEL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {

template <class T> T* KeptForProcess(T* object) {
#ifdef ZEL_LEAK_CHECKED
    __lsan_ignore_object(object);
#endif
    return object;
}

} // namespace plat
