#pragma once

#include "core/types/GeoPoint.h"
#include "live/readers/BaseReader.h"
#include "live/readers/ReaderSettings.h"

#include <cstdint>
#include <string>

// The simulator: flies a straight line from the settings' start position at their altitude,
// track and speed, one fix (status 3D) per data interval (DataRate - 1 milliseconds; a DataRate
// below 1 counts as 1000, one from 1 to 49 as 50). A Command "track,speed" (radians, m/s)
// changes course and speed.
class CSimulationReader : public CBaseReader {
public:
    CSimulationReader(std::wstring name, const ReaderSettings& settings);

    void Open() override;
    // When the data interval has passed: moves the position along the track by the distance
    // flown since the last fix and fills the accumulator. After a gap of more than five
    // intervals (a pause, a busy machine) the clock restarts instead of jumping ahead; the
    // paused flag stays as it is.
    bool IsFixReady() override;
    // "%lf,%lf": track (radians) and speed (m/s); a value not read keeps its old value.
    void Command(const std::wstring& text) override;
    void Pause() override;
    // Restarts the clock when the reader was paused.
    void Resume() override;

    double GetLatitude() const { return m_position.lat; }
    double GetLongitude() const { return m_position.lon; }
    double GetAltitude() const { return m_altitude; }
    double GetTrack() const { return m_track; }
    double GetSpeed() const { return m_speed; }
    std::int32_t GetDataInterval() const { return m_interval; }

private:
    GeoPoint m_position;
    double m_altitude;
    double m_track;
    double m_speed;
    std::int32_t m_interval;
};
