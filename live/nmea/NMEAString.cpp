#include "live/nmea/NMEAString.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

namespace {

constexpr SentenceTableRow kSentenceTable[] = {
    {kSentenceAuto, L"Auto"},    {kSentenceGPGGA, L"$GPGGA"},   {kSentenceGPGLL, L"$GPGLL"},
    {kSentenceGPGSA, L"$GPGSA"}, {kSentenceGPGSV, L"$GPGSV"},   {kSentenceGPRMC, L"$GPRMC"},
    {kSentenceGPVTG, L"$GPVTG"}, {kSentencePFSRA, L"$PFSRA"},   {kSentenceGPWIN, L"$GPWIN"},
    {kSentenceLXWP0, L"$LXWP0"}, {kSentenceLXWP1, L"$LXWP1"},   {kSentenceLXWP2, L"$LXWP2"},
    {kSentenceLXWP3, L"$LXWP3"}, {kSentenceLXWP4, L"$LXWP4"},   {kSentenceLXWP5, L"$LXWP5"},
    {kSentencePCAIB, L"$PCAIB"}, {kSentencePCAIC, L"$PCAIC"},   {kSentencePCAID, L"$PCAID"},
    {kSentenceW, L"$W"},         {kSentencePBB50, L"$PBB50"},   {kSentencePBSER, L"$PBSER"},
    {kSentencePGCS, L"$PGCS"},   {kSentencePZAN1, L"$PZAN1"},   {kSentencePZAN2, L"$PZAN2"},
    {kSentencePGRMZ, L"$PGRMZ"}, {kSentenceVMVABD, L"$VMVABD"}, {-1, L""},
};

// Name lengths of the table rows, so that field 0 is compared only with names of its length.
struct NameIndex {
    int length[std::size(kSentenceTable)] = {};
    constexpr NameIndex() {
        for (std::size_t i = 0; i < std::size(kSentenceTable); ++i) {
            int n = 0;
            while (kSentenceTable[i].name[n] != 0) {
                ++n;
            }
            length[i] = n;
        }
    }
};
constexpr NameIndex kNameIndex;

// The talkers of satellite navigation receivers: GPS, several systems combined, GLONASS,
// Galileo, BeiDou (under both of its identifiers), QZSS and NavIC. A receiver that uses more
// than one system sends its fix as "$GNRMC", "$GNGGA" ... and its satellites per system
// ("$GPGSV", "$GLGSV", "$GAGSV").
constexpr std::wstring_view kGnssTalkers[] = {L"GP", L"GN", L"GL", L"GA",
                                              L"GB", L"BD", L"GQ", L"GI"};

// The standard sentences of the table: read from any of those talkers as from "$GP". The
// table's other "$GP" name, "$GPWIN", is an instrument's own and keeps its talker.
constexpr SentenceKind kStandardKinds[] = {kSentenceGPGGA, kSentenceGPGLL, kSentenceGPGSA,
                                           kSentenceGPGSV, kSentenceGPRMC, kSentenceGPVTG};

// The kind of a "$ttsss" name with a satellite navigation talker tt and a standard sentence
// sss, compared without case; kSentenceAuto for any other name.
std::int32_t StandardKindOf(const wchar_t* name, int length) {
    if (length != 6 || name[0] != L'$') {
        return kSentenceAuto;
    }
    const wchar_t talker[2] = {codec::AsciiUpper(name[1]), codec::AsciiUpper(name[2])};
    const bool gnss =
        std::any_of(std::begin(kGnssTalkers), std::end(kGnssTalkers),
                    [&](std::wstring_view t) { return t[0] == talker[0] && t[1] == talker[1]; });
    if (!gnss) {
        return kSentenceAuto;
    }
    for (const SentenceKind kind : kStandardKinds) {
        const wchar_t* standard = SentenceName(kind); // "$GP" and the sentence
        int i = 3;
        while (i < 6 && codec::AsciiUpper(name[i]) == standard[i]) {
            ++i;
        }
        if (i == 6) {
            return kind;
        }
    }
    return kSentenceAuto;
}

constexpr bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Two decimal digits at text[0..1]; -1 when either is no digit.
int TwoDigits(const wchar_t* text) {
    if (!IsDigit(text[0]) || !IsDigit(text[1])) {
        return -1;
    }
    return static_cast<int>(text[0] - L'0') * 10 + static_cast<int>(text[1] - L'0');
}

} // namespace

const SentenceTableRow* SentenceTable() {
    return kSentenceTable;
}

