#pragma once

#include "drivers/camloglink/Cai302Session.h"
#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"

#include <memory>
#include <string>
#include <string_view>

namespace cai {

// CamLogLink's application object: the driver frame with the CAI302 session. Every export of
// the plug-in is one member here; the exports only move texts across the interface.
//
// The link status is set by a successful open, but DevStatus always answers 0: the recorder
// has no idle link to watch. Reports during transfers carry the transfer's own position.
class CCamLogApp final : public drv::CDriverApp {
public:
    CCamLogApp(); // on the platform's serial ports
    explicit CCamLogApp(std::unique_ptr<drv::CDriverPort> port);
    ~CCamLogApp() override;

    static drv::DriverProfile CamLogProfile();
    static int GetCaps(int id);
    static std::string StringCaps();

    void CloseDevice() override;
    // Passes value and code on as they are and hands the host's answer back.
    int ReportProgress(int value, int code) override;

    int Info(std::string& text);
    // The text holds the header and whatever was read, also on failure.
    int FlightList(std::string& text);
    // request: the key=value text of DevReadFlight (flid from 0, file). The result text is
    // empty.
    int ReadFlight(std::string_view request, std::string& text);
    int ReadDeclaration(std::string& text);
    int WriteDeclaration(std::string_view text);
    // The text holds the lines read so far, also on failure.
    int ReadWaypoints(std::string& text);
    int WriteWaypoints(std::string_view text);

    CCai302Session& Session() { return m_session; }

protected:
    int Connect(const std::wstring& port, int baud, int timeoutMs) override;

private:
    CCai302Session m_session;
};

} // namespace cai
