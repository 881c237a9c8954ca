#pragma once

#include "core/geo/Units.h" // UnknownValue

#include <cstdint>
#include <string>

class CSettings;

// The settings the position readers and the reader thread work with, copied out of the
// settings object so that the reader thread never reads that object while the user-interface
// thread changes it. Defaults are those of a new settings object.
struct ReaderSettings {
    // System/Reader: 0 or 1 serial port, 2 simulation, 3 file replay.
    std::int32_t reader = 0;

    // Group "SerialReader".
    std::wstring comParams;       // ComParams: the port settings text PORT:baud,parity,...
    std::int32_t lastInBlock = 0; // Last_In_Block: sentence kind that ends a block, 0 "$GPRMC"
    bool ignoreChecksum = false;  // IgnoreChecksum

    // Group "SimReader": the simulator's start values (radians, metres, m/s, ms).
    double simLat = UnknownValue;
    double simLon = UnknownValue;
    double simAlt = 3000.0;
    double simTrk = 0.0;
    double simSpeed = 20.0;
    std::int32_t simDataRate = 1000;

    // Group "FileReader".
    std::int32_t fileDataRate = 20; // replay speed factor
    std::wstring fileName;
    bool fileRepeat = true;
};

// The reader values of a settings object.
ReaderSettings ReaderSettingsFrom(const CSettings& settings);
