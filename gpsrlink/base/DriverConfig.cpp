/*
 * Holds the registry key for derived stores; setting it checks nothing and succeeds.
 */
#include "gpsrlink/base/DriverConfig.h"

namespace gpsr {

CDriverConfig::~CDriverConfig() = default;

bool CDriverConfig::SetRegistryKey(std::wstring_view key) {
    m_root = key;
    return true;
}

bool CDriverConfig::Flush() {
    return true;
}

} // namespace gpsr
