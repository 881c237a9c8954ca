#pragma once

#include "core/base/ZelBase.h"
#include "core/types/Unknown.h"

#include <cstdint>
#include <string>

class CSettings;

// What an instrument may report, and the ranges in which its figures are believed. Everything
// an instrument sends is outside input: a figure outside its range (or not finite) is not
// taken, the value stays as it was.
namespace instrument {

inline constexpr double kMaxMc = 10.0;               // m/s; instruments stop at about 5 m/s
inline constexpr double kMaxBugs = 100.0;            // percent of polar degradation
inline constexpr double kMaxSettingsBugs = 30.0;     // the settings' own limit (the dialogs')
inline constexpr double kMinBallast = 1.0;           // the ballast factor: 1 is no ballast
inline constexpr double kMaxBallast = 4.0;           // four times the minimum wing loading
inline constexpr double kMaxAltitudeOffset = 2000.0; // metres either way
inline constexpr std::int32_t kMaxVolume = 100;      // the instrument volume, 0..100

bool IsMcInRange(double mc);
bool IsBugsInRange(double bugs);
bool IsBallastInRange(double ballast);
bool IsAltitudeOffsetInRange(double offset);
bool IsVolumeInRange(std::int32_t volume);

} // namespace instrument

// The values of an instrument: MacCready, bugs, ballast and altitude offset, each unknown
// (-16384.0) until the instrument reports it.
class CHwData : public CZelBase {
public:
    explicit CHwData(std::wstring name = L"CHwData");

    // Every value unknown.
    void Reset();
    // The four values; the name stays.
    void CopyFrom(const CHwData& other);

    double mc = UnknownValue;             // MacCready setting, m/s
    double bugs = UnknownValue;           // percent of polar degradation
    double ballast = UnknownValue;        // the instrument's factor: 1 + added / minimum load
    double altitudeOffset = UnknownValue; // metres
};

// Takes an instrument's values into the settings, as the map window does when the instrument
// has sent new ones: MacCready into Mc, bugs into Bugs (at most the settings' 30 %), the
// ballast factor into Load as (factor - 1) x the polar's minimum wing loading, and the
// altitude offset into the QNH correction as (offset - the settings' manual altitude offset).
// Unknown values are passed over; so is every value that is not finite or out of its range
// (see instrument::), and the altitude offset while the manual offset is unknown or not
// finite. Then the working polar is updated when anything changed. True when anything
// changed.
bool ApplyHwDataToSettings(const CHwData& values, CSettings& settings);
