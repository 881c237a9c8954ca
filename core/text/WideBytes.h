#pragma once

#include "core/io/RawBuffer.h"

#include <string>
#include <string_view>

// Small character conversions shared by the serial, file and driver code: wide text to and
// from the system code page (windows-1252 unless configured), with the low byte of each
// character as the fallback where the code page gives nothing at all.

// Wide text (length < 0: up to the terminator) in the system code page, terminated, inside
// the scratch buffer; valid until the buffer's next use. Null only without memory.
const char* WideToBytes(const wchar_t* text, int length, CRawBuffer& scratch);
// The same into a caller's buffer of size bytes. At most size - 1 bytes are written and
// the text is always terminated (nothing is written when size < 1).
void WideToBytesInto(const wchar_t* text, int length, char* buffer, int size);

// Bytes in the system code page (length < 0: up to the zero byte) as terminated wide text
// inside the scratch buffer; valid until the buffer's next use. Null only without memory.
const wchar_t* BytesToWide(const char* bytes, int length, CRawBuffer& scratch);
// The same into a caller's buffer of size characters, always terminated; at most size - 1
// characters.
void BytesToWideInto(const char* bytes, int length, wchar_t* buffer, int size);

// The low byte of each of the first length characters, terminated (length <= 0: empty).
const char* WideToLowBytes(const wchar_t* text, int length, CRawBuffer& scratch);

// std::string forms of the same conversions.
std::string WideToAnsiBytes(std::wstring_view text);
std::wstring AnsiBytesToWide(std::string_view bytes);
