#pragma once

#include "core/base/ZelBase.h"
#include "core/types/GeoPoint.h"
#include "core/types/Unknown.h"

#include <cstdint>
#include <functional>
#include <string>

class CNMEAString;

// Fix status codes shared by the whole system.
enum FixStatus : std::int32_t {
    kFixNone = 0,   // every new block starts so
    kFixNoData = 1, // the reader thread's stand-in when nothing arrives
    kFixBad = 2,
    kFixValid = 3,
    kFix2D = 4,
    kFix3D = 5,
    kFixDiff2D = 6,
    kFixDiff3D = 7,
    kFixPPS = 8,
};

// Conversions of the sentence handlers. The knot is that of the nautical mile of 1853.181 m
// the whole program uses, not the international one (0.5144444).
inline constexpr double kKnotsToMs = 0.5147724242;
inline constexpr double kKmhToMs = 0.2777777777;
inline constexpr double kFeetToM = 0.3048;

// The raw fix that one block of received sentences builds up, values as the receiver and the
// instrument delivered them, in SI units (radians, metres, m/s, OLE dates in UTC). Every double
// starts unknown; a handler that finds no number in its field leaves the value as it was.
class CNMEAData : public CZelBase {
public:
    static constexpr int kMaxVarios = 6;

    explicit CNMEAData(std::wstring name = L"CNMEAData");

    void Reset();
    void CopyFrom(const CNMEAData& other);

    // latitude and longitude as one point, and back.
    GeoPoint Position() const { return GeoPoint{latitude, longitude}; }
    void SetPosition(const GeoPoint& p) {
        latitude = p.lat;
        longitude = p.lon;
    }

    // Runs the handler of the sentence's kind and returns the kind; kinds without a handler
    // (and a sentence whose parse failed) change nothing.
    std::int32_t ProcessSentence(const CNMEAString& sentence);
    // Refines the status from mode and quality.
    void UpdateFixStatus();
    // The current UTC time (an OLE date) by which "$GPGGA" and "$GPGLL" times of day are
    // dated; empty (the default) is the system clock. Tests set a fixed time. Neither Reset
    // nor CopyFrom changes it.
    void SetUtcClock(std::function<double()> nowUtc);

    bool OnGPGGA(const CNMEAString& s);
    bool OnGPGLL(const CNMEAString& s);
    bool OnGPGSA(const CNMEAString& s);
    bool OnGPRMC(const CNMEAString& s);
    bool OnGPVTG(const CNMEAString& s);
    bool OnPFSRA(const CNMEAString& s);
    bool OnGPWIN(const CNMEAString& s);
    bool OnLXWP0(const CNMEAString& s);
    bool OnPCAID(const CNMEAString& s);
    bool OnW(const CNMEAString& s);
    bool OnPBB50(const CNMEAString& s);
    bool OnPGCS(const CNMEAString& s);
    bool OnPZAN1(const CNMEAString& s);
    bool OnPGRMZ(const CNMEAString& s);
    bool OnPZAN2(const CNMEAString& s);
    bool OnVMVABD(const CNMEAString& s);

    wchar_t quality = L' '; // "$GPGGA": '0' none, '1' GPS, '2' differential, '3' PPS
    wchar_t mode = L' ';    // "$GPGSA": '1' none, '2' 2D, '3' 3D
    std::int32_t satellites = UnknownInt;
    std::int32_t fixStatus = kFixNone;
    double time = UnknownValue;     // OLE date-time, UTC
    double latitude = UnknownValue; // radians
    double longitude = UnknownValue;
    double gpsAltitude = UnknownValue;
    double groundSpeed = UnknownValue;
    double track = UnknownValue; // true track over ground
    double baroAltitude = UnknownValue;
    double airspeed = UnknownValue;
    double heading = UnknownValue; // set by no sentence; derived later
    double windDirection = UnknownValue;
    double windSpeed = UnknownValue;
    double vario[kMaxVarios] = {UnknownValue, UnknownValue, UnknownValue,
                                UnknownValue, UnknownValue, UnknownValue};
    std::int32_t varioCount = 0;

private:
    // Time of day from a sentence without a date, on whichever of the days before, of or
    // after the current UTC date puts it nearest to the current UTC time.
    void TakeTimeOfDay(const CNMEAString& s, int timeIndex);

    std::function<double()> m_nowUtc;
};
