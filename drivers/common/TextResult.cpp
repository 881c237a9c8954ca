/*
 * Moves texts between C++ strings and the caller's pointer-and-length buffers, keeping the length
 * checks and the terminating zero in one place.
 */
#include "drivers/common/TextResult.h"

#include "drivers/common/DriverInterface.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace drv {

int CopyTextResult(std::string_view text, char* buf, int bufLen, int* needed) {
    // A text the int of `needed` cannot describe cannot cross the interface at all.
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return kNoMemory;
    }
    const int length = static_cast<int>(text.size());
    // Set before the buffer is looked at, so a call with a null buffer still learns the size.
    if (needed) {
        *needed = length + 1;
    }
    if (!buf || bufLen < 1) {
        return kBufferTooSmall;
    }
    const int copied = std::min(length, bufLen - 1);
    std::memcpy(buf, text.data(), static_cast<std::size_t>(copied));
    buf[copied] = '\0';
    // With bufLen 4, "abc" fits and gives kOk, while "abcd" arrives as "abc" with kBufferTooSmall.
    return length < bufLen ? kOk : kBufferTooSmall;
}

std::string CopyTextArgument(const char* text, int textLen) {
    if (!text || textLen < 1) {
        return {};
    }
    const auto* end =
        static_cast<const char*>(std::memchr(text, 0, static_cast<std::size_t>(textLen)));
    // Without a 0 byte in range memchr gives null and all textLen bytes are taken.
    return std::string(text, end ? static_cast<std::size_t>(end - text)
                                 : static_cast<std::size_t>(textLen));
}

std::string CopyBufferText(const char* buf, int bufLen) {
    return CopyTextArgument(buf, bufLen);
}

} // namespace drv
