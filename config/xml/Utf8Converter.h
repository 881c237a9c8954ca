#pragma once

#include "core/base/ZelBase.h"

#include <string>
#include <string_view>

// UTF-8 to and from the program's wide text for the XML fast reader and writer. The encoding
// itself is core/codec's; this adds what XML files need around it:
// - a character outside the basic plane is one four-byte sequence, also when the wide text
//   holds it as a pair of surrogates (text that came through UTF-16);
// - reading accepts a surrogate pair written as two three-byte sequences, the way the
//   handheld's writer encoded every UTF-16 unit by itself, so its files still read.
// Used by one thread at a time.
class CUtf8Converter : public CZelBase {
public:
    // What decoding does with a sequence that is no UTF-8.
    enum class Invalid {
        Fail,    // the whole conversion fails, out is left as it was
        Replace, // the byte becomes U+FFFD and decoding goes on
    };

    explicit CUtf8Converter(std::wstring name = L"Utf8Converter");

    // False on an invalid sequence under Invalid::Fail; true otherwise.
    bool Utf8ToWide(std::string_view bytes, std::wstring& out,
                    Invalid invalid = Invalid::Fail) const;
    // Always gives the text; false when a character had to become U+FFFD (half of a
    // surrogate pair standing alone, a value beyond U+10FFFF).
    bool WideToUtf8(std::wstring_view text, std::string& out) const;
};
