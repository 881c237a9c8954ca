#pragma once

#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"
#include "drivers/lx/LxLink.h"

#include <memory>
#include <string>
#include <string_view>

namespace lx {

// The application object both LX plug-ins derive from: the driver frame with the LX link, the
// connect test of DevOpen (SYN/ACK probe, the NMEA switch as fallback for FilserLink), the
// keep-alive thread's life, DevClose, and the waypoint memory both recorders share.
class CLxDriverApp : public drv::CDriverApp {
public:
    // nmeaSwitch: FilserLink (true) switches an NMEA-mode recorder to binary and back.
    CLxDriverApp(drv::DriverProfile profile, std::unique_ptr<drv::CDriverPort> port,
                 bool nmeaSwitch);
    ~CLxDriverApp() override; // StopKeepAlive, then CloseDevice

    int ReportProgress(int value, int code) override; // passes value and code unchanged
    void CloseDevice() override; // pause keep-alive, DropCaches, close, [NMEA], forget name

    // The frame of both LX plug-ins: their app name, description and registry prefix
    // ("FILSERLINK" gives FILSERLINK_defintf ...) with the bauds, the 20 search rounds and the
    // status rule they share.
    static drv::DriverProfile LxProfile(const std::wstring& appName,
                                        const std::wstring& description,
                                        const std::wstring& registryPrefix);

    // The capabilities both recorders share; operation2: whether the host offers its erase
    // request of a download.
    static constexpr drv::DriverCaps LxCaps(int operation2) {
        return {.operation2 = operation2,
                .declaration = 1,
                .waypointsWithTasks = 1,
                .maxWaypoints = 600,
                .maxWaypointName = 8,
                .maxRoutes = 100,
                .maxRoutePoints = 10,
                .hostFlag = 1};
    }
    // The text capabilities both recorders share.
    static std::string StringCaps();

    int ReadWaypoints(std::string& text);      // 0x52 -> zmp text (system code page), op 3001
    int WriteWaypoints(std::string_view text); // zmp text -> image -> 0x57, op 3000

    // The exports' entry points: each holds the link for the whole exchange, so the keep-alive
    // thread never probes in between, and first drops what a lost link made stale.
    int OpenSession(std::wstring_view text);
    void CloseSession();
    int ReadWaypointText(std::string& text);
    int WriteWaypointText(std::string_view text);

    CLxLink& Link() { return *m_link; }
    drv::CDriverPort& Port() { return *m_port; }
    bool NmeaSwitch() const { return m_nmeaSwitch; }

    void CheckLinkLost(); // each export calls it first: DropCaches on link loss

protected:
    int Connect(const std::wstring& port, int baud, int timeoutMs) override;
    int ConnectInSearch(const std::wstring& port, int baud, int timeoutMs) override;
    void OnConnected() override;   // StartKeepAlive, ResumeKeepAlive
    virtual void DropCaches() = 0; // flight list and cached flight

private:
    // Closes the port (FilserLink: the recorder back to NMEA) and forgets its name; the
    // keep-alive must not probe meanwhile.
    void CloseLink();

    std::unique_ptr<drv::CDriverPort> m_port;
    std::unique_ptr<CLxLink> m_link;
    bool m_nmeaSwitch;
};

} // namespace lx
