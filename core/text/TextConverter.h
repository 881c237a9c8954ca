#pragma once

#include "core/io/MemBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text conversions of the core in one object: wide text to and from a code page; numbers,
// booleans and dates to and from text under a locale (English, United States, 1033, by
// default: "." as decimal point, booleans -1/0, dates M/D/YYYY h:mm:ss AM); a fixed
// date-time form (dd.mm.yy hh:mm:ss); UTF-8; and base64 with '*' in place of '/'.
// The process locale is never consulted. A converter is used by one thread at a time.
class CTextConverter {
public:
    static constexpr std::uint32_t kLocaleEnglishUs = 1033;

    CTextConverter() = default;
    virtual ~CTextConverter() = default;
    CTextConverter(const CTextConverter&) = delete;
    CTextConverter& operator=(const CTextConverter&) = delete;

    void SetLocale(std::uint32_t lcid) { m_locale = lcid; }
    std::uint32_t GetLocale() const { return m_locale; }
    // The locale of the environment (LC_ALL, LC_NUMERIC, LANG) as far as it is known here;
    // 1033 otherwise.
    void SetDefaultLocale();
    // 0 = the system code page; otherwise a Windows code page number (437, 1252, 65001 ...).
    void SetCodePage(std::uint32_t codePage) { m_codePage = codePage; }
    std::uint32_t GetCodePage() const { return m_codePage; }
    // iconv's name of a Windows code page number (0 = the system code page).
    static std::string CodePageName(std::uint32_t codePage);

    // Through the code page. Characters the code page cannot hold become '?'; an unknown
    // code page falls back to the low byte of each character (ToMultiByte) or to widening
    // each byte (ToWide).
    std::string ToMultiByte(std::wstring_view text);
    std::wstring ToWide(std::string_view bytes);

    // Value to text under the locale; empty when the value has no text (a date out of range).
    std::wstring IntToText(std::int32_t value) const;
    std::wstring DoubleToText(double value) const;
    std::wstring BoolToText(bool value) const;
    std::wstring DateVariantToText(double date) const;

    // Text to value under the locale. On failure the default is returned and *error, when
    // given, is set to true (it is never cleared here).
    std::int32_t TextToInt(std::wstring_view text, std::int32_t def, bool* error = nullptr) const;
    double TextToDouble(std::wstring_view text, double def, bool* error = nullptr) const;
    // "True"/"False" in any case, or a number (any non-zero value is true).
    bool TextToBool(std::wstring_view text, bool def, bool* error = nullptr) const;
    double TextToDateVariant(std::wstring_view text, double def, bool* error = nullptr) const;

    // The fixed form: "dd.mm.yy" for a whole day, "hh:mm:ss" for a time of day (-1 < d < 1),
    // "dd.mm.yy hh:mm:ss" otherwise.
    std::wstring DateToText(double date) const;
    // Reads the fixed form. A missing date part gives today, a missing time part the current
    // time of day; *error, when given, is cleared (this form reports no error).
    double TextToDate(std::wstring_view text, bool* error = nullptr) const;

    // Strict UTF-8 (any Unicode scalar value). Decoding fails on an invalid, overlong,
    // surrogate or cut-off sequence, leaving out unchanged. Encoding turns characters that
    // are not scalar values into U+FFFD and then returns false.
    bool Utf8ToWide(std::string_view bytes, std::wstring& out) const;
    bool WideToUtf8(std::wstring_view text, std::string& out) const;

    // The last character of the base64 alphabet: the system's own form ends "+*"; XML files
    // ("bin.base64" elements) use the usual one of RFC 4648, which ends "+/", because desktop
    // tools read them too.
    enum class Base64Alphabet { System, Standard };

    // Base64 with the alphabet A-Z a-z 0-9 + * (or + / for Standard) and '=' padding.
    bool Base64Encode(const void* bytes, std::size_t n, std::wstring& out,
                      Base64Alphabet alphabet = Base64Alphabet::System) const;
    // Decodes into out (outSize bytes); count gets the bytes stored. False when a character
    // is outside the alphabet or the bytes do not fit (count then covers what fit).
    bool Base64Decode(std::wstring_view text, std::uint8_t* out, std::size_t outSize,
                      std::size_t& count, Base64Alphabet alphabet = Base64Alphabet::System) const;
    bool Base64Decode(std::wstring_view text, std::vector<std::uint8_t>& out,
                      Base64Alphabet alphabet = Base64Alphabet::System) const;

protected:
    // Scratch space for subclasses.
    CMemBuffer& WorkBuffer() { return m_work; }

private:
    CMemBuffer m_work;
    std::uint32_t m_locale = kLocaleEnglishUs;
    std::uint32_t m_codePage = 0;
};

// Cuts the text before the first separator off the source and returns it, leaving in the
// source what follows the separator. Without a separator, returns the first
// min(maximum, length) characters and leaves the rest. An empty source gives "".
std::wstring CutToken(std::wstring& source, wchar_t separator, int maximum);
