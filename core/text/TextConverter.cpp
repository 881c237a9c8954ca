#include "core/text/TextConverter.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/codec/Unicode.h"

#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

// ---------------------------------------------------------------------------------------
// Locale conventions. Only the separators of numbers depend on the locale here; booleans
// and dates keep the English (United States) forms under every locale.

struct LocaleConventions {
    std::uint32_t lcid;
    const char* posix;
    wchar_t decimal;
    wchar_t group;
};

constexpr LocaleConventions kLocales[] = {
    {1033, "en_US", L'.', L','},    {2057, "en_GB", L'.', L','},    {3081, "en_AU", L'.', L','},
    {4105, "en_CA", L'.', L','},    {1031, "de_DE", L',', L'.'},    {3079, "de_AT", L',', L'.'},
    {2055, "de_CH", L'.', L'\''},   {1036, "fr_FR", L',', L'\xA0'}, {1040, "it_IT", L',', L'.'},
    {1043, "nl_NL", L',', L'.'},    {3082, "es_ES", L',', L'.'},    {1045, "pl_PL", L',', L'\xA0'},
    {1029, "cs_CZ", L',', L'\xA0'}, {1053, "sv_SE", L',', L'\xA0'}, {1030, "da_DK", L',', L'.'},
    {1044, "nb_NO", L',', L'\xA0'}, {1035, "fi_FI", L',', L'\xA0'}, {1038, "hu_HU", L',', L'\xA0'},
};

