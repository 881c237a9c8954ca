#include "live/readers/SimulationReader.h"

#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/nmea/ScanNumber.h"
#include "platform/os/Clock.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::int32_t kDefaultDataRate = 1000;
// The rate comes from the user's settings: a rate of a few milliseconds would have the reader
// thread publish on every pass and keep a core busy.
constexpr std::int32_t kMinDataRate = 50;

std::int32_t DataInterval(std::int32_t dataRate) {
    if (dataRate < 1) {
        return kDefaultDataRate - 1; // no rate at all: the default stands in for it
    }
    return (dataRate < kMinDataRate ? kMinDataRate : dataRate) - 1;
}

bool IsPosition(const GeoPoint& p) {
    const double lat = p.lat;
    const double lon = p.lon;
    return std::isfinite(lat) && std::isfinite(lon) && !IsUnknown(lat) && !IsUnknown(lon) &&
           std::abs(lat) <= std::numbers::pi / 2 && std::abs(lon) <= std::numbers::pi;
}

} // namespace

CSimulationReader::CSimulationReader(std::wstring name, const ReaderSettings& settings)
    : CBaseReader(std::move(name)), m_position{settings.simLat, settings.simLon},
      m_altitude(settings.simAlt), m_track(settings.simTrk), m_speed(settings.simSpeed),
      m_interval(DataInterval(settings.simDataRate)) {}

void CSimulationReader::Open() {
    Close();
    m_open = true;
    m_lastFixTick = plat::TickCount();
    m_percent = kPercentOpen;
}

bool CSimulationReader::IsFixReady() {
    const std::uint32_t now = plat::TickCount();
    std::uint32_t elapsed = TickDiff(m_lastFixTick, now);
    if (static_cast<std::uint64_t>(elapsed) > 5 * static_cast<std::uint64_t>(m_interval)) {
        // Only the clock restarts: the paused flag belongs to whoever paused the reader.
        m_lastFixTick = now;
        elapsed = 0;
    }
    if (!m_open || static_cast<std::int64_t>(elapsed) < m_interval) {
        return false;
    }
    // Without a start position (no terrain gave one) there is nothing to fly from: no fix
    // rather than a fix somewhere off the globe.
    if (IsPosition(m_position)) {
        m_position =
            DestinationPoint(m_position, m_speed * static_cast<double>(elapsed) * 0.001, m_track);
    }
    m_planeData.fixStatus = kFix3D;
    m_planeData.time = NowUtc();
    if (IsPosition(m_position)) {
        m_planeData.SetPosition(m_position);
    }
    m_planeData.gpsAltitude = m_altitude;
    m_planeData.groundSpeed = m_speed;
    m_planeData.track = m_track;
    // The clock goes on from the tick the distance was measured to.
    return MarkFixTime(now);
}

void CSimulationReader::Command(const std::wstring& text) {
    std::size_t used = 0;
    double track = m_track;
    if (!ScanDouble(text, track, &used)) {
        return;
    }
    // A value that is no finite number would carry the simulated position off the globe.
    if (std::isfinite(track)) {
        m_track = track;
    }
    if (used >= text.size() || text[used] != L',') {
        return;
    }
    double speed = m_speed;
    if (ScanDouble(std::wstring_view(text).substr(used + 1), speed) && std::isfinite(speed)) {
        m_speed = speed;
    }
}

void CSimulationReader::Pause() {
    if (!m_paused) {
        CBaseReader::Pause();
    }
}

void CSimulationReader::Resume() {
    if (m_paused) {
        m_lastFixTick = plat::TickCount();
        CBaseReader::Resume();
    }
}
