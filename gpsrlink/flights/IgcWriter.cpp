#include "gpsrlink/flights/IgcWriter.h"

#include "core/base/ZelTime.h"
#include "core/types/Unknown.h"
#include "gpsrlink/records/GarminRecords.h"
#include "gpsrlink/units/UnitConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace gpsr {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kNoUnitId[] = "Unknown";
// What the altitude fields of a B line can hold: five characters, a minus sign taking one.
constexpr int kLowestAltitude = -9999;
constexpr int kHighestAltitude = 99999;
constexpr double kSecondsPerDay = 86400.0;

// A character of the IGC alphabet: printable ASCII except the characters the format reserves.
bool IsIgcCharacter(wchar_t c) {
    if (c < 0x20 || c > 0x7E) {
        return false;
    }
    switch (c) {
    case L'$':
    case L'*':
    case L'!':
    case L'\\':
    case L'^':
    case L'~':
        return false;
    default:
        return true;
    }
}

// Text of the IGC alphabet only (a coordinate text is ASCII already; this keeps it so).
std::string IgcText(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (IsIgcCharacter(c)) {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Whole seconds of the time of day of an OLE date, rounded; a time that rounds up to midnight
// is the next day's 00:00:00.
int SecondOfDay(double time) {
    const double fraction = time - std::floor(time);
    int seconds = static_cast<int>(std::lround(fraction * kSecondsPerDay));
    if (seconds >= static_cast<int>(kSecondsPerDay)) {
        seconds = 0;
    }
    return std::max(seconds, 0);
}

bool IsDate(double time) {
    int year = 0;
    int month = 0;
    int day = 0;
    return IsKnown(time) && DateToYmd(time, year, month, day);
}

} // namespace

IgcFix IgcFix::From(const CGarminTrackPoint& point) {
    return IgcFix{point.time, point.lat, point.lon, point.altitude};
}

CIgcWriter::CIgcWriter(CUnitConverter* units) : m_units(units) {
    if (!m_units) {
        m_own = std::make_unique<CUnitConverter>();
        m_units = m_own.get();
    }
}

CIgcWriter::~CIgcWriter() = default;

std::string CIgcWriter::ALine(std::wstring_view unitId) {
    std::string id = IgcText(unitId);
    if (id.empty()) {
        id = kNoUnitId;
    }
    return std::string("A") + kManufacturer + id;
}

std::string CIgcWriter::DateLine(double time) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!IsKnown(time) || !DateToYmd(time, year, month, day)) {
        return {};
    }
    char line[32];
    std::snprintf(line, sizeof line, "H%cDTE%02d%02d%02d", 'F', day, month, year % 100);
    return line;
}

bool CIgcWriter::IsValidFix(const IgcFix& fix) {
    if (!std::isfinite(fix.lat) || !std::isfinite(fix.lon)) {
        return false;
    }
    if (std::fabs(fix.lon) >= std::numbers::pi || std::fabs(fix.lat) >= std::numbers::pi / 2) {
        return false;
    }
    return IsDate(fix.time);
}

bool CIgcWriter::BLine(const IgcFix& fix, std::string& line) {
    if (!IsValidFix(fix)) {
        return false;
    }
    const int second = SecondOfDay(fix.time);
    // A receiver's plain track point has no altitude: the fix is written as a 2D fix with empty
    // (zero) altitudes instead of a made-up value that would not fit the field.
    const bool hasAltitude = IsKnown(fix.alt) && std::isfinite(fix.alt);
    int altitude = 0;
    if (hasAltitude) {
        altitude = static_cast<int>(
            std::clamp(std::trunc(fix.alt), double{kLowestAltitude}, double{kHighestAltitude}));
    }
    const std::string lat = IgcText(FormatLatitudeFile(*m_units, fix.lat, false));
    const std::string lon = IgcText(FormatLongitudeFile(*m_units, fix.lon, false));
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "B%02d%02d%02d%s%s%c%05d%05d", second / 3600,
                  second / 60 % 60, second % 60, lat.c_str(), lon.c_str(), hasAltitude ? 'A' : 'V',
                  altitude, altitude);
    line = buffer;
    return true;
}

void CIgcWriter::Begin(std::wstring_view unitId, double firstTime) {
    m_text.clear();
    m_fixes = 0;
    m_text += ALine(unitId);
    m_text += kLineEnd;
    const std::string date = DateLine(firstTime);
    if (!date.empty()) {
        m_text += date;
        m_text += kLineEnd;
    }
}

bool CIgcWriter::AddFix(const IgcFix& fix) {
    std::string line;
    if (!BLine(fix, line)) {
        return false;
    }
    m_text += line;
    m_text += kLineEnd;
    ++m_fixes;
    return true;
}

int CIgcWriter::WriteTrack(std::wstring_view unitId, const CGarminTrack& track) {
    double firstTime = UnknownValue;
    for (const auto& point : track.points) {
        if (IsValidFix(IgcFix::From(*point))) {
            firstTime = point->time;
            break;
        }
    }
    if (!IsKnown(firstTime) && !track.points.IsEmpty()) {
        firstTime = track.points.GetAt(0)->time;
    }
    Begin(unitId, firstTime);
    for (const auto& point : track.points) {
        AddFix(IgcFix::From(*point));
    }
    return m_fixes;
}

} // namespace gpsr