const LocaleConventions& ConventionsOf(std::uint32_t lcid) {
    for (const auto& l : kLocales) {
        if (l.lcid == lcid) {
            return l;
        }
    }
    return kLocales[0];
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Blanks of numbers and dates under a locale: those of isspace() and the no-break space that
// some locales group digits with.
constexpr codec::Blanks kBlanks = codec::Blanks::CSpaceNoBreak;

bool IsBlank(wchar_t c) {
    return codec::IsBlank(c, kBlanks);
}

// The text up to its first zero character, as a terminated C text would be read.
std::wstring_view UpToNul(std::wstring_view text) {
    std::size_t z = text.find(L'\0');
    return z == std::wstring_view::npos ? text : text.substr(0, z);
}

std::wstring_view Trim(std::wstring_view text) {
    return codec::Trim(text, kBlanks);
}

std::wstring Widen(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// A number under the locale: blanks around, one leading sign, digit groups of three
// (the first of one to three digits) in the integer part, a decimal separator, an exponent.
bool ParseNumber(std::wstring_view text, const LocaleConventions& lc, double& out) {
    text = Trim(UpToNul(text));
    std::size_t i = 0;
    const std::size_t n = text.size();
    std::string norm;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) {
        if (text[i] == L'-') {
            norm += '-';
        }
        ++i;
    }
    std::size_t intDigits = 0;
    std::size_t groupDigits = 0;
    bool grouped = false;
    while (i < n) {
        wchar_t c = text[i];
        if (IsDigit(c)) {
            norm += static_cast<char>(c);
            ++intDigits;
            ++groupDigits;
            ++i;
        } else if (c == lc.group && intDigits > 0 && i + 1 < n && IsDigit(text[i + 1])) {
            if (grouped ? groupDigits != 3 : groupDigits > 3) {
                return false;
            }
            grouped = true;
            groupDigits = 0;
            ++i;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3) {
        return false;
    }
    std::size_t fracDigits = 0;
    std::size_t pointAt = 0; // where the '.' went into norm, when it did
    if (i < n && text[i] == lc.decimal) {
        ++i;
        std::string frac;
        while (i < n && IsDigit(text[i])) {
            frac += static_cast<char>(text[i]);
            ++fracDigits;
            ++i;
        }
        if (fracDigits > 0) {
            pointAt = norm.size();
            norm += '.';
            norm += frac;
        }
    }
    if (intDigits + fracDigits == 0) {
        return false;
    }
    if (intDigits == 0) {
        norm.insert(pointAt, 1, '0'); // ".5" reads as "0.5"
    }
    if (i < n && (text[i] == L'e' || text[i] == L'E')) {
        std::string exp = "e";
        std::size_t j = i + 1;
        if (j < n && (text[j] == L'+' || text[j] == L'-')) {
            exp += static_cast<char>(text[j]);
            ++j;
        }
        std::size_t expDigits = 0;
        while (j < n && IsDigit(text[j])) {
            exp += static_cast<char>(text[j]);
            ++expDigits;
            ++j;
        }
        if (expDigits == 0) {
            return false;
        }
        norm += exp;
        i = j;
    }
    if (i != n) {
        return false;
    }
    double value = 0.0;
    auto [ptr, ec] =
        std::from_chars(norm.data(), norm.data() + norm.size(), value, std::chars_format::general);
    if (ec != std::errc() || ptr != norm.data() + norm.size() || !std::isfinite(value)) {
        return false;
    }
    out = value == 0.0 ? 0.0 : value; // no negative zero
    return true;
}

// Round half to even, as the integer conversion of numeric text does.
double RoundHalfEven(double x) {
    double r = std::floor(x);
    double diff = x - r;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(r, 2.0) != 0.0)) {
        r += 1.0;
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Calendar on OLE dates: thin adapters over the program's date functions, taking the wide
// integers that text parsing yields.

bool TryDateFromParts(std::int64_t year, std::int64_t month, std::int64_t day, double& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    return ::TryDateFromYmd(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                            out);
}

double DateFromParts(std::int64_t year, std::int64_t month, std::int64_t day) {
    double d = 0.0;
    return TryDateFromParts(year, month, day, d) ? d : 0.0;
}

struct Ymd {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Calendar parts of the date's day; all 0 outside the calendar.
Ymd YmdOf(double date) {
    Ymd r;
    if (!::DateToYmd(date, r.year, r.month, r.day)) {
        r = Ymd{};
    }
    return r;
}

struct Hms {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

Hms HmsOf(double date) {
    Hms r;
    int ms = 0;
    ::TimeToHms(date, r.hours, r.minutes, r.seconds, ms);
    return r;
}

double TimeFromHms(std::int64_t h, std::int64_t m, std::int64_t s) {
    // Parts come from text and may be anything: double arithmetic cannot overflow.
    return (static_cast<double>(h) * 3600.0 + static_cast<double>(m) * 60.0 +
            static_cast<double>(s)) *
           1000.0 / 86400000.0;
}

void AppendNumber(std::wstring& out, long long v, int width) {
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v);
    (void)ec;
    std::string digits(buf, ptr);
    if (v < 0) {
        out += L'-';
    }
    for (int i = static_cast<int>(digits.size()); i < width; ++i) {
        out += L'0';
    }
    out += Widen(digits);
}

// ---------------------------------------------------------------------------------------
// Dates under the English (United States) conventions: M/D/YYYY and h:mm:ss AM.

constexpr double kMinVariantDate = -657434.0; // 1 January 100
constexpr double kMaxVariantDate = 2958466.0; // 1 January 10000, excluded
constexpr const wchar_t* kMonthNames[12] = {L"january",   L"february", L"march",    L"april",
                                            L"may",       L"june",     L"july",     L"august",
                                            L"september", L"october",  L"november", L"december"};

int MonthFromName(std::wstring_view word) {
    for (int m = 0; m < 12; ++m) {
        std::wstring_view full = kMonthNames[m];
        if (word == full || (word.size() >= 3 && word.size() <= full.size() &&
                             full.substr(0, word.size()) == word)) {
            return m + 1;
        }
    }
    return 0;
}

struct DateToken {
    enum Kind { Number, Word, Separator } kind = Number;
    std::int64_t value = 0;
    int digits = 0;
    std::wstring word;
    wchar_t sep = 0;
    bool used = false;
};

bool TokenizeDate(std::wstring_view text, std::vector<DateToken>& tokens) {
    std::size_t i = 0;
    while (i < text.size()) {
        wchar_t c = text[i];
        if (IsBlank(c)) {
            ++i;
        } else if (IsDigit(c)) {
            DateToken t;
            t.kind = DateToken::Number;
            while (i < text.size() && IsDigit(text[i])) {
                if (++t.digits > 9) {
                    return false;
                }
                t.value = t.value * 10 + (text[i] - L'0');
                ++i;
            }
            tokens.push_back(t);
        } else if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
            DateToken t;
            t.kind = DateToken::Word;
            while (i < text.size() &&
                   ((text[i] >= L'a' && text[i] <= L'z') || (text[i] >= L'A' && text[i] <= L'Z'))) {
                if (t.word.size() > 16) {
                    return false;
                }
                t.word += codec::AsciiLower(text[i]);
                ++i;
            }
            tokens.push_back(t);
        } else if (c == L'/' || c == L'-' || c == L'.' || c == L',' || c == L':') {
            DateToken t;
            t.kind = DateToken::Separator;
            t.sep = c;
            tokens.push_back(t);
            ++i;
        } else {
            return false;
        }
        if (tokens.size() > 32) {
            return false;
        }
    }
    return true;
}

int FullYear(const DateToken& t) {
    if (t.digits <= 2) {
        return static_cast<int>(t.value < 30 ? 2000 + t.value : 1900 + t.value);
    }
    return static_cast<int>(t.value);
}

bool ParseUsDate(std::wstring_view text, double& out) {
    std::vector<DateToken> tokens;
    text = Trim(UpToNul(text));
    if (text.empty() || !TokenizeDate(text, tokens)) {
        return false;
    }
    auto isSep = [&](std::size_t k, wchar_t c) {
        return k < tokens.size() && tokens[k].kind == DateToken::Separator && tokens[k].sep == c;
    };
    auto isNum = [&](std::size_t k) {
        return k < tokens.size() && tokens[k].kind == DateToken::Number;
    };

    // The time: h:mm[:ss], or h followed by AM/PM.
    bool haveTime = false;
    std::int64_t hh = 0, mi = 0, ss = 0;
    for (std::size_t k = 0; k < tokens.size() && !haveTime; ++k) {
        if (isNum(k) && isSep(k + 1, L':') && isNum(k + 2)) {
            hh = tokens[k].value;
            mi = tokens[k + 2].value;
            tokens[k].used = tokens[k + 1].used = tokens[k + 2].used = true;
            if (isSep(k + 3, L':') && isNum(k + 4)) {
                ss = tokens[k + 4].value;
                tokens[k + 3].used = tokens[k + 4].used = true;
            }
            haveTime = true;
        }
    }
    int ampm = 0; // 1 AM, 2 PM
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != DateToken::Word) {
            continue;
        }
        const std::wstring& w = tokens[k].word;
        if (w == L"am" || w == L"a" || w == L"pm" || w == L"p") {
            if (ampm != 0) {
                return false;
            }
            ampm = (w[0] == L'a') ? 1 : 2;
            tokens[k].used = true;
            if (!haveTime) {
                if (k == 0 || !isNum(k - 1) || tokens[k - 1].used) {
                    return false;
                }
                hh = tokens[k - 1].value;
                tokens[k - 1].used = true;
                haveTime = true;
            }
        }
    }
    if (ampm != 0) {
        if (hh < 1 || hh > 12) {
            return false;
        }
        hh = (hh % 12) + (ampm == 2 ? 12 : 0);
    }
    if (hh > 23 || mi > 59 || ss > 59) {
        return false;
    }

    // The date from what is left.
    std::vector<const DateToken*> numbers;
    int month = 0;
    for (auto& t : tokens) {
        if (t.used) {
            continue;
        }
        if (t.kind == DateToken::Number) {
            numbers.push_back(&t);
        } else if (t.kind == DateToken::Word) {
            int m = MonthFromName(t.word);
            if (m == 0 || month != 0) {
                return false;
            }
            month = m;
        } else if (t.sep == L':') {
            return false;
        }
    }
    double date = 0.0;
    if (month != 0 || !numbers.empty()) {
        int thisYear = YmdOf(plat::NowLocalOle()).year;
        std::int64_t y = 0, m = 0, d = 0;
        if (month != 0) {
            m = month;
            if (numbers.size() == 2) {
                bool firstIsYear = numbers[0]->digits > 2 || numbers[0]->value > 31;
                const DateToken* yt = firstIsYear ? numbers[0] : numbers[1];
                d = (firstIsYear ? numbers[1] : numbers[0])->value;
                y = FullYear(*yt);
            } else if (numbers.size() == 1) {
                if (numbers[0]->digits > 2 || numbers[0]->value > 31) {
                    y = FullYear(*numbers[0]);
                    d = 1;
                } else {
                    y = thisYear;
                    d = numbers[0]->value;
                }
            } else {
                return false;
            }
        } else if (numbers.size() == 3) {
            if (numbers[0]->digits > 2) {
                y = FullYear(*numbers[0]);
                m = numbers[1]->value;
                d = numbers[2]->value;
            } else {
                m = numbers[0]->value;
                d = numbers[1]->value;
                y = FullYear(*numbers[2]);
            }
        } else if (numbers.size() == 2) {
            m = numbers[0]->value;
            if (numbers[1]->digits > 2) {
                y = FullYear(*numbers[1]);
                d = 1;
            } else {
                y = thisYear;
                d = numbers[1]->value;
            }
        } else {
            return false;
        }
        if (!TryDateFromParts(y, m, d, date) || y < 100) {
            return false;
        }
    } else if (!haveTime) {
        return false;
    }
    double time = TimeFromHms(hh, mi, ss);
    // Before day 0 the time still runs forward from the day's midnight.
    out = date < 0.0 ? date - time : date + time;
    return true;
}

