#include "navdata/igc/Flight.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/geo/Units.h"
#include "core/text/TextConverter.h"
#include "core/types/Unknown.h"
#include "platform/os/File.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <system_error>

namespace {

constexpr int kMilliMinutesPerDegree = 60000;
constexpr double kRadPerMilliMinute = std::numbers::pi / (180.0 * 60000.0);
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kMaxMidnightDrop = 22.0 / 24.0; // days

struct Manufacturer {
    const wchar_t* code;
    const wchar_t* name;
};

constexpr Manufacturer kManufacturers[] = {
    {L"FIL", L"LX Navigation"},
    {L"LXN", L"LX Navigation"},
    {L"SDI", L"LX Navigation"},
    {L"ZAN", L"Zander"},
    {L"CAM", L"Cambridge Aero Instruments"},
    {L"PES", L"Peschges Variometer"},
    {L"PRT", L"Print Technik"},
    {L"EWA", L"EW Avionics"},
    {L"GCS", L"Garrecht Computersysteme"},
    {L"GAR", L"Garmin Co."},
};

// A fixed-width number; the default when the columns are not all inside the line or do not
// hold a number.
std::int32_t Digits(std::wstring_view line, int start, int length, std::int32_t def) {
    if (start < 0 || length <= 0 || static_cast<std::size_t>(start + length) > line.size()) {
        return def;
    }
    // Plain digits, by far the common case, are read here; anything else (blanks, signs)
    // goes to the general reader.
    if (length <= 9) {
        std::int32_t value = 0;
        int k = 0;
        for (; k < length; ++k) {
            const wchar_t c = line[static_cast<std::size_t>(start + k)];
            if (c < L'0' || c > L'9') {
                break;
            }
            value = value * 10 + static_cast<std::int32_t>(c - L'0');
        }
        if (k == length) {
            return value;
        }
    }
    return ParseIgcDigits(line, start, length, def);
}

// Columns that must hold nothing but digits (a B record's time and position): -1 for anything
// else, so that blanks or signs reject the record instead of reading as zero.
std::int32_t StrictDigits(std::wstring_view line, int start, int length) {
    if (start < 0 || length <= 0 || length > 9 ||
        static_cast<std::size_t>(start + length) > line.size()) {
        return -1;
    }
    std::int32_t value = 0;
    for (int k = 0; k < length; ++k) {
        const wchar_t c = line[static_cast<std::size_t>(start + k)];
        if (c < L'0' || c > L'9') {
            return -1;
        }
        value = value * 10 + static_cast<std::int32_t>(c - L'0');
    }
    return value;
}

std::wstring_view Sub(std::wstring_view line, std::size_t start, std::size_t length) {
    return start >= line.size() ? std::wstring_view{} : line.substr(start, length);
}

bool IsAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The file name of a path: after its last separator or drive colon.
std::wstring TitleOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"/\\:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Calls f(line) for every line, split at CR LF, LF or CR, with trailing blanks removed.
template <typename F> void ForEachLine(std::string_view bytes, F&& f) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const auto* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (nl == nullptr) {
            nl = end;
        }
        const auto* cr =
            static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(nl - p)));
        const char* q = cr != nullptr ? cr : nl;
        const char* e = q;
        while (e > p && codec::IsBlank(e[-1], codec::Blanks::SpaceTab)) {
            --e;
        }
        if (e > p) {
            f(std::string_view(p, static_cast<std::size_t>(e - p)));
        }
        if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n') {
            ++q;
        }
        p = q + 1;
    }
}

} // namespace

CFlight::CFlight(std::wstring name) : CFixes(std::move(name)) {
    ResetHeader();
}

CFlight::~CFlight() = default;

const IgcExtension& CFlight::GetExtension(int which) const {
    static const IgcExtension none;
    return (which >= 0 && which < kExtCount) ? m_ext[which] : none;
}

void CFlight::ResetHeader() {
    for (std::wstring* text :
         {&m_decl.fty, &m_decl.serial, &m_decl.manufacturer, &m_decl.rhw, &m_decl.rfw, &m_decl.gps,
          &m_decl.dtm, &m_decl.plt, &m_decl.gty, &m_decl.gid, &m_decl.ccl}) {
        *text = L"Unknown";
    }
    m_decl.cid.clear();
    m_decl.iCodes.clear();
    m_decl.jCodes.clear();
    m_decl.fxa = 0;
}

