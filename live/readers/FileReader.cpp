#include "live/readers/FileReader.h"

#include "core/base/ZelTime.h"
#include "core/codec/TextBasics.h"
#include "core/io/WidePath.h"
#include "core/text/WideBytes.h"
#include "live/nmea/ScanNumber.h"
#include "navdata/igc/Flight.h"
#include "platform/os/Clock.h"

#include <cmath>

namespace {

// Fixes closer in time than this (days, about 0.9 ms) are taken as simultaneous.
constexpr double kSameTime = 1e-8;

// The value after key in text (which is upper case), up to the next "," or the end; false when
// the key is not in the text.
bool FindValue(const std::wstring& text, std::wstring_view key, std::wstring_view& value) {
    const std::size_t at = text.find(key);
    if (at == std::wstring::npos) {
        return false;
    }
    std::wstring_view rest(text);
    rest.remove_prefix(at + key.size());
    const std::size_t comma = rest.find(L',');
    value = comma == std::wstring_view::npos ? rest : rest.substr(0, comma);
    return true;
}

// p + (q - p) f of two values of a fix record (floats widened), unknown when either is.
double Between(double p, double q, double f) {
    if (IsUnknown(p) || IsUnknown(q)) {
        return UnknownValue;
    }
    return p + (q - p) * f;
}

// The same with the difference taken in single precision, as the record holds it.
double BetweenF(float p, float q, double f) {
    if (IsUnknown(p) || IsUnknown(q)) {
        return UnknownValue;
    }
    const float diff = q - p;
    return static_cast<double>(p) + static_cast<double>(diff) * f;
}

int FixStatusOf(const CFixRecord& fix) {
    return (fix.flags & CFixRecord::kValidityV) != 0 ? kFixBad : kFixValid;
}

} // namespace

CFileReader::CFileReader(std::wstring name, ReaderSettings settings,
                         ResetFlightState resetFlightState)
    : CBaseReader(std::move(name)), m_settings(std::move(settings)),
      m_resetFlightState(std::move(resetFlightState)), m_fileName(m_settings.fileName),
      m_repeat(m_settings.fileRepeat) {}

CFileReader::~CFileReader() = default;

int CFileReader::GetFixCount() const {
    return m_flight ? m_flight->GetCount() : 0;
}

void CFileReader::Open() {
    Close();
    m_fileName = m_settings.fileName;
    // A rate of 0 or less would never let a fix come due.
    m_rate =
        m_settings.fileDataRate > 0 ? static_cast<double>(m_settings.fileDataRate) : kDefaultRate;
    m_index = -1;
    m_flight.reset();
    if (m_fileName.empty()) {
        return;
    }
    m_flight = std::make_unique<CFlight>(L"FileReader flight");
    int error = 0;
    (void)m_flight->Load(WidePath(m_fileName), 0, error);
    m_first = NextTimedFix(0);
    m_origin = m_first < m_flight->GetCount() ? m_flight->GetAt(m_first).time : NowLocal();
    m_lastFixTick = 0;
    m_open = true;
    m_lastDeliveredTick = 0;
    m_index = 0;
    m_previous = -1;
    m_percent = kPercentOpen;
}

int CFileReader::NextTimedFix(int from) const {
    const int count = GetFixCount();
    int i = from < 0 ? 0 : from;
    while (i < count && m_flight->GetAt(i).time < 0.0) {
        ++i;
    }
    return i;
}

bool CFileReader::IsFixReady() {
    if (!m_open || !m_flight || m_replayPaused || m_index < 0) {
        return false;
    }
    const int count = m_flight->GetCount();
    // A record without a time (no validity character) is no fix to replay: as the replay
    // clock's reference it would stall the replay, and published it would date from 1899.
    m_index = NextTimedFix(m_index);
    if (m_index >= count) {
        if (!m_repeat || m_first >= count) {
            return false;
        }
        // A flight that lasts no time (one fix, or every fix at the same second) would start
        // again on every pass: the reader thread would spin, flooding the consumers and
        // resetting the flight state each time. Such a flight repeats once a second.
        const std::uint32_t wrapNow = plat::TickCount();
        const bool lastsNoTime = m_previous < 0 || MsBetween(m_flight->GetAt(m_previous).time,
                                                             m_flight->GetAt(m_first).time) < 1000;
        if (lastsNoTime &&
            m_rate * static_cast<double>(TickDiff(m_lastDeliveredTick, wrapNow)) < 1000.0) {
            return false;
        }
        m_index = m_first;
        m_previous = -1;
        m_origin = m_flight->GetAt(m_first).time;
        m_lastFixTick = 0;
        m_lastDeliveredTick = 0;
        if (m_resetFlightState) {
            m_resetFlightState();
        }
    }
    const CFixRecord& q = m_flight->GetAt(m_index);
    const std::uint32_t now = plat::TickCount();
    const double sinceFix = m_rate * static_cast<double>(TickDiff(m_lastFixTick, now));
    if (sinceFix >= static_cast<double>(MsBetween(q.time, m_origin))) {
        return DeliverFix(q, now);
    }
    if (TickDiff(m_lastDeliveredTick, now) > 999 && m_previous >= 0) {
        const CFixRecord& p = m_flight->GetAt(m_previous);
        if (q.time - p.time > kSameTime) {
            return DeliverInterpolated(p, q, now);
        }
    }
    return false;
}

