#pragma once

#include "gpsrlink/base/DriverConfig.h"

namespace drv {
class CDriverApp;
}

namespace gpsr {

// The settings store in the application's registry profile: the values of a section live
// under HKEY_CURRENT_USER\Software\<registry key>\<application name>\<section>. Without an
// application object, or for an empty section, every get returns its default and every write
// fails.
class CDriverProfileConfig : public CDriverConfig {
public:
    // The application object is not owned and must outlive the store.
    explicit CDriverProfileConfig(const drv::CDriverApp* app);
    ~CDriverProfileConfig() override;

    std::wstring GetString(std::wstring_view section, std::wstring_view key,
                           std::wstring_view defaultValue) override;
    bool WriteString(std::wstring_view section, std::wstring_view key,
                     std::wstring_view value) override;
    int GetInt(std::wstring_view section, std::wstring_view key, int defaultValue) override;
    bool WriteInt(std::wstring_view section, std::wstring_view key, int value) override;
    bool GetBinary(std::wstring_view section, std::wstring_view key,
                   std::vector<std::uint8_t>& bytes) override;
    bool WriteBinary(std::wstring_view section, std::wstring_view key, const void* bytes,
                     std::size_t size) override;

    // The registry path of a section ("Software\Tarvesk\CommDll\GpsrLink\Device"); empty when
    // there is no application object or the section is empty.
    std::wstring SectionKey(std::wstring_view section) const;

private:
    const drv::CDriverApp* m_app;
};

} // namespace gpsr