void CFlight::StartLoad(int flags) {
    m_loadFlags = flags;
    ResetHeader();
    m_eventPending = false;
    m_date = 0.0;
    m_utcOffset = 0;
    m_extCount = 0;
    for (IgcExtension& ext : m_ext) {
        ext = IgcExtension{};
    }
    RemoveAll();
}

bool CFlight::Load(const std::filesystem::path& path, int flags, int& error) {
    error = 0;
    m_path = path.wstring();
    m_title = TitleOf(m_path);
    StartLoad(flags);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        error = kErrorMissing;
        return false;
    }
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes, kMaxFileBytes)) {
        error = kErrorOpen;
        return false;
    }
    return ParseAll(bytes, error);
}

bool CFlight::LoadData(std::string_view bytes, int flags, int& error) {
    error = 0;
    StartLoad(flags);
    if (bytes.size() > kMaxFileBytes) {
        error = kErrorOpen;
        return false;
    }
    return ParseAll(bytes, error);
}

bool CFlight::ParseAll(std::string_view bytes, int& error) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    // Only records long enough to become a fix are counted: a file of bare "B" lines would
    // otherwise make the array many times larger than the file.
    int records = 0;
    ForEachLine(bytes, [&records](std::string_view line) {
        if ((line[0] == 'B' || line[0] == 'b') && line.size() >= kMinFixLine) {
            ++records;
        }
    });
    if (records == 0) {
        RemoveAll();
        error = kErrorEmpty;
        return false;
    }
    Reserve(records);
    ResetHeader();
    ForEachLine(bytes, [this](std::string_view line) { ParseLine(line); });
    UnwrapMidnight();
    if (GetCount() == 0) {
        RemoveAll();         // the array reserved for the records goes with them
        error = kErrorEmpty; // B records, but not one that holds a fix
        return false;
    }
    return true;
}

void CFlight::ParseLine(std::string_view raw) {
    const char kind = static_cast<char>(raw[0] & ~0x20); // upper case for letters
    switch (kind) {
    case 'A':
    case 'B':
    case 'E':
    case 'I':
    case 'J':
        break;
    case 'H':
        if (!IsAscii(raw)) {
            // Header texts (names) come as UTF-8 from newer recorders and in the recorder's
            // code page from older ones.
            CTextConverter converter;
            if (!converter.Utf8ToWide(raw, m_line)) {
                m_line = converter.ToWide(raw);
            }
            ParseHRecord(m_line);
            return;
        }
        break;
    default:
        return;
    }
    m_line.resize(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        m_line[i] = static_cast<wchar_t>(static_cast<unsigned char>(raw[i]));
    }
    const std::wstring_view line = m_line;
    switch (kind) {
    case 'A':
        ParseARecord(line);
        break;
    case 'B': {
        CFixRecord fix;
        if (ParseFixLine(line, fix)) {
            AddFix(fix);
        }
        break;
    }
    case 'E':
        m_eventPending = true;
        break;
    case 'H':
        ParseHRecord(line);
        break;
    case 'I':
        ParseIRecord(line);
        break;
    case 'J':
        ParseJRecord(line);
        break;
    default:
        break;
    }
}

void CFlight::ParseARecord(std::wstring_view line) {
    const std::wstring_view code = Sub(line, 1, 3);
    m_decl.serial.assign(Sub(line, 4, 5));
    for (const Manufacturer& m : kManufacturers) {
        if (codec::EqualsNoCaseAscii(code, m.code)) {
            m_decl.manufacturer = m.name;
            break;
        }
    }
}

void CFlight::ParseHRecord(std::wstring_view line) {
    const std::wstring_view code = Sub(line, 2, 3);
    const std::size_t colon = line.find(L':');
    if (codec::EqualsNoCaseAscii(code, L"DTE")) {
        // HFDTEddmmyy, or HFDTEDATE:ddmmyy,nn with the flight's number after the comma.
        const std::wstring_view value = colon == std::wstring_view::npos
                                            ? Sub(line, 5, std::wstring_view::npos)
                                            : line.substr(colon + 1);
        const int day = Digits(value, 0, 2, 1);
        const int month = Digits(value, 2, 2, 1);
        int year = Digits(value, 4, 2, 1);
        if (year <= 1899) {
            year += year < 81 ? 2000 : 1900;
        }
        m_date = DateFromYmd(year, month, day);
    } else if (codec::EqualsNoCaseAscii(code, L"TZN")) {
        double hours = 0.0;
        if (colon != std::wstring_view::npos) {
            hours = ParseDouble(line.substr(colon + 1));
        }
        // Zones lie within 14 hours of UTC; anything else is no zone.
        m_utcOffset = std::fabs(hours) <= 14.0 ? static_cast<int>(std::lround(hours * 3600.0)) : 0;
    } else if (codec::EqualsNoCaseAscii(code, L"ATS")) {
        // the altimeter setting is not used
    } else {
        m_decl.ParseIgcHeader(line);
    }
}

