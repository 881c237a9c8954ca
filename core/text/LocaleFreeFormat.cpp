#include "core/text/LocaleFreeFormat.h"

#include "core/codec/TextBasics.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// A width or precision beyond this is treated as this: a format text must not be able to ask
// for gigabytes of padding.
constexpr int kMaxField = 65536;

struct Field {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    bool wideInt = false; // l, ll, j, z, t, q, I64: %u %x %o of a negative value use 64 bits
};

template <class Ch> bool IsDigit(Ch c) {
    return c >= Ch('0') && c <= Ch('9');
}

template <class Ch> void AppendAscii(std::basic_string<Ch>& out, std::string_view text) {
    for (char c : text) {
        out.push_back(static_cast<Ch>(static_cast<unsigned char>(c)));
    }
}

template <class Ch> void AppendFill(std::basic_string<Ch>& out, int count, Ch fill) {
    if (count > 0) {
        out.append(static_cast<std::size_t>(count), fill);
    }
}

// Lays out sign, leading zeros and body inside the field width.
template <class Ch>
void AppendNumber(std::basic_string<Ch>& out, std::string_view sign, std::string_view body,
                  const Field& field, bool zeroPadAllowed) {
    const int length = static_cast<int>(sign.size() + body.size());
    const int pad = field.width > length ? field.width - length : 0;
    if (field.left) {
        AppendAscii(out, sign);
        AppendAscii(out, body);
        AppendFill(out, pad, Ch(' '));
    } else if (field.zero && zeroPadAllowed) {
        AppendAscii(out, sign);
        AppendFill(out, pad, Ch('0'));
        AppendAscii(out, body);
    } else {
        AppendFill(out, pad, Ch(' '));
        AppendAscii(out, sign);
        AppendAscii(out, body);
    }
}

template <class Ch>
void AppendText(std::basic_string<Ch>& out, const FmtArg& arg, const Field& field) {
    std::basic_string<Ch> text;
    std::size_t limit = field.precision >= 0 ? static_cast<std::size_t>(field.precision)
                                             : std::numeric_limits<std::size_t>::max();
    if (arg.GetKind() == FmtArg::Kind::WideText) {
        for (wchar_t c : arg.GetWide()) {
            if (text.size() >= limit) {
                break;
            }
            if constexpr (sizeof(Ch) == 1) {
                text.push_back(static_cast<std::uint32_t>(c) <= 0xFF ? static_cast<Ch>(c)
                                                                     : Ch('?'));
            } else {
                text.push_back(static_cast<Ch>(c));
            }
        }
    } else if (arg.GetKind() == FmtArg::Kind::NarrowText) {
        for (char c : arg.GetNarrow()) {
            if (text.size() >= limit) {
                break;
            }
            text.push_back(static_cast<Ch>(static_cast<unsigned char>(c)));
        }
    } else {
        return;
    }
    const int pad = field.width - static_cast<int>(text.size());
    if (!field.left) {
        AppendFill(out, pad, Ch(' '));
    }
    out += text;
    if (field.left) {
        AppendFill(out, pad, Ch(' '));
    }
}

template <class Ch>
void AppendChar(std::basic_string<Ch>& out, const FmtArg& arg, const Field& field) {
    std::uint64_t code = 0;
    switch (arg.GetKind()) {
    case FmtArg::Kind::Char:
    case FmtArg::Kind::Signed:
        code = static_cast<std::uint64_t>(arg.GetSigned());
        break;
    case FmtArg::Kind::Unsigned:
        code = arg.GetUnsigned();
        break;
    default:
        return;
    }
    Ch c;
    if constexpr (sizeof(Ch) == 1) {
        c = code <= 0xFF ? static_cast<Ch>(code) : Ch('?');
    } else {
        c = code <= 0x10FFFF ? static_cast<Ch>(code) : Ch('?');
    }
    if (!field.left) {
        AppendFill(out, field.width - 1, Ch(' '));
    }
    out.push_back(c);
    if (field.left) {
        AppendFill(out, field.width - 1, Ch(' '));
    }
}

