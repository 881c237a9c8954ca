#include "live/nmea/NMEAData.h"

#include "core/base/ZelTime.h"
#include "core/geo/Geometry.h"
#include "live/nmea/NMEAString.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// A value times a factor when the field holds one; false (value untouched) otherwise.
bool ReadScaled(const CNMEAString& s, int index, double factor, double& value) {
    double v = 0.0;
    if (!s.GetFieldDouble(index, v)) {
        return false;
    }
    value = v * factor;
    return true;
}

wchar_t FieldChar(const CNMEAString& s, int index) {
    wchar_t c = 0;
    s.GetFieldChar(index, c);
    return c;
}

// A ddmm.mmmm (dddmm.mmmm) field with its hemisphere letter. Coordinates outside the globe
// are garbage from the line and are not taken; so are fields with a sign or with 60 minutes or
// more, which no receiver sends (the hemisphere letter carries the sign, and a signed value
// would come out a degree off in the degree-and-minute split).
void ReadCoordinate(const CNMEAString& s, int index, wchar_t negative, double limit,
                    double& value) {
    const wchar_t* p = nullptr;
    int n = 0;
    if (!s.GetField(index, p, n)) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (p[i] == L'-' || p[i] == L'+') {
            return;
        }
    }
    double v = 0.0;
    if (!s.GetFieldDouble(index, v) || !(v >= 0.0) || !(std::fmod(v, 100.0) < 60.0)) {
        return;
    }
    double rad = DegMinToRad(v * 0.01);
    if (!(std::fabs(rad) <= limit)) {
        return;
    }
    if (FieldChar(s, index + 1) == negative) {
        rad = -rad;
    }
    value = rad;
}

void ReadLatitude(const CNMEAString& s, int index, double& value) {
    ReadCoordinate(s, index, L'S', std::numbers::pi / 2, value);
}

void ReadLongitude(const CNMEAString& s, int index, double& value) {
    ReadCoordinate(s, index, L'W', std::numbers::pi, value);
}

// An altitude whose unit letter follows it: feet for "F", metres otherwise.
bool ReadAltitude(const CNMEAString& s, int index, double& value) {
    double v = 0.0;
    if (!s.GetFieldDouble(index, v)) {
        return false;
    }
    value = FieldChar(s, index + 1) == L'F' ? v * kFeetToM : v;
    return true;
}

void SetVario0(CNMEAData& d, double value) {
    d.vario[0] = value;
    d.varioCount = 1;
}

} // namespace

CNMEAData::CNMEAData(std::wstring name) : CZelBase(std::move(name)) {
    Reset();
}

void CNMEAData::Reset() {
    quality = L' ';
    mode = L' ';
    satellites = UnknownInt;
    fixStatus = kFixNone;
    time = latitude = longitude = gpsAltitude = groundSpeed = track = UnknownValue;
    baroAltitude = airspeed = heading = windDirection = windSpeed = UnknownValue;
    for (double& v : vario) {
        v = UnknownValue;
    }
    varioCount = 0;
}

void CNMEAData::CopyFrom(const CNMEAData& other) {
    quality = other.quality;
    mode = other.mode;
    satellites = other.satellites;
    fixStatus = other.fixStatus;
    time = other.time;
    latitude = other.latitude;
    longitude = other.longitude;
    gpsAltitude = other.gpsAltitude;
    groundSpeed = other.groundSpeed;
    track = other.track;
    baroAltitude = other.baroAltitude;
    airspeed = other.airspeed;
    heading = other.heading;
    windDirection = other.windDirection;
    windSpeed = other.windSpeed;
    for (int i = 0; i < kMaxVarios; ++i) {
        vario[i] = other.vario[i];
    }
    varioCount = other.varioCount;
}