std::wstring FormatUsDate(double date) {
    if (!std::isfinite(date) || date < kMinVariantDate || date >= kMaxVariantDate) {
        return {};
    }
    double dayPart = std::trunc(date);
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(date - dayPart) * 86400.0));
    auto day = static_cast<std::int64_t>(dayPart);
    if (seconds >= 86400) {
        // Rounded up to the next midnight, which lies one calendar day later.
        seconds = 0;
        day += 1;
    }
    std::wstring out;
    bool showDate = day != 0;
    bool showTime = !showDate || seconds != 0;
    if (showDate) {
        Ymd p = YmdOf(static_cast<double>(day));
        if (p.year == 0 || p.year > 9999) {
            return {};
        }
        AppendNumber(out, p.month, 1);
        out += L'/';
        AppendNumber(out, p.day, 1);
        out += L'/';
        AppendNumber(out, p.year, 1);
    }
    if (showTime) {
        if (showDate) {
            out += L' ';
        }
        int h = static_cast<int>(seconds / 3600);
        int h12 = h % 12 == 0 ? 12 : h % 12;
        AppendNumber(out, h12, 1);
        out += L':';
        AppendNumber(out, (seconds / 60) % 60, 2);
        out += L':';
        AppendNumber(out, seconds % 60, 2);
        out += h < 12 ? L" AM" : L" PM";
    }
    return out;
}