// The integer value of an argument as sign and magnitude; false for a text.
bool IntegerOf(const FmtArg& arg, bool& negative, std::uint64_t& magnitude) {
    negative = false;
    switch (arg.GetKind()) {
    case FmtArg::Kind::Signed:
    case FmtArg::Kind::Char: {
        const std::int64_t v = arg.GetSigned();
        negative = v < 0;
        magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        return true;
    }
    case FmtArg::Kind::Unsigned:
        magnitude = arg.GetUnsigned();
        return true;
    case FmtArg::Kind::Floating: {
        const double v = std::trunc(arg.GetDouble());
        if (std::isnan(v)) {
            magnitude = 0;
        } else if (v >= 18446744073709551615.0) {
            magnitude = std::numeric_limits<std::uint64_t>::max();
        } else if (v <= -18446744073709551615.0) {
            negative = true;
            magnitude = std::numeric_limits<std::uint64_t>::max();
        } else {
            negative = v < 0;
            magnitude = static_cast<std::uint64_t>(std::fabs(v));
        }
        return true;
    }
    default:
        return false;
    }
}

template <class Ch>
void AppendInteger(std::basic_string<Ch>& out, const FmtArg& arg, const Field& field, Ch conv) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!IntegerOf(arg, negative, magnitude)) {
        return;
    }
    int base = 10;
    const bool isSigned = conv == Ch('d') || conv == Ch('i');
    if (!isSigned) {
        if (negative) {
            // printf reinterprets a negative value as unsigned of the argument's width.
            const std::uint64_t bits = 0 - magnitude;
            magnitude = field.wideInt ? bits : static_cast<std::uint32_t>(bits);
            negative = false;
        }
        base = conv == Ch('o') ? 8 : (conv == Ch('u') ? 10 : 16);
    }
    char digits[72];
    char* end = digits;
    if (!(field.precision == 0 && magnitude == 0)) {
        end = std::to_chars(digits, digits + sizeof(digits), magnitude, base).ptr;
    }
    std::string body(digits, end);
    if (conv == Ch('X')) {
        body = codec::AsciiUpper(body);
    }
    if (field.precision > static_cast<int>(body.size())) {
        body.insert(0, static_cast<std::size_t>(field.precision) - body.size(), '0');
    }
    std::string_view sign;
    if (isSigned) {
        sign = negative ? "-" : (field.plus ? "+" : (field.space ? " " : ""));
    }
    AppendNumber(out, sign, body, field, field.precision < 0);
}

template <class Ch>
void AppendFloating(std::basic_string<Ch>& out, const FmtArg& arg, const Field& field, Ch conv) {
    double value = 0.0;
    switch (arg.GetKind()) {
    case FmtArg::Kind::Floating:
        value = arg.GetDouble();
        break;
    case FmtArg::Kind::Signed:
    case FmtArg::Kind::Char:
        value = static_cast<double>(arg.GetSigned());
        break;
    case FmtArg::Kind::Unsigned:
        value = static_cast<double>(arg.GetUnsigned());
        break;
    default:
        return;
    }
    const bool upper = conv == Ch('F') || conv == Ch('E') || conv == Ch('G');
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::string body;
    bool finite = std::isfinite(magnitude);
    if (!finite) {
        body = std::isnan(magnitude) ? "nan" : "inf";
    } else {
        const int precision = field.precision < 0 ? 6 : field.precision;
        std::chars_format format = std::chars_format::fixed;
        if (conv == Ch('e') || conv == Ch('E')) {
            format = std::chars_format::scientific;
        } else if (conv == Ch('g') || conv == Ch('G')) {
            format = std::chars_format::general;
        }
        body.resize(static_cast<std::size_t>(precision) + 400);
        const auto result =
            std::to_chars(body.data(), body.data() + body.size(), magnitude, format, precision);
        body.resize(result.ec == std::errc{} ? static_cast<std::size_t>(result.ptr - body.data())
                                             : 0);
    }
    if (upper) {
        body = codec::AsciiUpper(body);
    }
    const std::string_view sign = negative ? "-" : (field.plus ? "+" : (field.space ? " " : ""));
    AppendNumber(out, sign, body, field, finite);
}

