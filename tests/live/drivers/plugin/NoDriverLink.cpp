// A library named like a driver that exports nothing of the driver interface. Its constructor
// leaves a marker file beside it ("<library>.ran"): a host that ran any of its code, even only
// by loading it, leaves the marker behind.

#include <cstdio>
#include <dlfcn.h>
#include <string>

namespace {

__attribute__((constructor)) void LeaveMarker() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&LeaveMarker), &info) == 0 || !info.dli_fname) {
        return;
    }
    std::string path = info.dli_fname;
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".so") == 0) {
        path.resize(path.size() - 3);
    }
    path += ".ran";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("ran\n", f);
        std::fclose(f);
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int ZelNotADriver() {
    return 0;
}