std::int32_t CNMEAData::ProcessSentence(const CNMEAString& s) {
    const std::int32_t kind = s.GetType();
    if (s.GetFieldCount() == 0) {
        return kind; // the line did not parse: its kind is that of an older sentence
    }
    switch (kind) {
    case kSentenceGPGGA:
        OnGPGGA(s);
        break;
    case kSentenceGPGLL:
        OnGPGLL(s);
        break;
    case kSentenceGPGSA:
        OnGPGSA(s);
        break;
    case kSentenceGPRMC:
        OnGPRMC(s);
        break;
    case kSentenceGPVTG:
        OnGPVTG(s);
        break;
    case kSentencePFSRA:
        OnPFSRA(s);
        break;
    case kSentenceGPWIN:
        OnGPWIN(s);
        break;
    case kSentenceLXWP0:
        OnLXWP0(s);
        break;
    case kSentencePCAID:
        OnPCAID(s);
        break;
    case kSentenceW:
        OnW(s);
        break;
    case kSentencePBB50:
        OnPBB50(s);
        break;
    case kSentencePGCS:
        OnPGCS(s);
        break;
    case kSentencePZAN1:
        OnPZAN1(s);
        break;
    case kSentencePGRMZ:
        OnPGRMZ(s);
        break;
    case kSentencePZAN2:
        OnPZAN2(s);
        break;
    case kSentenceVMVABD:
        OnVMVABD(s);
        break;
    default:
        break;
    }
    return kind;
}

void CNMEAData::UpdateFixStatus() {
    if (fixStatus <= kFixBad) {
        return;
    }
    if (mode == L'1') {
        fixStatus = kFixBad;
        return;
    }
    if (mode == L'2') {
        fixStatus = kFix2D;
    } else if (mode == L'3') {
        fixStatus = kFix3D;
    }
    if (quality == L'0') {
        fixStatus = kFixBad;
    } else if (quality == L'2') {
        if (fixStatus == kFix2D) {
            fixStatus = kFixDiff2D;
        } else if (fixStatus == kFix3D) {
            fixStatus = kFixDiff3D;
        }
    } else if (quality == L'3') {
        fixStatus = kFixPPS;
    }
}

void CNMEAData::SetUtcClock(std::function<double()> nowUtc) {
    m_nowUtc = std::move(nowUtc);
}

void CNMEAData::TakeTimeOfDay(const CNMEAString& s, int timeIndex) {
    const double now = m_nowUtc ? m_nowUtc() : NowUtc();
    double t = now;
    if (s.GetFieldDateTime(-1, timeIndex, t)) {
        // Around midnight the receiver's time of day and the system's date disagree (either
        // clock may be a little ahead): take the day that puts the fix nearest to now.
        if (t - now > 0.5) {
            t -= 1.0;
        } else if (now - t > 0.5) {
            t += 1.0;
        }
    }
    time = t;
}

bool CNMEAData::OnGPGGA(const CNMEAString& s) {
    if (IsUnknown(time)) {
        TakeTimeOfDay(s, 1);
    }
    if (IsUnknown(latitude)) {
        ReadLatitude(s, 2, latitude);
    }
    if (IsUnknown(longitude)) {
        ReadLongitude(s, 4, longitude);
    }
    quality = FieldChar(s, 6);
    if (fixStatus == kFixNone) {
        fixStatus = quality == L'1' ? kFixValid : kFixBad;
    }
    ReadAltitude(s, 9, gpsAltitude);
    std::int32_t n = 0;
    if (s.GetFieldInt(7, n)) {
        satellites = n;
    }
    UpdateFixStatus();
    return true;
}

bool CNMEAData::OnGPGLL(const CNMEAString& s) {
    if (IsUnknown(time)) {
        TakeTimeOfDay(s, 5);
    }
    if (IsUnknown(latitude)) {
        ReadLatitude(s, 1, latitude);
    }
    if (IsUnknown(longitude)) {
        ReadLongitude(s, 3, longitude);
    }
    wchar_t status = 0;
    const wchar_t* p = nullptr;
    int n = 0;
    if (fixStatus == kFixNone && s.GetField(6, p, n)) {
        s.GetFieldChar(6, status);
        fixStatus = status == L'A' ? kFixValid : kFixBad;
    }
    return true;
}

bool CNMEAData::OnGPGSA(const CNMEAString& s) {
    mode = FieldChar(s, 2);
    UpdateFixStatus();
    return true;
}

bool CNMEAData::OnGPRMC(const CNMEAString& s) {
    fixStatus = FieldChar(s, 2) == L'A' ? kFixValid : kFixBad;
    s.GetFieldDateTime(9, 1, time);
    ReadLatitude(s, 3, latitude);
    ReadLongitude(s, 5, longitude);
    ReadScaled(s, 7, kKnotsToMs, groundSpeed);
    ReadScaled(s, 8, kDegToRad, track);
    UpdateFixStatus();
    return true;
}