const wchar_t* SentenceName(std::int32_t kind) {
    for (const SentenceTableRow& row : kSentenceTable) {
        if (row.kind == kind) {
            return row.name;
        }
    }
    return L"";
}

CNMEAString::CNMEAString(std::wstring name) : CZelBase(std::move(name)) {
    std::memset(m_bounds, 0, sizeof m_bounds);
    Clear();
}

void CNMEAString::Clear() {
    m_text[0] = 0;
    m_length = 0;
    m_fieldCount = 0;
    m_checksumField = -1;
    m_sum = 0;
}

bool CNMEAString::SetText(const wchar_t* text, int length) {
    if (text == nullptr) {
        return false;
    }
    Clear();
    if (length >= kMaxText) {
        return false;
    }
    // Never look further than one character past the limit: the caller's buffer may hold
    // no terminator at all.
    int n = 0;
    const int limit = length < 0 ? kMaxText : length;
    while (n < limit && text[n] != 0) {
        ++n;
    }
    if (n >= kMaxText) {
        return false;
    }
    std::memcpy(m_text, text, static_cast<std::size_t>(n) * sizeof(wchar_t));
    m_text[n] = 0;
    m_length = n;
    return Parse();
}

bool CNMEAString::SetTextA(const char* text, int length) {
    if (text == nullptr) {
        return false;
    }
    Clear();
    if (length >= kMaxText) {
        return false;
    }
    // Never look further than one character past the limit: the caller's buffer may hold no
    // terminator at all.
    const std::size_t limit = length < 0 ? kMaxText : static_cast<std::size_t>(length);
    const void* nul = std::memchr(text, 0, limit);
    const std::size_t n =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : limit;
    if (n >= kMaxText) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        // Sign extension into 16 bits, as the receiver's bytes always were.
        m_text[i] = static_cast<wchar_t>(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(static_cast<signed char>(text[i]))));
    }
    m_text[n] = 0;
    m_length = static_cast<std::int32_t>(n);
    return Parse();
}

bool CNMEAString::Parse() {
    m_fieldCount = 1;
    m_checksumField = -1;
    m_bounds[0] = 0;
    // The checksum is gathered on the way: the XOR of the characters after the first one up
    // to the first "*".
    std::uint16_t sum = 0;
    int pos = 0;
    bool ok = true;
    for (; pos < m_length; ++pos) {
        const wchar_t c = m_text[pos];
        if (c != L',' && c != L'*') {
            sum ^= static_cast<std::uint16_t>(c & 0xFFFF);
            continue;
        }
        if (c == L'*') {
            if (m_checksumField >= 0) {
                ok = false;
                break;
            }
            m_checksumField = m_fieldCount;
            m_sum = static_cast<std::uint16_t>(sum ^ (m_text[0] & 0xFFFF));
        } else {
            sum ^= static_cast<std::uint16_t>(c);
        }
        m_bounds[m_fieldCount] = pos + 1;
        if (++m_fieldCount >= kMaxFields) {
            ok = false;
            break;
        }
    }
    if (ok) {
        // The line end the reader keeps on each line is not part of the last field: without a
        // "*" it would otherwise hold "A\r\n" where the letter A is meant.
        int end = pos;
        while (end > m_bounds[m_fieldCount - 1] &&
               (m_text[end - 1] == L'\r' || m_text[end - 1] == L'\n')) {
            --end;
        }
        m_bounds[m_fieldCount] = end + 1;
        const int nameLength = m_bounds[1] - 1;
        ok = false;
        if (nameLength > 0) {
            for (std::size_t row = 1; kSentenceTable[row].kind >= 0; ++row) {
                if (kNameIndex.length[row] != nameLength) {
                    continue;
                }
                const wchar_t* name = kSentenceTable[row].name;
                int i = 0;
                while (i < nameLength && codec::AsciiUpper(m_text[i]) == name[i]) {
                    ++i;
                }
                if (i == nameLength) {
                    m_kind = kSentenceTable[row].kind;
                    ok = true;
                    break;
                }
            }
            if (!ok) {
                // A standard sentence from another satellite system's talker.
                const std::int32_t kind = StandardKindOf(m_text, nameLength);
                if (kind != kSentenceAuto) {
                    m_kind = kind;
                    ok = true;
                }
            }
        }
    }
    if (!ok) {
        m_fieldCount = 0;
        m_checksumField = -1;
    }
    return ok;
}

