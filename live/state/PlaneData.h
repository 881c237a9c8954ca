#pragma once

#include "live/nmea/NMEAData.h"

#include <cstdint>
#include <string>

// Flag word of the aircraft state.
enum PlaneFlags : std::uint16_t {
    kPlaneFlying = 0x0001,
    kPlaneCirclingRight = 0x0002, // track increasing
    kPlaneCirclingLeft = 0x0004,
    kPlaneFlightStarted = 0x0008, // the flight statistics hold a start time
    kPlaneNoValidFix = 0x0010,    // status below 3
    kPlaneNoGroundSpeed = 0x0020, // the values below were not delivered by the data
    kPlaneNoTrack = 0x0040,
    kPlaneNoAirspeed = 0x0080,
    kPlaneNoHeading = 0x0100,
    kPlaneNoBaroAltitude = 0x0200,
    kPlaneNoVario = 0x0400,
};
inline constexpr std::uint16_t kPlaneCircling = kPlaneCirclingRight | kPlaneCirclingLeft;

// What the flight-state detection reads of the newest history sample.
struct FlightStateSample {
    std::uint16_t flags = 0;
    double track = UnknownValue; // radians
    double vario = UnknownValue; // vario 0, m/s
};

// The aircraft state the whole program reads: the decoded fix completed with derived values and
// a flag word (flying, circling, which values came from the data). Copied through CopyFrom
// only; its owners lock around copies.
class CPlaneData : public CNMEAData {
public:
    explicit CPlaneData(std::wstring name = L"CPlaneData");

    // Neither touches the name or the flight memory (see UpdateFlightState).
    void Reset();
    void CopyFrom(const CPlaneData& other);

    // out := this state advanced by the given time: time, position (drifting with the wind
    // while circling, along the track otherwise) and the altitudes (with vario 0).
    void Predict(unsigned int milliseconds, CPlaneData& out) const;
    // Altitude above the terrain; unknown when either is unknown.
    double GetHeight() const;
    // Altitude on the standard pressure: the altitude less the QNH correction (settings,
    // metres, 0 by default); unknown when the altitude is unknown.
    double GetStdAltitude(double qnhCorrection = 0.0) const;

    // Flying and circling detection on a new fix; previous is the newest history sample or
    // null. Its memory (ground/air counter, turn rate, turn angle) belongs to this object: the
    // state that runs the detection fix after fix (the reader thread's working state, into
    // which each new fix is copied) keeps it, while a copy published from it starts with none
    // of its own and two states never share one.
    void UpdateFlightState(const FlightStateSample* previous, double stepTime);
    // Forgets that memory: a fresh start.
    void ResetFlightMemory() { m_flightMemory = FlightMemory{}; }

    std::uint16_t flags = 0;
    double terrainElevation = UnknownValue;
    double energyAltitude = UnknownValue;
    double glideAltitude = UnknownValue;
    double stepTime = UnknownValue;       // seconds since the previous history sample
    double altitudeChange = UnknownValue; // metres: vario 0 x step time
    double distance = UnknownValue;       // metres from the previous history sample
    std::int32_t turnCount = UnknownInt;  // full turns in the current climb

private:
    struct FlightMemory {
        int counter = 0; // -30 (on the ground for long) .. 10 (moving for long)
        bool flying = false;
        double turnRate = 0.0;  // smoothed, rad/s
        double turnAngle = 0.0; // accumulated in the current climb, rad
    };

    FlightMemory m_flightMemory;
};