void CFlight::ParseIRecord(std::wstring_view line) {
    m_extCount = Digits(line, 1, 2, 0);
    m_decl.iCodes.clear();
    // A new I record describes the whole layout of the B records that follow it.
    for (IgcExtension& ext : m_ext) {
        ext = IgcExtension{};
    }
    for (int k = 0; k < m_extCount; ++k) {
        const int base = 3 + 7 * k;
        if (static_cast<std::size_t>(base + 7) > line.size()) {
            break;
        }
        const int first = Digits(line, base, 2, 0);
        const int last = Digits(line, base + 2, 2, first);
        const std::wstring_view code = line.substr(static_cast<std::size_t>(base + 4), 3);
        if (!m_decl.iCodes.empty()) {
            m_decl.iCodes += L", ";
        }
        m_decl.iCodes.append(code);
        const int start = first < 2 ? 0 : first - 1;
        const int length = last - start;
        int which = -1;
        if (codec::EqualsNoCaseAscii(code, L"FXA")) {
            which = kExtFXA;
        } else if (codec::EqualsNoCaseAscii(code, L"EON") ||
                   codec::EqualsNoCaseAscii(code, L"ENL")) {
            which = kExtENL;
        } else if (codec::EqualsNoCaseAscii(code, L"TRT") ||
                   codec::EqualsNoCaseAscii(code, L"TRM")) {
            which = kExtTRT;
        } else if (codec::EqualsNoCaseAscii(code, L"HDT") ||
                   codec::EqualsNoCaseAscii(code, L"HDM")) {
            which = kExtHDT;
        } else if (codec::EqualsNoCaseAscii(code, L"GSP")) {
            which = kExtGSP;
        } else if (codec::EqualsNoCaseAscii(code, L"VAR")) {
            which = kExtVAR;
        } else if (codec::EqualsNoCaseAscii(code, L"TAS")) {
            which = kExtTAS;
        }
        // A column range that is empty or wider than any number is no extension to decode.
        if (which < 0 || length < 1 || length > 9) {
            continue;
        }
        IgcExtension& ext = m_ext[which];
        ext.enabled = true;
        ext.start = static_cast<std::uint8_t>(start);
        ext.length = static_cast<std::uint8_t>(length);
        ext.scale = 1.0f;
        ext.code.assign(code);
        if (which == kExtGSP || which == kExtTAS) {
            ext.scale = static_cast<float>(0.2777777777 / std::pow(10.0, length - 3));
        }
    }
}

void CFlight::ParseJRecord(std::wstring_view line) {
    const int count = Digits(line, 1, 2, 0);
    m_decl.jCodes.clear();
    for (int k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(7 + 7 * k);
        if (at + 3 > line.size()) {
            break;
        }
        if (!m_decl.jCodes.empty()) {
            m_decl.jCodes += L", ";
        }
        m_decl.jCodes.append(line.substr(at, 3));
    }
}

