/*
 * Decides which instrument figures are believed and carries them into the settings. The range
 * tests serve the devices while they read a sentence, and ApplyHwDataToSettings applies them again
 * before it writes anything. A value that fails its test leaves the setting as it was.
 */
#include "live/devices/HwData.h"

#include "config/settings/Settings.h"

#include <algorithm>
#include <cmath>

namespace instrument {

bool IsMcInRange(double mc) {
    return std::isfinite(mc) && mc >= 0.0 && mc <= kMaxMc;
}

bool IsBugsInRange(double bugs) {
    return std::isfinite(bugs) && bugs >= 0.0 && bugs <= kMaxBugs;
}

bool IsBallastInRange(double ballast) {
    return std::isfinite(ballast) && ballast >= kMinBallast && ballast <= kMaxBallast;
}

bool IsAltitudeOffsetInRange(double offset) {
    return std::isfinite(offset) && std::abs(offset) <= kMaxAltitudeOffset;
}

bool IsVolumeInRange(std::int32_t volume) {
    return volume >= 0 && volume <= kMaxVolume;
}

} // namespace instrument

CHwData::CHwData(std::wstring name) : CZelBase(std::move(name)) {}

void CHwData::Reset() {
    mc = UnknownValue;
    bugs = UnknownValue;
    ballast = UnknownValue;
    altitudeOffset = UnknownValue;
}

void CHwData::CopyFrom(const CHwData& other) {
    mc = other.mc;
    bugs = other.bugs;
    ballast = other.ballast;
    altitudeOffset = other.altitudeOffset;
}

bool ApplyHwDataToSettings(const CHwData& values, CSettings& settings) {
    bool changed = false;
    // Only a real difference counts, so the same figures sent again do not cause another polar
    // update.
    const auto set = [&changed](double& target, double value) {
        if (target != value) {
            target = value;
            changed = true;
        }
    };
    if (!IsUnknown(values.mc) && instrument::IsMcInRange(values.mc)) {
        set(settings.flightProps.mc, values.mc);
    }
    // The cut comes after the range test: 45 % is believed but stored as 30.
    if (!IsUnknown(values.bugs) && instrument::IsBugsInRange(values.bugs)) {
        set(settings.flightProps.bugs, std::min(values.bugs, instrument::kMaxSettingsBugs));
    }
    // With a factor of 1.5 and a minimum loading of 30 the load becomes 0.5 x 30 = 15.
    if (!IsUnknown(values.ballast) && instrument::IsBallastInRange(values.ballast)) {
        set(settings.flightProps.load,
            (values.ballast - 1.0) * static_cast<double>(settings.system.polar.loadmin));
    }
    // An offset of 100 m with a manual offset of 20 m gives a correction of 80 m; the two then add
    // up to the instrument's figure again.
    if (!IsUnknown(values.altitudeOffset) &&
        instrument::IsAltitudeOffsetInRange(values.altitudeOffset) &&
        !IsUnknown(settings.altOffset) && std::isfinite(settings.altOffset)) {
        set(settings.qnhCorrection, values.altitudeOffset - settings.altOffset);
    }
    if (changed) {
        settings.UpdatePolar();
    }
    return changed;
}
