#include "live/FileReader.h"

#include "core/WideBytes.h"
#include "core/ZelTime.h"
#include "live/ScanNumber.h"
#include "navdata/Flight.h"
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
    m_origin = m_flight->GetCount() > 0 ? m_flight->GetAt(0).time : NowLocal();
    m_lastFixTick = 0;
    m_open = true;
    m_lastDeliveredTick = 0;
    m_index = 0;
    m_percent = kPercentOpen;
}

bool CFileReader::IsFixReady() {
    if (!m_open || !m_flight || m_replayPaused || m_index < 0) {
        return false;
    }
    const int count = m_flight->GetCount();
    if (m_index >= count) {
        if (!m_repeat || count <= 0) {
            return false;
        }
        m_index = 0;
        m_origin = m_flight->GetAt(0).time;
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
    if (TickDiff(m_lastDeliveredTick, now) > 999 && m_index > 0) {
        const CFixRecord& p = m_flight->GetAt(m_index - 1);
        if (q.time - p.time > kSameTime) {
            return DeliverInterpolated(p, q, now);
        }
    }
    return false;
}

bool CFileReader::DeliverFix(const CFixRecord& q, std::uint32_t now) {
    CPlaneData& d = m_planeData;
    d.fixStatus = FixStatusOf(q);
    d.time = q.time;
    d.latitude = q.lat;
    d.longitude = q.lon;
    d.gpsAltitude = q.gpsAlt;
    d.baroAltitude = q.pressAlt;
    d.groundSpeed = q.groundSpeed;
    d.track = q.track;
    d.airspeed = q.tas;
    m_origin = q.time;
    m_lastDeliveredTick = now;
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
    std::wstring upper(text);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') {
            c = static_cast<wchar_t>(c - L'a' + L'A');
        }
    }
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
            m_origin = m_flight->GetAt(v).time;
        }
    }
}

int CFileReader::GetReplayPosition(int& index, int& count, bool& paused) const {
    index = m_index;
    count = GetFixCount();
    paused = m_replayPaused;
    return count;
}
