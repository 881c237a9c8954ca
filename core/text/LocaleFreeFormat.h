#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// printf-style formatting that never looks at the process locale: the decimal point is always
// '.', there are no digit groups, and the same text comes out under every LC_ALL. Numbers go
// through std::to_chars, which formats exactly as printf does in the "C" locale.
//
// Supported: flags '-', '+', ' ', '0', '#' (accepted, no effect), width and precision as digits
// or '*', length modifiers hh h l ll L q j z t I64 (read and, apart from the 32/64-bit choice of
// %u %x %X %o, ignored), conversions d i u x X o c C s S f F e E g G and %%. An unknown
// conversion is copied to the output as written; a missing argument prints nothing.
//
// Arguments are type-checked at run time instead of trusted: an integer given to %f is
// converted, a floating value given to %d is truncated toward zero (saturating), a text given
// to a number conversion prints nothing.

class FmtArg {
public:
    enum class Kind { Signed, Unsigned, Floating, Char, WideText, NarrowText };

    FmtArg(bool v) : m_kind(Kind::Signed), m_int(v ? 1 : 0) {}
    FmtArg(char v) : m_kind(Kind::Char), m_int(static_cast<unsigned char>(v)) {}
    FmtArg(wchar_t v) : m_kind(Kind::Char), m_int(static_cast<std::int64_t>(v)) {}
    FmtArg(char16_t v) : m_kind(Kind::Char), m_int(v) {}
    FmtArg(char32_t v) : m_kind(Kind::Char), m_int(v) {}
    template <std::signed_integral T>
    FmtArg(T v) : m_kind(Kind::Signed), m_int(static_cast<std::int64_t>(v)) {}
    template <std::unsigned_integral T>
    FmtArg(T v) : m_kind(Kind::Unsigned), m_uint(static_cast<std::uint64_t>(v)) {}
    template <std::floating_point T>
    FmtArg(T v) : m_kind(Kind::Floating), m_double(static_cast<double>(v)) {}
    FmtArg(const wchar_t* v) : m_kind(Kind::WideText), m_wide(v ? v : L"(null)") {}
    FmtArg(std::wstring_view v) : m_kind(Kind::WideText), m_wide(v) {}
    FmtArg(const std::wstring& v) : m_kind(Kind::WideText), m_wide(v) {}
    FmtArg(const char* v) : m_kind(Kind::NarrowText), m_narrow(v ? v : "(null)") {}
    FmtArg(std::string_view v) : m_kind(Kind::NarrowText), m_narrow(v) {}
    FmtArg(const std::string& v) : m_kind(Kind::NarrowText), m_narrow(v) {}

    Kind GetKind() const { return m_kind; }
    std::int64_t GetSigned() const { return m_int; }
    std::uint64_t GetUnsigned() const { return m_uint; }
    double GetDouble() const { return m_double; }
    std::wstring_view GetWide() const { return m_wide; }
    std::string_view GetNarrow() const { return m_narrow; }

private:
    Kind m_kind;
    std::int64_t m_int = 0;
    std::uint64_t m_uint = 0;
    double m_double = 0.0;
    std::wstring_view m_wide;
    std::string_view m_narrow;
};

// The formatting engines; the templates below only pack their arguments.
std::wstring StrPrintfArgs(std::wstring_view format, std::span<const FmtArg> args);
// Narrow output: wide texts and characters above U+00FF given to %s/%c become '?'.
std::string StrPrintfArgsA(std::string_view format, std::span<const FmtArg> args);

template <class... Args> std::wstring StrPrintf(std::wstring_view format, const Args&... args) {
    const std::array<FmtArg, sizeof...(Args)> packed{FmtArg(args)...};
    return StrPrintfArgs(format, packed);
}

template <class... Args> std::string StrPrintfA(std::string_view format, const Args&... args) {
    const std::array<FmtArg, sizeof...(Args)> packed{FmtArg(args)...};
    return StrPrintfArgsA(format, packed);
}
