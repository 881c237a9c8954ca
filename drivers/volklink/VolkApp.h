#pragma once

#include "drivers/common/DriverApp.h"
#include "drivers/common/DriverPort.h"
#include "drivers/volklink/VolkConversions.h"
#include "drivers/volklink/VolksloggerLink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace volk {

// VolkLink's application object: the driver frame with the Volkslogger link. Every export of
// the plug-in is one member here; the exports only move texts across the interface.
//
// What was read from the recorder (the database image, the flight list) belongs to the
// connection it was read on: DevOpen and DevClose forget it, so that another recorder, or the
// same one after a flight, is never answered from an old copy.
class CVolkApp final : public drv::CDriverApp {
public:
    CVolkApp(); // on the platform's serial ports
    explicit CVolkApp(std::unique_ptr<drv::CDriverPort> port);
    ~CVolkApp() override;

    void SetConversions(VolkConversions conversions) { m_conversions = std::move(conversions); }

    static int GetCaps(int id);
    static std::string StringCaps();

    void CloseDevice() override;
    int Info(std::string& text);
    int FlightList(std::string& text);
    // request: the key=value text of DevReadFlight (flid, secure, file).
    int ReadFlight(std::string_view request, std::string& text);
    int ReadWaypoints(std::string& text);
    int ReadRoutes(std::string& text);
    int ReadDeclaration(std::string& text);
    int WriteWaypoints(std::string_view text);
    int WriteRoutes(std::string_view text);
    int WriteDeclaration(std::string_view text);

    CVolksloggerLink& Link() { return m_link; }
    drv::CDriverPort& Port() { return *m_port; }

protected:
    int Connect(const std::wstring& port, int baud, int timeoutMs) override;

private:
    // The interface's result of a link code; a failure that breaks the link sets the status
    // to "not connected" and the recorder must be woken again.
    int Finish(int linkCode);
    int EnsureFlightList();
    int EnsureDatabase();
    int ReadText(int operation, const VolkConversions::ToText& convert, std::string& text);
    int WriteText(int operation, const VolkConversions::WithText& convert, std::string_view text);
    void ForgetConnection();

    std::unique_ptr<drv::CDriverPort> m_port;
    CVolksloggerLink m_link;
    VolkConversions m_conversions;
    int m_lastIdentity = -1;
    std::optional<std::string> m_flightList;
    int m_flightCount = 0;
    std::optional<std::vector<std::uint8_t>> m_database;
};

// The serial number as three base-36 digits; numbers above 46655 ("ZZZ") are written as that.
std::string SerialText(unsigned serial);

} // namespace volk