// Reads digits of a width or precision, capped.
template <class Ch> int ReadCount(std::basic_string_view<Ch> format, std::size_t& i) {
    int value = 0;
    while (i < format.size() && IsDigit(format[i])) {
        if (value < kMaxField) {
            value = value * 10 + static_cast<int>(format[i] - Ch('0'));
        }
        ++i;
    }
    return value < kMaxField ? value : kMaxField;
}

int CountFromArg(const FmtArg* arg) {
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (arg == nullptr || !IntegerOf(*arg, negative, magnitude)) {
        return 0;
    }
    const int capped =
        magnitude > static_cast<std::uint64_t>(kMaxField) ? kMaxField : static_cast<int>(magnitude);
    return negative ? -capped : capped;
}

template <class Ch>
std::basic_string<Ch> Format(std::basic_string_view<Ch> format, std::span<const FmtArg> args) {
    std::basic_string<Ch> out;
    out.reserve(format.size() + 16);
    std::size_t nextArg = 0;
    auto takeArg = [&]() -> const FmtArg* {
        return nextArg < args.size() ? &args[nextArg++] : nullptr;
    };

    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n) {
        const Ch c = format[i];
        if (c != Ch('%')) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::size_t start = i++;
        if (i < n && format[i] == Ch('%')) {
            out.push_back(Ch('%'));
            ++i;
            continue;
        }
        Field field;
        for (; i < n; ++i) {
            const Ch f = format[i];
            if (f == Ch('-')) {
                field.left = true;
            } else if (f == Ch('+')) {
                field.plus = true;
            } else if (f == Ch(' ')) {
                field.space = true;
            } else if (f == Ch('0')) {
                field.zero = true;
            } else if (f != Ch('#')) {
                break;
            }
        }
        if (i < n && format[i] == Ch('*')) {
            ++i;
            const int w = CountFromArg(takeArg());
            if (w < 0) {
                field.left = true;
                field.width = -w;
            } else {
                field.width = w;
            }
        } else {
            field.width = ReadCount(format, i);
        }
        if (i < n && format[i] == Ch('.')) {
            ++i;
            if (i < n && format[i] == Ch('*')) {
                ++i;
                const int p = CountFromArg(takeArg());
                field.precision = p < 0 ? -1 : p;
            } else {
                field.precision = ReadCount(format, i);
            }
        }
        // Length modifiers.
        while (i < n) {
            const Ch m = format[i];
            if (m == Ch('h') || m == Ch('L')) {
                ++i;
            } else if (m == Ch('l') || m == Ch('j') || m == Ch('z') || m == Ch('t') ||
                       m == Ch('q')) {
                field.wideInt = true;
                ++i;
            } else if (m == Ch('I')) {
                ++i;
                if (i + 1 < n && format[i] == Ch('6') && format[i + 1] == Ch('4')) {
                    field.wideInt = true;
                    i += 2;
                } else if (i + 1 < n && format[i] == Ch('3') && format[i + 1] == Ch('2')) {
                    i += 2;
                }
            } else {
                break;
            }
        }
        if (i >= n) {
            out.append(format.substr(start));
            break;
        }
        const Ch conv = format[i++];
        switch (static_cast<char32_t>(conv)) {
        case U'd':
        case U'i':
        case U'u':
        case U'x':
        case U'X':
        case U'o':
            if (const FmtArg* arg = takeArg()) {
                AppendInteger(out, *arg, field, conv);
            }
            break;
        case U'f':
        case U'F':
        case U'e':
        case U'E':
        case U'g':
        case U'G':
            if (const FmtArg* arg = takeArg()) {
                AppendFloating(out, *arg, field, conv);
            }
            break;
        case U'c':
        case U'C':
            if (const FmtArg* arg = takeArg()) {
                AppendChar(out, *arg, field);
            }
            break;
        case U's':
        case U'S':
            if (const FmtArg* arg = takeArg()) {
                AppendText(out, *arg, field);
            }
            break;
        default:
            out.append(format.substr(start, i - start));
            break;
        }
    }
    return out;
}

} // namespace

std::wstring StrPrintfArgs(std::wstring_view format, std::span<const FmtArg> args) {
    return Format<wchar_t>(format, args);
}

std::string StrPrintfArgsA(std::string_view format, std::span<const FmtArg> args) {
    return Format<char>(format, args);
}