bool CFlight::ParseFixLine(std::wstring_view line, CFixRecord& fix) {
    InitFix(fix);
    // Time and position must be whole: a record cut inside them, or holding anything but
    // digits there (blank columns included), is noise and would otherwise put a fix at a
    // made-up place such as 0 N 0 E.
    if (line.size() < kMinFixLine) {
        return false;
    }
    const int h = StrictDigits(line, 1, 2);
    const int mi = StrictDigits(line, 3, 2);
    const int s = StrictDigits(line, 5, 2);
    const int latDeg = StrictDigits(line, 7, 2);
    const int latMin = StrictDigits(line, 9, 2);
    const int latMilli = StrictDigits(line, 11, 3);
    const int lonDeg = StrictDigits(line, 15, 3);
    const int lonMin = StrictDigits(line, 18, 2);
    const int lonMilli = StrictDigits(line, 20, 3);
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || latDeg < 0 || latMin < 0 ||
        latMilli < 0 || lonDeg < 0 || lonMin < 0 || lonMilli < 0) {
        return false;
    }
    // Minutes of exactly 60.000 are a recorder rounding 59.9995 up and read as the next
    // degree, as other IGC readers take them; anything beyond is no position.
    const int latMilliMinutes = latMin * 1000 + latMilli;
    const int lonMilliMinutes = lonMin * 1000 + lonMilli;
    if (latMilliMinutes > kMilliMinutesPerDegree || lonMilliMinutes > kMilliMinutesPerDegree) {
        return false;
    }
    fix.time = m_date + TimeFromHms(h, mi, s, 0);
    fix.lat = (latDeg * 60000.0 + latMilliMinutes) * kRadPerMilliMinute;
    if (line.size() > 14 && (line[14] == L'S' || line[14] == L's')) {
        fix.lat = -fix.lat;
    }
    fix.lon = (lonDeg * 60000.0 + lonMilliMinutes) * kRadPerMilliMinute;
    if (line.size() > 23 && (line[23] == L'W' || line[23] == L'w')) {
        fix.lon = -fix.lon;
    }
    const wchar_t validity = line.size() > 24 ? line[24] : 0;
    if (validity == L'A' || validity == L'a') {
        fix.flags = CFixRecord::kValidityA;
    } else if (validity == L'V' || validity == L'v') {
        fix.flags = CFixRecord::kValidityV;
    } else {
        fix.time = -1.0;
    }
    if (m_eventPending) {
        fix.flags |= CFixRecord::kEvent;
        m_eventPending = false;
    }
    if (line.size() > 29) {
        fix.pressAlt = static_cast<float>(Digits(line, 25, 5, UnknownInt));
    }
    if (line.size() > 34) {
        fix.gpsAlt = static_cast<float>(Digits(line, 30, 5, UnknownInt));
    }
    fix.fxa = m_decl.fxa;
    if (m_extCount <= 0) {
        return true;
    }
    for (int which = 0; which < kExtCount; ++which) {
        const IgcExtension& ext = m_ext[which];
        if (!ext.enabled) {
            continue;
        }
        const int value = Digits(line, ext.start, ext.length, UnknownInt);
        const bool known = value != UnknownInt;
        switch (which) {
        case kExtFXA:
            fix.fxa = value;
            break;
        case kExtENL:
            if (ext.length == 1) {
                const std::size_t at = ext.start;
                fix.enl = at >= line.size()                        ? UnknownInt
                          : (line[at] == L'Y' || line[at] == L'y') ? 999
                                                                   : 0;
            } else {
                fix.enl = value;
            }
            break;
        case kExtTRT:
            fix.track = known ? static_cast<float>(value * kDegToRad) : UnknownFloat;
            break;
        case kExtHDT:
            fix.heading = known ? static_cast<float>(value * kDegToRad) : UnknownFloat;
            break;
        case kExtGSP:
            fix.groundSpeed =
                known ? static_cast<float>(value * static_cast<double>(ext.scale)) : UnknownFloat;
            break;
        case kExtTAS:
            fix.tas =
                known ? static_cast<float>(value * static_cast<double>(ext.scale)) : UnknownFloat;
            break;
        case kExtVAR:
            fix.vario = known ? static_cast<float>(value * 0.01) : UnknownFloat;
            break;
        default:
            break;
        }
    }
    return true;
}

void CFlight::UnwrapMidnight() {
    // Fixes without a time (no validity character) keep -1.0 and are passed over: they would
    // look like a drop of many days.
    double offset = 0.0;
    double previous = 0.0;
    bool havePrevious = false;
    CFixRecord* fixes = GetData();
    for (int i = 0; i < GetCount(); ++i) {
        CFixRecord& fix = fixes[i];
        if (fix.time < 0.0) {
            continue;
        }
        if (!havePrevious) {
            havePrevious = true;
            previous = fix.time;
            continue;
        }
        double t = fix.time + offset;
        if (t < previous) {
            const double drop = previous - t;
            if (drop > kMaxMidnightDrop) {
                const double days = std::ceil(drop - kMaxMidnightDrop);
                offset += days;
                t += days;
            }
            if (t < previous) {
                t = previous;
            }
        }
        fix.time = t;
        previous = t;
    }
}