constexpr char kBase64System[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+*";
constexpr char kBase64Standard[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const char* Base64Table(CTextConverter::Base64Alphabet alphabet) {
    return alphabet == CTextConverter::Base64Alphabet::Standard ? kBase64Standard : kBase64System;
}

// -1 for '=' (and the end of the text), -2 for anything outside the alphabet.
int Base64Index(wchar_t c, wchar_t last) {
    if (c >= L'A' && c <= L'Z') {
        return c - L'A';
    }
    if (c >= L'a' && c <= L'z') {
        return c - L'a' + 26;
    }
    if (c >= L'0' && c <= L'9') {
        return c - L'0' + 52;
    }
    if (c == L'+') {
        return 62;
    }
    if (c == last) {
        return 63;
    }
    if (c == L'=') {
        return -1;
    }
    return -2;
}

} // namespace

// ---------------------------------------------------------------------------------------

void CTextConverter::SetDefaultLocale() {
    const char* names[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::string value;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v && *v) {
            value = v;
            break;
        }
    }
    std::string base = value.substr(0, value.find_first_of(".@"));
    m_locale = kLocaleEnglishUs;
    if (base.size() < 2) {
        return;
    }
    for (const auto& l : kLocales) {
        if (base == l.posix) {
            m_locale = l.lcid;
            return;
        }
    }
    for (const auto& l : kLocales) {
        if (base.compare(0, 2, l.posix, 2) == 0) {
            m_locale = l.lcid;
            return;
        }
    }
}

