#include "live/state/PlaneData.h"

#include "core/geo/Geometry.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double k6DegPerS = 0.10471975511965978;
constexpr double k3DegPerS = 0.05235987755982989;
constexpr double k2DegPerS = 0.03490658503988659;

} // namespace

CPlaneData::CPlaneData(std::wstring name) : CNMEAData(std::move(name)) {
    Reset();
}

void CPlaneData::Reset() {
    CNMEAData::Reset();
    flags = 0;
    turnCount = UnknownInt;
    terrainElevation = energyAltitude = glideAltitude = UnknownValue;
    stepTime = altitudeChange = distance = UnknownValue;
}

void CPlaneData::CopyFrom(const CPlaneData& other) {
    CNMEAData::CopyFrom(other);
    flags = other.flags;
    terrainElevation = other.terrainElevation;
    energyAltitude = other.energyAltitude;
    glideAltitude = other.glideAltitude;
    stepTime = other.stepTime;
    altitudeChange = other.altitudeChange;
    distance = other.distance;
    turnCount = other.turnCount;
}

void CPlaneData::Predict(unsigned int milliseconds, CPlaneData& out) const {
    out.CopyFrom(*this);
    const double dt = milliseconds * 0.001;
    if (!IsUnknown(time)) {
        out.time = time + dt / 86400.0;
    }
    // Zero time leaves the position exactly as it is (a zero-length move still rounds).
    const bool positionKnown = dt > 0.0 && !IsUnknown(latitude) && !IsUnknown(longitude);
    if (positionKnown && (flags & kPlaneCircling) != 0) {
        if (!IsUnknown(windDirection) && !IsUnknown(windSpeed)) {
            // The wind direction is where the wind comes from: a circling glider drifts the
            // other way.
            out.SetPosition(
                DestinationPoint(Position(), windSpeed * dt, windDirection + std::numbers::pi));
        }
    } else if (positionKnown && !IsUnknown(groundSpeed) && !IsUnknown(track)) {
        out.SetPosition(DestinationPoint(Position(), groundSpeed * dt, track));
    }
    if (varioCount > 0 && !IsUnknown(vario[0])) {
        const double climb = vario[0] * dt;
        for (double* v :
             {&out.gpsAltitude, &out.baroAltitude, &out.glideAltitude, &out.energyAltitude}) {
            if (!IsUnknown(*v)) {
                *v += climb;
            }
        }
    }
}

double CPlaneData::GetHeight() const {
    if (IsUnknown(baroAltitude) || IsUnknown(terrainElevation)) {
        return UnknownValue;
    }
    return baroAltitude - terrainElevation;
}

double CPlaneData::GetStdAltitude(double qnhCorrection) const {
    return IsUnknown(baroAltitude) ? UnknownValue : baroAltitude - qnhCorrection;
}

void CPlaneData::UpdateFlightState(const FlightStateSample* previous, double step) {
    FlightMemory& m = m_flightMemory;
    flags &= static_cast<std::uint16_t>(~0x000F);

    // Unknown values take part as UnknownValue (-16384): an unknown airspeed is "slow".
    if (airspeed <= 5.0 && groundSpeed <= 5.0) {
        if (airspeed < 5.0 && groundSpeed < 5.0 && baroAltitude < 2500.0 &&
            std::fabs(vario[0]) < 0.5) {
            if (m.counter > -30) {
                --m.counter;
            }
        } else if (m.counter < 0) {
            m.counter = 0;
        }
    } else {
        if (m.counter < 0) {
            m.counter = 0;
        }
        if (m.counter < 10) {
            ++m.counter;
        }
    }

    if (previous != nullptr) {
        m.flying = (previous->flags & kPlaneFlying) != 0;
    }
    if (m.counter == 10) {
        m.flying = true;
    } else if (m.counter == -30) {
        m.flying = false;
    }
    if (m.flying) {
        flags |= kPlaneFlying;
    }

    if (!m.flying || previous == nullptr || !(step > 0.0) || IsUnknown(track) ||
        IsUnknown(previous->track)) {
        return;
    }

    // Both tracks brought into one turn first, so that a value from the data beyond 360
    // degrees cannot make a turn of many circles.
    const double turn = AngleDiff(ModFloor(previous->track, kTwoPi), ModFloor(track, kTwoPi));
    m.turnRate = (m.turnRate + turn / 6.0) / (1.0 + step / 6.0);
    const double rate = std::fabs(m.turnRate);
    const bool wasCircling = (previous->flags & kPlaneCircling) != 0;
    const bool climbing = wasCircling && previous->vario > 0.0;
    const std::uint16_t bySign = turn > 0.0 ? kPlaneCirclingRight : kPlaneCirclingLeft;
    std::uint16_t circling = 0;
    if (step < 12.0) {
        if (rate > k6DegPerS || (rate > k2DegPerS && climbing)) {
            circling = bySign;
        }
    } else if (rate > k3DegPerS || (groundSpeed < 22.222222216 && climbing)) {
        circling =
            wasCircling ? static_cast<std::uint16_t>(previous->flags & kPlaneCircling) : bySign;
    }
    flags |= circling;

    if (circling != 0) {
        m.turnAngle += turn;
        turnCount = static_cast<std::int32_t>(std::fabs(m.turnAngle) / kTwoPi);
    } else {
        m.turnAngle = 0.0;
        turnCount = 0;
    }
}
