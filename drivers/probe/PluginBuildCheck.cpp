// The build check of the driver plug-ins: built like one of them, with every Qt-free library
// linked whole, and answering two names of their interface so that a test can load it through
// the host's module loader and call it. It is no driver: its descriptor names no device family
// and no interface, so the host's driver scan leaves it out of the driver list.

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kDescriptor = "check=plug-in build\r\n";
// The interface's answer for a buffer too small for the text.
constexpr int kBufferTooSmall = -6;

} // namespace

// As every driver's Version: the descriptor as key=value text; *needed is its length + 1; at
// most size bytes are copied, always terminated.
extern "C" __attribute__((visibility("default"))) int Version(char* buffer, int size, int* needed) {
    const int length = static_cast<int>(kDescriptor.size());
    if (needed) {
        *needed = length + 1;
    }
    if (!buffer || size < 1) {
        return kBufferTooSmall;
    }
    const int copied = std::min(length, size - 1);
    std::memcpy(buffer, kDescriptor.data(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
    return length < size ? 0 : kBufferTooSmall;
}

// No capability and no limit for any id.
extern "C" __attribute__((visibility("default"))) int DevGetCaps(int /*id*/) {
    return -1;
}
