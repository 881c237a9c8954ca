#pragma once

#include "drivers/common/DriverInterface.h"

#include <string>
#include <vector>

namespace gpsr {

class CFlightList;
class CZmpWaypointList;

// The device behind the exports: one virtual per operation of the driver interface. The base
// answers what every device answers alike (the progress callback, the waypoint columns) and
// "not supported" for the operations a device may lack.
class CDriverDevice {
public:
    CDriverDevice() = default;
    virtual ~CDriverDevice() = default;
    CDriverDevice(const CDriverDevice&) = delete;
    CDriverDevice& operator=(const CDriverDevice&) = delete;

    // Calls the callback; 0 without one.
    virtual int ReportProgress(int value, int code);
    virtual std::vector<std::wstring> GetPortNames() const = 0;
    virtual std::wstring GetName() const = 0;
    virtual std::vector<std::wstring> GetBaudList() const = 0;
    virtual std::wstring GetAllowedChars() const = 0;
    // The zmp columns of the waypoint texts, joined by ",".
    virtual std::wstring GetWaypointColumns() const;
    virtual std::wstring GetDeviceText() = 0;
    virtual std::wstring GetSerialNumber() = 0;
    virtual int GetCaps(int id) const;
    virtual int Open(const std::wstring& port, const std::wstring& baud);
    virtual int Close();
    virtual int ReadFlightList(CFlightList& list);
    // The IGC text of the flight `flid` (a decimal number) into `stream`.
    virtual int ReadFlight(const std::wstring& flid, std::string& stream);
    virtual int ReadWaypoints(CZmpWaypointList& waypoints);
    virtual int WriteWaypoints(CZmpWaypointList& waypoints);
    virtual int ReadRoutes(CZmpWaypointList& waypoints);
    virtual int WriteRoutes(CZmpWaypointList& waypoints);
    virtual int ReadDecl();
    virtual int WriteDecl();
    virtual int GetStatus();
    virtual void SetProgress(drv::ProgressCallback callback);

protected:
    drv::ProgressCallback Callback() const { return m_callback; }

private:
    drv::ProgressCallback m_callback = nullptr;
};

} // namespace gpsr
