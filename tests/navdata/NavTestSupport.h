#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "core/geo/Units.h"
#include "navdata/target/TargetEnvironment.h"
#include "navdata/target/TargetFix.h"

#include <numbers>
#include <vector>

// What the target and waypoint tests share: degrees, a fix, the live settings and a flight
// computer whose answers the test chooses.
namespace navtest {

inline constexpr double kPi = std::numbers::pi;

inline double Deg(double degrees) {
    return degrees * kRadiansPerDegree;
}

// A fix at a position (degrees) with a glide altitude and no wind.
inline TargetFix FixAt(double latDeg, double lonDeg, double glideAltitude = UnknownValue) {
    TargetFix fix;
    fix.lat = Deg(latDeg);
    fix.lon = Deg(lonDeg);
    fix.glideAltitude = glideAltitude;
    fix.altitude = glideAltitude;
    return fix;
}

// The settings "Settings" of one test, metric whatever the machine's locale, registered for
// the life of the object; the working polar computed from the defaults.
class ScopedSettings {
public:
    ScopedSettings() : m_install(m_services), m_settings(L"Settings"), m_global(m_settings) {
        m_settings.UpdatePolar();
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    CSettings* operator->() { return &m_settings; }
    CSettings& operator*() { return m_settings; }

private:
    struct Metric : SettingsServices {
        wchar_t MeasurementSystem() override { return L'0'; }
    };
    Metric m_services;
    ScopedInstall<SettingsServices> m_install;
    CSettings m_settings;
    ScopedGlobal m_global;
};

// The flight computer as the test sets it up, installed for the life of the object; it
// remembers the glide checks it was asked for.
class FakeEnvironment : public TargetEnvironment {
public:
    struct GlideCheck {
        double lon1, lat1, alt1, lon2, lat2, alt2;
    };

    FakeEnvironment() : m_install(*this) {}

    void GetWindBetween(double altitude1, double altitude2, double& direction,
                        double& speed) override {
        windAltitudes = {altitude1, altitude2};
        direction = windDirection;
        speed = windSpeed;
    }
    double GetElevation(double, double) override { return elevation; }
    GeoPoint CheckGlidePath(double lon1, double lat1, double alt1, double lon2, double lat2,
                            double alt2, double& clearance, double& elev) override {
        checks.push_back(GlideCheck{lon1, lat1, alt1, lon2, lat2, alt2});
        if (!IsUnknown(obstacle.lat)) {
            clearance = obstacleDepth;
            elev = obstacleElevation;
        }
        return obstacle;
    }
    double GetAverageClimb(int n) override {
        climbCount = n;
        return averageClimb;
    }
    double GetRecentSpeed() override { return recentSpeed; }

    double windDirection = UnknownValue;
    double windSpeed = UnknownValue;
    std::vector<double> windAltitudes;
    double elevation = UnknownValue;
    GeoPoint obstacle{UnknownValue, UnknownValue};
    double obstacleDepth = UnknownValue;
    double obstacleElevation = UnknownValue;
    std::vector<GlideCheck> checks;
    double averageClimb = UnknownValue;
    int climbCount = 0;
    double recentSpeed = UnknownValue;

private:
    ScopedInstall<TargetEnvironment> m_install;
};

} // namespace navtest