void CFileReader::FillState(const CFixRecord& fix, CPlaneData& d) {
    d.fixStatus = FixStatusOf(fix);
    d.time = fix.time;
    d.latitude = fix.lat;
    d.longitude = fix.lon;
    d.gpsAltitude = fix.gpsAlt;
    d.baroAltitude = fix.pressAlt;
    d.groundSpeed = fix.groundSpeed;
    d.track = fix.track;
    d.airspeed = fix.tas;
}

bool CFileReader::DeliverFix(const CFixRecord& q, std::uint32_t now) {
    FillState(q, m_planeData);
    m_origin = q.time;
    m_lastDeliveredTick = now;
    m_previous = m_index;
    ++m_index;
    return MarkFixTime(now);
}

bool CFileReader::DeliverInterpolated(const CFixRecord& p, const CFixRecord& q, std::uint32_t now) {
    const int span = MsBetween(q.time, p.time);
    if (span <= 0) {
        return false;
    }
    const double f =
        m_rate * static_cast<double>(TickDiff(m_lastFixTick, now)) / static_cast<double>(span);
    const double t = p.time + (q.time - p.time) * f;
    if (!(std::abs(t - p.time) >= kSameTime && std::abs(t - q.time) >= kSameTime)) {
        return false;
    }
    CPlaneData& d = m_planeData;
    d.fixStatus = FixStatusOf(p);
    // The interpolated fix carries its own time: without it the block would have no time
    // and could never count as a fix.
    d.time = t;
    d.latitude = Between(p.lat, q.lat, f);
    d.longitude = Between(p.lon, q.lon, f);
    if (IsUnknown(d.latitude) || IsUnknown(d.longitude)) {
        d.latitude = UnknownValue;
        d.longitude = UnknownValue;
    }
    d.gpsAltitude = BetweenF(p.gpsAlt, q.gpsAlt, f);
    d.baroAltitude = BetweenF(p.pressAlt, q.pressAlt, f);
    d.groundSpeed = BetweenF(p.groundSpeed, q.groundSpeed, f);
    d.airspeed = BetweenF(p.tas, q.tas, f);
    d.track = p.track;
    m_lastDeliveredTick = now;
    // The replay clock keeps counting from the last recorded fix.
    return MarkFixTime(m_lastFixTick);
}

void CFileReader::Command(const std::wstring& text) {
    const std::wstring upper = codec::AsciiUpper(text);
    std::wstring_view value;
    if (FindValue(upper, L"RATE=", value)) {
        double rate = 0.0;
        // A rate of 0 or less, or no finite number, would stop the replay for good or flood
        // the reader thread; the replay has "PAUSE=" for stopping.
        if (ScanDouble(value, rate) && std::isfinite(rate) && rate > 0.0) {
            m_rate = rate;
        }
    }
    if (FindValue(upper, L"REPEAT=", value)) {
        std::int32_t v = 0;
        if (ScanInt(value, v)) {
            m_repeat = v != 0;
        }
    }
    if (FindValue(upper, L"PAUSE=", value)) {
        std::int32_t v = 0;
        if (ScanInt(value, v)) {
            m_replayPaused = v != 0;
        }
    }
    if (FindValue(upper, L"POSITION=", value)) {
        std::int32_t v = 0;
        // Only a fix of the loaded flight can be the next one; anything else is ignored.
        if (ScanInt(value, v) && v >= 0 && v < GetFixCount()) {
            m_index = v;
            m_previous = -1;
            // The fix that will come next is the first one from there that has a time; with
            // none left the end of the flight resets the reference.
            const int next = NextTimedFix(v);
            if (next < GetFixCount()) {
                m_origin = m_flight->GetAt(next).time;
            }
        }
    }
}

int CFileReader::GetReplayPosition(int& index, int& count, bool& paused) const {
    index = m_index;
    count = GetFixCount();
    paused = m_replayPaused;
    return count;
}
