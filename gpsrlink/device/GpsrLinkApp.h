#pragma once

#include "drivers/common/DriverApp.h"
#include "gpsrlink/device/GarminDevice.h"

#include <memory>
#include <string>
#include <string_view>

class CNameValueList;

namespace gpsr {

class CDriverProfileConfig;

// The plug-in's one application object: its registry values (the frame's "System" section for
// the port choices, the device's own sections for its settings), the device, and the work of
// each export apart from moving texts across the interface.
//
// DevOpen runs its own search rather than the frame's: every failed try is reported to the
// host's callback, whose cancel ends the search at once, and the ports and bauds come from
// the device.
class CGpsrLinkApp : public drv::CDriverApp {
public:
    CGpsrLinkApp();
    ~CGpsrLinkApp() override;

    CGarminDevice& Device() { return m_device; }

    // Export bodies; texts in the system code page.
    std::string VersionDescriptor() const;
    std::string StringCapsText() const;
    void SetProgressCallback(drv::ProgressCallback callback);
    int OpenDevice(std::wstring_view text);
    int CloseSession();
    std::string InfoText();
    int FlightListText(std::string& text);
    int ReadFlight(const std::string& request, std::string& text);
    int ReadWaypointsText(std::string& text);
    int WriteWaypointsText(const std::string& text);
    int ReadRoutesText(std::string& text);
    int WriteRoutesText(const std::string& text);

    int ReportProgress(int value, int code) override;
    void CloseDevice() override;

    static constexpr int kSearchRounds = 20;

protected:
    // The frame's single attempt, for completeness: one open of the device.
    int Connect(const std::wstring& port, int baud, int timeoutMs) override;

private:
    int Search(const CNameValueList& keys, const std::wstring& intf, const std::wstring& param);

    std::unique_ptr<CDriverProfileConfig> m_config;
    CGarminDevice m_device;
};

} // namespace gpsr
