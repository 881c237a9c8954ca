#include "core/text/WideBytes.h"

#include "platform/os/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace {

std::size_t WideLength(const wchar_t* text, int length) {
    if (!text) {
        return 0;
    }
    return length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length);
}

std::size_t ByteLength(const char* bytes, int length) {
    if (!bytes) {
        return 0;
    }
    return length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
}

// The code page's bytes, or the low byte of each character when it yields nothing (an
// unknown code page).
std::string ToBytes(std::wstring_view text) {
    std::string out = plat::WideToAnsi(text);
    if (out.empty() && !text.empty()) {
        out.resize(text.size());
        std::transform(text.begin(), text.end(), out.begin(), [](wchar_t c) {
            return static_cast<char>(static_cast<unsigned>(c) & 0xFF);
        });
    }
    return out;
}

std::wstring ToWide(std::string_view bytes) {
    std::wstring out = plat::AnsiToWide(bytes);
    if (out.empty() && !bytes.empty()) {
        out.resize(bytes.size());
        std::transform(bytes.begin(), bytes.end(), out.begin(),
                       [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
    }
    return out;
}

} // namespace

std::string WideToAnsiBytes(std::wstring_view text) {
    return ToBytes(text);
}

std::wstring AnsiBytesToWide(std::string_view bytes) {
    return ToWide(bytes);
}

const char* WideToBytes(const wchar_t* text, int length, CRawBuffer& scratch) {
    const std::string bytes =
        ToBytes(std::wstring_view(text ? text : L"", WideLength(text, length)));
    if (bytes.size() >= static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    // Three bytes per character as the callers expect, more when the code page needs it.
    const long long chars = static_cast<long long>(WideLength(text, length));
    const long long want = std::max<long long>(static_cast<long long>(bytes.size()) + 1,
                                               std::min<long long>(chars * 3, INT_MAX / 2));
    std::uint8_t* out = scratch.Reserve(static_cast<int>(want));
    if (!out) {
        return nullptr;
    }
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = 0;
    return reinterpret_cast<const char*>(out);
}

void WideToBytesInto(const wchar_t* text, int length, char* buffer, int size) {
    if (!buffer || size < 1) {
        return;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::wstring_view view(text ? text : L"", WideLength(text, length));
    const std::string bytes = ToBytes(view);
    if (bytes.size() <= room) {
        std::memcpy(buffer, bytes.data(), bytes.size());
        buffer[bytes.size()] = 0;
        return;
    }
    // The conversion does not fit: the low bytes of as many characters as fit.
    const std::size_t n = std::min(view.size(), room);
    for (std::size_t i = 0; i < n; ++i) {
        buffer[i] = static_cast<char>(static_cast<unsigned>(view[i]) & 0xFF);
    }
    buffer[n] = 0;
}

const wchar_t* BytesToWide(const char* bytes, int length, CRawBuffer& scratch) {
    const std::wstring text =
        ToWide(std::string_view(bytes ? bytes : "", ByteLength(bytes, length)));
    if (text.size() >= static_cast<std::size_t>(INT_MAX) / sizeof(wchar_t) - 1) {
        return nullptr;
    }
    std::uint8_t* out = scratch.Reserve(static_cast<int>((text.size() + 1) * sizeof(wchar_t)));
    if (!out) {
        return nullptr;
    }
    std::memcpy(out, text.data(), text.size() * sizeof(wchar_t));
    const wchar_t zero = 0;
    std::memcpy(out + text.size() * sizeof(wchar_t), &zero, sizeof zero);
    return reinterpret_cast<const wchar_t*>(out);
}

void BytesToWideInto(const char* bytes, int length, wchar_t* buffer, int size) {
    if (!buffer || size < 1) {
        return;
    }
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::string_view view(bytes ? bytes : "", ByteLength(bytes, length));
    const std::wstring text = ToWide(view);
    if (text.size() <= room) {
        std::wmemcpy(buffer, text.data(), text.size());
        buffer[text.size()] = 0;
        return;
    }
    const std::size_t n = std::min(view.size(), room);
    for (std::size_t i = 0; i < n; ++i) {
        buffer[i] = static_cast<wchar_t>(static_cast<unsigned char>(view[i]));
    }
    buffer[n] = 0;
}

const char* WideToLowBytes(const wchar_t* text, int length, CRawBuffer& scratch) {
    const std::size_t n = length <= 0 || !text ? 0 : static_cast<std::size_t>(length);
    std::uint8_t* out = scratch.Reserve(static_cast<int>(std::min<std::size_t>(n + 1, INT_MAX)));
    if (!out) {
        return nullptr;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(static_cast<unsigned>(text[i]) & 0xFF);
    }
    out[n] = 0;
    return reinterpret_cast<const char*>(out);
}