std::string CTextConverter::CodePageName(std::uint32_t codePage) {
    switch (codePage) {
    case 0: // the system code page
    case 3: // the thread's code page
        return plat::SystemCodePage();
    case 1: // the OEM code page
        return "CP437";
    case 2:
    case 10000:
        return "MACINTOSH";
    case 1200:
        return "UTF-16LE";
    case 1201:
        return "UTF-16BE";
    case 20127:
        return "ASCII";
    case 65000:
        return "UTF-7";
    case 65001:
        return "UTF-8";
    default:
        break;
    }
    if (codePage >= 1250 && codePage <= 1258) {
        return "WINDOWS-" + std::to_string(codePage);
    }
    if (codePage >= 28591 && codePage <= 28606) {
        return "ISO-8859-" + std::to_string(codePage - 28590);
    }
    return "CP" + std::to_string(codePage);
}

std::string CTextConverter::ToMultiByte(std::wstring_view text) {
    std::string out;
    if (text.empty()) {
        return out;
    }
    if (!plat::FromWide(text, CodePageName(m_codePage), out) && out.empty()) {
        out.reserve(text.size());
        for (wchar_t c : text) {
            out += static_cast<char>(static_cast<unsigned char>(c & 0xFF));
        }
    }
    return out;
}

std::wstring CTextConverter::ToWide(std::string_view bytes) {
    std::wstring out;
    if (bytes.empty()) {
        return out;
    }
    if (!plat::ToWide(bytes, CodePageName(m_codePage), out) && out.empty()) {
        out.reserve(bytes.size());
        for (char c : bytes) {
            out += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::wstring CTextConverter::IntToText(std::int32_t value) const {
    char buf[16];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) {
        return {};
    }
    return Widen(std::string_view(buf, static_cast<std::size_t>(ptr - buf)));
}

std::wstring CTextConverter::DoubleToText(double value) const {
    if (value == 0.0) {
        return L"0"; // also for -0.0
    }
    if (!std::isfinite(value)) {
        return {};
    }
    // Fifteen significant digits, trailing zeros dropped, exponent form outside 1e-5..1e15.
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc()) {
        return {};
    }
    const wchar_t decimal = ConventionsOf(m_locale).decimal;
    std::wstring out;
    for (const char* p = buf; p != ptr; ++p) {
        if (*p == '.') {
            out += decimal;
        } else if (*p == 'e') {
            out += L'E';
        } else {
            out += static_cast<wchar_t>(*p);
        }
    }
    return out;
}

std::wstring CTextConverter::BoolToText(bool value) const {
    return value ? L"-1" : L"0";
}

std::wstring CTextConverter::DateVariantToText(double date) const {
    return FormatUsDate(date);
}

std::int32_t CTextConverter::TextToInt(std::wstring_view text, std::int32_t def,
                                       bool* error) const {
    double v = 0.0;
    if (ParseNumber(text, ConventionsOf(m_locale), v)) {
        double r = RoundHalfEven(v);
        if (r >= -2147483648.0 && r <= 2147483647.0) {
            return static_cast<std::int32_t>(r);
        }
    }
    if (error) {
        *error = true;
    }
    return def;
}

double CTextConverter::TextToDouble(std::wstring_view text, double def, bool* error) const {
    double v = 0.0;
    if (ParseNumber(text, ConventionsOf(m_locale), v)) {
        return v;
    }
    if (error) {
        *error = true;
    }
    return def;
}

bool CTextConverter::TextToBool(std::wstring_view text, bool def, bool* error) const {
    std::wstring_view t = Trim(UpToNul(text));
    if (codec::EqualsNoCaseAscii(t, L"true")) {
        return true;
    }
    if (codec::EqualsNoCaseAscii(t, L"false")) {
        return false;
    }
    double v = 0.0;
    if (ParseNumber(t, ConventionsOf(m_locale), v)) {
        return v != 0.0;
    }
    if (error) {
        *error = true;
    }
    return def;
}

double CTextConverter::TextToDateVariant(std::wstring_view text, double def, bool* error) const {
    double v = 0.0;
    if (ParseUsDate(text, v)) {
        return v;
    }
    if (error) {
        *error = true;
    }
    return def;
}

std::wstring CTextConverter::DateToText(double date) const {
    if (!std::isfinite(date)) {
        return {};
    }
    std::wstring out;
    auto appendDate = [&] {
        Ymd p = YmdOf(date);
        AppendNumber(out, p.day, 2);
        out += L'.';
        AppendNumber(out, p.month, 2);
        out += L'.';
        AppendNumber(out, p.year % 100, 2);
    };
    auto appendTime = [&] {
        Hms t = HmsOf(date);
        AppendNumber(out, t.hours, 2);
        out += L':';
        AppendNumber(out, t.minutes, 2);
        out += L':';
        AppendNumber(out, t.seconds, 2);
    };
    if (std::fabs(std::floor(date) - date) < 0.000001 && std::fabs(date) > 0.000001) {
        appendDate();
    } else if (date > -1.0 && date < 1.0) {
        appendTime();
    } else {
        appendDate();
        out += L' ';
        appendTime();
    }
    return out;
}

double CTextConverter::TextToDate(std::wstring_view text, bool* error) const {
    std::wstring rest(Trim(UpToNul(text)));
    double date = 0.0;
    double now = -1.0;
    auto nowLocal = [&now] {
        if (now < 0.0) {
            now = plat::NowLocalOle();
        }
        return now;
    };
    if (rest.find(L'.') != std::wstring::npos) {
        std::wstring day = CutToken(rest, L'.', 2);
        std::wstring month = CutToken(rest, L'.', 2);
        // A four-digit year is taken whole; the fixed form itself writes two digits.
        std::size_t digits = 0;
        while (digits < rest.size() && IsDigit(rest[digits])) {
            ++digits;
        }
        std::wstring year;
        if (digits == 4) {
            year = rest.substr(0, 4);
            rest.erase(0, 4);
        } else {
            year = CutToken(rest, L'.', 2);
        }
        if (!day.empty() && !month.empty() && !year.empty()) {
            std::int64_t y = TextToInt(year, 0);
            if (year.size() != 4) {
                y += 1900;
                if (y <= 1960) {
                    y += 100;
                }
            }
            date = DateFromParts(y, TextToInt(month, 0), TextToInt(day, 0));
        } else {
            date = std::floor(nowLocal());
        }
    }
    rest = std::wstring(Trim(rest));
    double time = 0.0;
    if (rest.find(L':') != std::wstring::npos) {
        std::wstring h = CutToken(rest, L':', 2);
        std::wstring m = CutToken(rest, L':', 2);
        std::wstring s = CutToken(rest, L':', 2);
        if (!h.empty() && !m.empty() && !s.empty()) {
            time = TimeFromHms(TextToInt(h, 0), TextToInt(m, 0), TextToInt(s, 0));
        } else {
            double t = nowLocal();
            time = t - std::floor(t);
        }
    }
    if (error) {
        *error = false;
    }
    return date + time;
}

bool CTextConverter::Utf8ToWide(std::string_view bytes, std::wstring& out) const {
    return codec::Utf8ToWide(bytes, out);
}

bool CTextConverter::WideToUtf8(std::wstring_view text, std::string& out) const {
    std::string bytes;
    const bool clean = codec::AppendUtf8(bytes, text, codec::kReplacementChar);
    out = std::move(bytes);
    return clean;
}

bool CTextConverter::Base64Encode(const void* bytes, std::size_t n, std::wstring& out,
                                  Base64Alphabet alphabet) const {
    const char* table = Base64Table(alphabet);
    out.clear();
    if (n == 0) {
        return true;
    }
    if (!bytes) {
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        unsigned b0 = p[i];
        unsigned b1 = i + 1 < n ? p[i + 1] : 0;
        unsigned b2 = i + 2 < n ? p[i + 2] : 0;
        out += static_cast<wchar_t>(table[b0 >> 2]);
        out += static_cast<wchar_t>(table[((b0 << 4) & 0x3F) | (b1 >> 4)]);
        out += i + 1 < n ? static_cast<wchar_t>(table[((b1 << 2) & 0x3F) | (b2 >> 6)]) : L'=';
        out += i + 2 < n ? static_cast<wchar_t>(table[b2 & 0x3F]) : L'=';
    }
    return true;
}

bool CTextConverter::Base64Decode(std::wstring_view text, std::uint8_t* out, std::size_t outSize,
                                  std::size_t& count, Base64Alphabet alphabet) const {
    const auto last = static_cast<wchar_t>(Base64Table(alphabet)[63]);
    count = 0;
    bool clean = true;
    auto put = [&](unsigned v) {
        if (!out || count >= outSize) {
            clean = false;
            return false;
        }
        out[count++] = static_cast<std::uint8_t>(v);
        return true;
    };
    for (std::size_t g = 0; g < text.size(); g += 4) {
        int idx[4];
        for (int k = 0; k < 4; ++k) {
            idx[k] = g + k < text.size() ? Base64Index(text[g + k], last) : -1;
            if (idx[k] == -2) {
                clean = false;
            }
        }
        if (idx[0] < 0 || idx[1] < 0) {
            continue;
        }
        if (!put((static_cast<unsigned>(idx[0]) << 2) | (static_cast<unsigned>(idx[1]) >> 4))) {
            return false;
        }
        if (idx[2] < 0) {
            continue;
        }
        if (!put(((static_cast<unsigned>(idx[1]) << 4) & 0xF0) |
                 (static_cast<unsigned>(idx[2]) >> 2))) {
            return false;
        }
        if (idx[3] < 0) {
            continue;
        }
        if (!put(((static_cast<unsigned>(idx[2]) << 6) & 0xC0) | static_cast<unsigned>(idx[3]))) {
            return false;
        }
    }
    return clean;
}

bool CTextConverter::Base64Decode(std::wstring_view text, std::vector<std::uint8_t>& out,
                                  Base64Alphabet alphabet) const {
    std::vector<std::uint8_t> bytes((text.size() + 3) / 4 * 3);
    std::size_t count = 0;
    bool ok = Base64Decode(text, bytes.data(), bytes.size(), count, alphabet);
    bytes.resize(count);
    out = std::move(bytes);
    return ok;
}

std::wstring CutToken(std::wstring& source, wchar_t separator, int maximum) {
    if (source.empty()) {
        return {};
    }
    std::size_t pos = source.find(separator);
    if (pos != std::wstring::npos) {
        std::wstring token = source.substr(0, pos);
        source.erase(0, pos + 1);
        return token;
    }
    std::size_t take = maximum < 0 ? 0 : static_cast<std::size_t>(maximum);
    if (take > source.size()) {
        take = source.size();
    }
    std::wstring token = source.substr(0, take);
    source.erase(0, take);
    return token;
}
