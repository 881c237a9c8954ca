#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelTime.h"
#include "navdata/igc/Flight.h"
#include "navdata/igc/IgcSecurity.h"
#include "navdata/igc/Loger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace test {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kSecond = 1.0 / 86400.0;

inline std::wstring Wide(const std::filesystem::path& p) {
    const std::string s = p.string(); // the temporary folders are ASCII
    return std::wstring(s.begin(), s.end());
}

// The live settings of a logger test: the flights folder "Flights/" and the recovery folder
// "Recover/" in a temporary folder (the flights folder is made by the logger itself), logging
// on every 4 s, a pilot, glider, registration, competition id and class; registered as
// "Settings" for the life of the object. With `root` the folders lie under that folder
// instead (a child process and its parent share them).
class LogerSandbox {
public:
    explicit LogerSandbox(const std::filesystem::path& root = {})
        : m_use(m_services), m_root(root.empty() ? m_dir.path() : root), m_settings(L"Settings"),
          m_global(m_settings) {
        std::filesystem::create_directories(m_root / "Recover");
        m_settings.system.folderFlights = Wide(m_root / "Flights") + L"/";
        m_settings.system.recoverFolder = Wide(m_root / "Recover") + L"/";
        m_settings.loger.enable = true;
        m_settings.loger.interval = 4.0 * kSecond;
        m_settings.loger.pilot.Add(L"Jane Doe");
        m_settings.loger.regNum.Add(L"D-1234");
        m_settings.loger.cid.Add(L"ZM");
        m_settings.loger.ccl.Add(L"Club");
        m_settings.system.polar.name = L"ASW 20";
    }
    LogerSandbox(const LogerSandbox&) = delete;
    LogerSandbox& operator=(const LogerSandbox&) = delete;

    CSettings& operator*() { return m_settings; }
    CSettings* operator->() { return &m_settings; }
    std::filesystem::path Flights() const { return m_root / "Flights"; }
    std::filesystem::path Record() const { return m_root / "Recover" / "mzm_loger.rcv"; }
    // The IGC files of the flights folder, sorted.
    std::vector<std::filesystem::path> Logs() const {
        std::vector<std::filesystem::path> logs;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Flights(), ec)) {
            logs.push_back(entry.path());
        }
        std::sort(logs.begin(), logs.end());
        return logs;
    }
    // The path of the open log as the logger keeps it in the settings.
    std::filesystem::path OpenLog() const {
        const std::wstring& w = m_settings.openLogPath;
        return std::filesystem::path(std::string(w.begin(), w.end()));
    }

private:
    class MetricServices : public SettingsServices {
    public:
        wchar_t MeasurementSystem() override { return L'0'; }
    };

    TempDir m_dir;
    MetricServices m_services;
    ScopedInstall<SettingsServices> m_use;
    std::filesystem::path m_root;
    CSettings m_settings;
    ScopedGlobal m_global;
};

inline double At(int year, int month, int day, int h, int m, double s) {
    return DateFromYmd(year, month, day) + (h * 3600.0 + m * 60.0 + s) * kSecond;
}

inline LogerFix MakeFix(double time, double latDeg, double lonDeg, double alt, double gpsAlt,
                        std::uint16_t flags = CLoger::kFlagFlying) {
    LogerFix f;
    f.flags = flags;
    f.time = time;
    f.latitude = latDeg * kDegToRad;
    f.longitude = lonDeg * kDegToRad;
    f.altitude = alt;
    f.gpsAltitude = gpsAlt;
    return f;
}

// The day of the tests' logs: 5 March 2005, 10:00 UTC.
inline const double kT0 = At(2005, 3, 5, 10, 0, 0);

// A takeoff at 47.5 N 8.5 E, 500 m barometric and 520 m GPS altitude, without history.
inline LogerTakeoff TakeoffAt(double time) {
    LogerTakeoff t;
    t.aircraft = MakeFix(time, 47.5, 8.5, 500, 520);
    return t;
}

// A log begun at kT0 with `fixes` records 4 s apart, then the program ended in flight (the
// logger destroyed with the log open). Returns the log.
inline std::filesystem::path LogThenEndInFlight(LogerSandbox& sandbox, int fixes) {
    CLoger loger;
    EXPECT_TRUE(loger.Start(TakeoffAt(kT0)));
    for (int i = 0; i < fixes; ++i) {
        loger.LogFix(MakeFix(kT0 + 4 * i * kSecond, 47.5, 8.5 + 0.01 * i, 500, 520));
    }
    return sandbox.OpenLog();
}

// The fixes of an IGC fixture as the logger takes them.
inline std::vector<LogerFix> FixtureFixes(const std::string& name) {
    CFlight flight;
    int error = 0;
    EXPECT_TRUE(flight.Load(Fixture(name), 0, error)) << error;
    std::vector<LogerFix> fixes;
    for (int i = 0; i < flight.GetCount(); ++i) {
        const CFixRecord& r = flight.GetAt(i);
        LogerFix f;
        f.flags = CLoger::kFlagFlying;
        f.time = r.time;
        f.latitude = r.lat;
        f.longitude = r.lon;
        f.altitude = r.pressAlt;
        f.gpsAltitude = r.gpsAlt;
        fixes.push_back(f);
    }
    return fixes;
}

// The lines of a file, each of which must end with CR LF (their ends removed).
inline std::vector<std::string> ReadLines(const std::filesystem::path& p) {
    const std::string bytes = ReadFileBytes(p);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end of " << p;
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(pos));
            break;
        }
        lines.push_back(bytes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

inline std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, char c) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (!line.empty() && line[0] == c) {
            out.push_back(line);
        }
    }
    return out;
}

inline IgcSealCheck CheckSeal(const std::filesystem::path& p) {
    return VerifyIgcSeal(ReadFileBytes(p), IgcSecurityKey::BuiltIn()).check;
}

} // namespace test