bool CNMEAString::IsChecksumValid(bool ignoreChecksum) const {
    if (m_fieldCount == 0) {
        return false;
    }
    if (ignoreChecksum) {
        return true;
    }
    if (m_length <= 3) {
        return false;
    }
    if (m_kind == kSentencePCAIB || m_kind == kSentencePCAIC) {
        return true;
    }
    std::uint16_t expected = 0;
    if (!GetFieldHexShort(m_checksumField, expected)) {
        return false; // no "*", or nothing hexadecimal after it
    }
    return m_sum == expected;
}

bool CNMEAString::FieldSpan(int index, int& start, int& length) const {
    if (index < 0 || index >= m_fieldCount) {
        return false;
    }
    start = m_bounds[index];
    length = m_bounds[index + 1] - 1 - start;
    return true;
}

bool CNMEAString::GetField(int index, const wchar_t*& start, int& length) const {
    start = nullptr;
    length = 0;
    int from = 0;
    int n = 0;
    if (!FieldSpan(index, from, n) || n <= 0) {
        return false;
    }
    start = m_text + from;
    length = n;
    return true;
}

bool CNMEAString::GetFieldText(int index, wchar_t (&buffer)[kMaxText]) const {
    buffer[0] = 0;
    const wchar_t* start = nullptr;
    int n = 0;
    if (!GetField(index, start, n)) {
        return false;
    }
    std::memcpy(buffer, start, static_cast<std::size_t>(n) * sizeof(wchar_t));
    buffer[n] = 0;
    return true;
}

bool CNMEAString::GetFieldChar(int index, wchar_t& c) const {
    c = 0;
    const wchar_t* start = nullptr;
    int n = 0;
    if (!GetField(index, start, n) || n != 1) {
        return false;
    }
    c = codec::AsciiUpper(start[0]);
    return true;
}

namespace {

// Moves i past leading blanks and one sign, as strtol reads a number; true for a '-'.
bool SkipBlanksAndSign(const wchar_t* p, int n, int& i) {
    while (i < n && codec::IsBlank(p[i], codec::Blanks::CSpace)) {
        ++i;
    }
    if (i < n && (p[i] == L'+' || p[i] == L'-')) {
        return p[i++] == L'-';
    }
    return false;
}

} // namespace

bool CNMEAString::GetFieldString(int index, std::wstring& text) const {
    text.clear();
    const wchar_t* start = nullptr;
    int n = 0;
    if (!GetField(index, start, n)) {
        return false;
    }
    text.assign(start, static_cast<std::size_t>(n));
    return true;
}

bool CNMEAString::GetFieldInt(int index, std::int32_t& value) const {
    const wchar_t* p = nullptr;
    int n = 0;
    if (!GetField(index, p, n)) {
        return false;
    }
    int i = 0;
    const bool negative = SkipBlanksAndSign(p, n, i);
    std::int64_t v = 0;
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    for (; i < n && IsDigit(p[i]); ++i) {
        v = v * 10 + (p[i] - L'0');
        if (v > limit) {
            v = limit;
        }
    }
    value = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

bool CNMEAString::GetFieldHex(int index, std::uint32_t& value) const {
    const wchar_t* p = nullptr;
    int n = 0;
    if (!GetField(index, p, n)) {
        return false;
    }
    int i = 0;
    const bool negative = SkipBlanksAndSign(p, n, i);
    if (i + 2 < n && p[i] == L'0' && (p[i + 1] == L'x' || p[i + 1] == L'X') &&
        codec::HexDigitValue(p[i + 2]) >= 0) {
        i += 2;
    }
    std::uint64_t v = 0;
    int digits = 0;
    for (; i < n; ++i) {
        const int d = codec::HexDigitValue(p[i]);
        if (d < 0) {
            break;
        }
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFULL) {
            v = 0xFFFFFFFFULL;
        }
        ++digits;
    }
    if (digits == 0) {
        return false;
    }
    auto result = static_cast<std::uint32_t>(v);
    if (negative) {
        result = 0u - result;
    }
    value = result;
    return true;
}

bool CNMEAString::GetFieldHexShort(int index, std::uint16_t& value) const {
    value = 0;
    std::uint32_t v = 0;
    if (!GetFieldHex(index, v)) {
        return false;
    }
    value = static_cast<std::uint16_t>(v & 0xFFFF);
    return true;
}

