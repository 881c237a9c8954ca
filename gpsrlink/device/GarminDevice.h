#pragma once

#include "gpsrlink/device/DriverDevice.h"
#include "gpsrlink/device/GarminHandle.h"

#include <string>
#include <vector>

namespace gpsr {

class CDriverConfig;

// The Garmin receiver as the driver interface sees it: track logs as flights, waypoints and
// routes between the receiver and the host's zmp texts, all through the engine of one handle.
class CGarminDevice : public CDriverDevice {
public:
    CGarminDevice();
    ~CGarminDevice() override;

    // The five settings, from and back to the store (sections "Device" and "Tracks").
    void LoadSettings(CDriverConfig& config);
    void SaveSettings(CDriverConfig& config) const;

    std::vector<std::wstring> GetPortNames() const override;
    std::wstring GetName() const override;
    std::vector<std::wstring> GetBaudList() const override;
    std::wstring GetAllowedChars() const override;
    std::wstring GetDeviceText() override;
    std::wstring GetSerialNumber() override;
    int GetCaps(int id) const override;
    int Open(const std::wstring& port, const std::wstring& baud) override;
    int Close() override;
    int ReadFlightList(CFlightList& list) override;
    int ReadFlight(const std::wstring& flid, std::string& stream) override;
    int ReadWaypoints(CZmpWaypointList& waypoints) override;
    int WriteWaypoints(CZmpWaypointList& waypoints) override;
    int ReadRoutes(CZmpWaypointList& waypoints) override;
    int WriteRoutes(CZmpWaypointList& waypoints) override;
    int GetStatus() override;
    void SetProgress(drv::ProgressCallback callback) override;

    // Joins the engine's worker (after closing its session); the application's last step.
    void DestroyEngine();

    // Settings (defaults as a fresh installation has them).
    int usbBufSize = 102400;
    bool showWaypointNames = true;
    bool showUploadedTracks = false;
    bool garminTrackSplit = false;
    int trackSplitSecs = 180;

    // Results of the device beyond the driver interface's table.
    static constexpr int kBadFlightId = -1001;

private:
    int LoadTracks();

    CGarminHandle m_handle{&usbBufSize};
    bool m_tracksLoaded = false;
};

} // namespace gpsr
