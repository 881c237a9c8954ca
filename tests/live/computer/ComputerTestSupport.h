#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/geo/Geometry.h"
#include "live/state/PlaneData.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The settings the flight-computer stores look for: metric units, every wind estimator off,
// the recovery files in a temporary folder (or in the one given: a child process and its
// parent share it); registered as the live "Settings" for the life of the object.
class LiveSettings {
public:
    explicit LiveSettings(const std::filesystem::path& folder = {})
        : m_use(m_services), m_settings(L"Settings"), m_global(m_settings),
          m_path(folder.empty() ? m_folder.path() : folder) {
        m_settings.system.recoverFolder = m_path.wstring() + L"/";
        m_settings.system.wind1 = false;
        m_settings.system.wind2 = false;
        m_settings.system.wind3 = false;
    }
    LiveSettings(const LiveSettings&) = delete;
    LiveSettings& operator=(const LiveSettings&) = delete;

    CSettings& operator*() { return m_settings; }
    CSettings* operator->() { return &m_settings; }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& Folder() const { return m_path; }

private:
    // The machine's locale plays no part in these tests.
    class MetricServices : public SettingsServices {
    public:
        wchar_t MeasurementSystem() override { return L'0'; }
    };

    TempDir m_folder;
    MetricServices m_services;
    ScopedInstall<SettingsServices> m_use;
    CSettings m_settings;
    ScopedGlobal m_global;
    std::filesystem::path m_path;
};

// An aircraft state that tests can return and copy by value (the state itself is copied
// through CopyFrom only).
struct Fix : CPlaneData {
    Fix() = default;
    Fix(const Fix& other) : CPlaneData() { CopyFrom(other); }
    Fix& operator=(const Fix& other) {
        CopyFrom(other);
        return *this;
    }
};

// Seconds as OLE days, from a fixed flight day.
inline constexpr double kFlightDay = 45000.5;
inline double At(double seconds) {
    return kFlightDay + seconds / 86400.0;
}

// A position so many metres east and north of a reference point (flat, as the stores'
// searches see it at these distances).
inline GeoPoint Offset(const GeoPoint& origin, double east, double north) {
    return GeoPoint{origin.lat + north / EarthRadius,
                    origin.lon + east / (EarthRadius * std::cos(origin.lat))};
}

inline constexpr double kDeg = 0.017453292519943295;

// The smaller angle between two directions, in degrees.
inline double AngleApartDeg(double a, double b) {
    const double d = std::fabs(std::remainder(a - b, 2.0 * 3.141592653589793));
    return d / kDeg;
}

// The names of the recovery files ("mzm_*") in a folder, the temporary files of their saves
// included, sorted.
inline std::vector<std::string> RecoveryNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("mzm_", 0) == 0) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs write on this thread (the reader thread's part) while two threads (the target and the
// draw thread) run read again and again until it is done; returns how many reads they made.
inline long WithTwoReaders(const std::function<void()>& read, const std::function<void()>& write) {
    std::atomic<bool> done{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            // At least one read each, even when a busy machine starts the reader only after
            // the writer has finished.
            do {
                read();
                ++reads;
            } while (!done.load());
        });
    }
    write();
    done = true;
    for (auto& t : readers) {
        t.join();
    }
    return reads.load();
}

} // namespace test