bool CNMEAData::OnGPVTG(const CNMEAString& s) {
    if (IsUnknown(groundSpeed)) {
        double v = 0.0;
        if (s.GetFieldDouble(5, v)) {
            const wchar_t unit = FieldChar(s, 6);
            groundSpeed = unit == L'N'   ? v * kKnotsToMs
                          : unit == L'K' ? v * kKmhToMs
                                         : UnknownValue;
        }
    }
    for (int index = 1; index <= 3 && IsUnknown(track); index += 2) {
        double v = 0.0;
        if (s.GetFieldDouble(index, v)) {
            track = FieldChar(s, index + 1) == L'T' ? v * kDegToRad : UnknownValue;
        }
    }
    return true;
}

bool CNMEAData::OnPFSRA(const CNMEAString& s) {
    ReadScaled(s, 1, 1.0, baroAltitude);
    return true;
}

bool CNMEAData::OnGPWIN(const CNMEAString& s) {
    ReadScaled(s, 3, 0.1, baroAltitude);
    return true;
}

bool CNMEAData::OnLXWP0(const CNMEAString& s) {
    ReadScaled(s, 3, 1.0, baroAltitude);
    ReadScaled(s, 2, kKmhToMs, airspeed);
    if (ReadScaled(s, 11, kDegToRad, windDirection)) {
        ReadScaled(s, 12, kKmhToMs, windSpeed);
    }
    // Newest climb value last in the sentence: field 9 is vario 0, field 4 vario 5.
    for (int i = 0; i < kMaxVarios; ++i) {
        if (!ReadScaled(s, 9 - i, 1.0, vario[i])) {
            break;
        }
        varioCount = i + 1;
    }
    return true;
}

bool CNMEAData::OnPCAID(const CNMEAString& s) {
    ReadScaled(s, 2, 1.0, baroAltitude);
    return true;
}

bool CNMEAData::OnW(const CNMEAString& s) {
    ReadScaled(s, 7, 0.01, airspeed);
    if (ReadScaled(s, 1, kDegToRad, windDirection)) {
        ReadScaled(s, 2, 0.1, windSpeed);
    }
    double v = 0.0;
    if (s.GetFieldDouble(8, v)) {
        SetVario0(*this, (v - 200.0) * 0.02573862121);
    }
    return true;
}

bool CNMEAData::OnPBB50(const CNMEAString& s) {
    ReadScaled(s, 1, kKnotsToMs, airspeed);
    double v = 0.0;
    if (s.GetFieldDouble(2, v)) {
        SetVario0(*this, v * kKnotsToMs);
    }
    return true;
}

bool CNMEAData::OnPGCS(const CNMEAString& s) {
    std::int32_t kind = 0;
    std::uint32_t raw = 0;
    if (s.GetFieldInt(1, kind) && kind == 1 && s.GetFieldHex(3, raw)) {
        baroAltitude = static_cast<double>(static_cast<std::int16_t>(raw & 0xFFFF));
    }
    return true;
}

bool CNMEAData::OnPZAN1(const CNMEAString& s) {
    ReadScaled(s, 1, 1.0, baroAltitude);
    return true;
}

bool CNMEAData::OnPGRMZ(const CNMEAString& s) {
    const wchar_t which = FieldChar(s, 3);
    if (which == L'2') {
        ReadAltitude(s, 1, baroAltitude);
    } else if (which == L'3' && IsUnknown(gpsAltitude)) {
        ReadAltitude(s, 1, gpsAltitude);
    }
    return true;
}

bool CNMEAData::OnPZAN2(const CNMEAString& s) {
    ReadScaled(s, 1, kKmhToMs, airspeed);
    double v = 0.0;
    if (s.GetFieldDouble(2, v)) {
        SetVario0(*this, (v - 10000.0) * 0.01);
    }
    return true;
}

bool CNMEAData::OnVMVABD(const CNMEAString& s) {
    ReadAltitude(s, 1, gpsAltitude);
    ReadAltitude(s, 3, baroAltitude);
    ReadScaled(s, 7, kKmhToMs, airspeed);
    return true;
}