bool CNMEAString::GetFieldDouble(int index, double& value) const {
    const wchar_t* p = nullptr;
    int n = 0;
    if (!GetField(index, p, n)) {
        return false;
    }
    int i = 0;
    const bool negative = SkipBlanksAndSign(p, n, i);
    // Plain decimals of up to 15 digits (nearly every field) are exact as an integer divided
    // by a power of ten, which rounds once, as the full converter would.
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t mantissa = 0;
        int digits = 0;
        int decimals = 0;
        bool point = false;
        int j = i;
        for (; j < n && digits <= 15; ++j) {
            const wchar_t c = p[j];
            if (IsDigit(c)) {
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - L'0');
                ++digits;
                decimals += point ? 1 : 0;
            } else if (c == L'.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        const bool exponent = j < n && (p[j] == L'e' || p[j] == L'E');
        if (digits > 0 && digits <= 15 && !exponent) {
            const double v = static_cast<double>(mantissa) / kPow10[decimals];
            value = negative ? -v : v;
            return true;
        }
    }
    // Everything else: only the characters a decimal number can hold go to the converter; it
    // stops at the first that does not fit. Words (inf, nan) and hexadecimal forms never
    // reach it.
    char buffer[kMaxText];
    int m = 0;
    for (; i < n && m < kMaxText - 1; ++i) {
        const wchar_t c = p[i];
        if (!(IsDigit(c) || c == L'.' || c == L'e' || c == L'E' || c == L'+' || c == L'-')) {
            break;
        }
        buffer[m++] = static_cast<char>(c);
    }
    double v = 0.0;
    std::errc ec = std::errc::invalid_argument;
    if (m > 0 && buffer[0] != '-' && buffer[0] != '+') {
        ec = std::from_chars(buffer, buffer + m, v, std::chars_format::general).ec;
    }
    if (ec != std::errc() || !std::isfinite(v)) {
        v = 0.0;
    }
    value = negative ? -v : v;
    return true;
}

bool CNMEAString::ParseDate(const wchar_t* text, int length, int& day, int& month, int& year) {
    day = month = year = 0;
    if (text == nullptr || length < 6) {
        return false;
    }
    const int d = TwoDigits(text);
    const int m = TwoDigits(text + 2);
    const int y = TwoDigits(text + 4);
    if (d < 0 || m < 0 || y < 0) {
        return false;
    }
    day = d;
    month = m;
    year = 1900 + y + (y < 50 ? 100 : 0);
    return true;
}

bool CNMEAString::ParseTime(const wchar_t* text, int length, int& hours, int& minutes, int& seconds,
                            int& milliseconds) {
    hours = minutes = seconds = milliseconds = 0;
    if (text == nullptr || length < 6) {
        return false;
    }
    const int h = TwoDigits(text);
    const int m = TwoDigits(text + 2);
    const int s = TwoDigits(text + 4);
    if (h < 0 || m < 0 || s < 0 || h > 23 || m > 59 || s > 60) {
        return false;
    }
    // The digits after the point are a fraction of a second: ".25" is 250 ms, not 25 ms.
    int ms = 0;
    int scale = 100;
    for (int i = 7; i < length && IsDigit(text[i]) && scale > 0; ++i) {
        ms += static_cast<int>(text[i] - L'0') * scale;
        scale /= 10;
    }
    hours = h;
    minutes = m;
    seconds = s;
    milliseconds = ms;
    return true;
}

bool CNMEAString::GetFieldDateTime(int dateIndex, int timeIndex, double& dateTime) const {
    const wchar_t* t = nullptr;
    int tn = 0;
    if (!GetField(timeIndex, t, tn)) {
        return false;
    }
    int h = 0, mi = 0, s = 0, ms = 0;
    if (!ParseTime(t, tn, h, mi, s, ms)) {
        return false;
    }
    double date = 0.0;
    if (dateIndex < 0) {
        if (!std::isfinite(dateTime)) {
            return false;
        }
        date = std::trunc(dateTime);
    } else {
        const wchar_t* d = nullptr;
        int dn = 0;
        int day = 0, month = 0, year = 0;
        if (!GetField(dateIndex, d, dn) || !ParseDate(d, dn, day, month, year) ||
            !TryDateFromYmd(year, month, day, date)) {
            return false;
        }
    }
    dateTime = date + TimeFromHms(h, mi, s, ms);
    return true;
}

void CNMEAString::CopyFrom(const CNMEAString& other) {
    std::memcpy(m_text, other.m_text, sizeof m_text);
    m_length = other.m_length;
    std::memcpy(m_bounds, other.m_bounds, sizeof m_bounds);
    m_fieldCount = other.m_fieldCount;
    m_checksumField = other.m_checksumField;
    m_sum = other.m_sum;
}
