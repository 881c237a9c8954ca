#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gpsr {

// The plug-in's settings store: named values in sections below a registry key.
class CDriverConfig {
public:
    CDriverConfig() = default;
    virtual ~CDriverConfig();
    CDriverConfig(const CDriverConfig&) = delete;
    CDriverConfig& operator=(const CDriverConfig&) = delete;

    // Stores the key the sections live under ("Tarvesk\CommDll").
    virtual bool SetRegistryKey(std::wstring_view key);
    // Values are written as they are set, so there is nothing to flush.
    virtual bool Flush();
    virtual std::wstring GetString(std::wstring_view section, std::wstring_view key,
                                   std::wstring_view defaultValue) = 0;
    virtual bool WriteString(std::wstring_view section, std::wstring_view key,
                             std::wstring_view value) = 0;
    virtual int GetInt(std::wstring_view section, std::wstring_view key, int defaultValue) = 0;
    virtual bool WriteInt(std::wstring_view section, std::wstring_view key, int value) = 0;
    // False (bytes untouched) when the value does not exist.
    virtual bool GetBinary(std::wstring_view section, std::wstring_view key,
                           std::vector<std::uint8_t>& bytes) = 0;
    virtual bool WriteBinary(std::wstring_view section, std::wstring_view key, const void* bytes,
                             std::size_t size) = 0;

    const std::wstring& RegistryKey() const { return m_root; }

private:
    std::wstring m_root;
};

} // namespace gpsr
