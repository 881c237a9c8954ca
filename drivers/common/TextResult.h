#pragma once

#include <string>
#include <string_view>

namespace drv {

// Hands a finished text to the caller's buffer by the interface's rules: `needed` (when given)
// gets the length + 1; a missing buffer or one below 1 byte gives kBufferTooSmall; otherwise
// as much as fits is copied and the buffer's last byte used is always 0; kOk when the whole
// text fitted, else kBufferTooSmall.
int CopyTextResult(std::string_view text, char* buf, int bufLen, int* needed);

// A text argument (pointer and length in bytes) as the driver's own copy. A null pointer or a
// length below 1 gives the empty text; the copy ends at the first 0 byte within the length.
std::string CopyTextArgument(const char* text, int textLen);

// The same for a request that arrives in the result buffer: at most bufLen bytes, up to the
// first 0 byte.
std::string CopyBufferText(const char* buf, int bufLen);

} // namespace drv
