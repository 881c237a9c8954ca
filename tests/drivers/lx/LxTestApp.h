#pragma once

#include "drivers/common/DriverInterface.h"
#include "drivers/lx/LxDriverApp.h"

#include <atomic>
#include <memory>
#include <utility>

namespace test {

// The smallest concrete LX application object: the profile both LX plug-ins share (five bauds,
// twenty search rounds, a failed open leaves the status alone) and a cache that only counts how
// often it was dropped.
class LxTestApp final : public lx::CLxDriverApp {
public:
    LxTestApp(std::unique_ptr<drv::CDriverPort> port, bool nmeaSwitch)
        : lx::CLxDriverApp(Profile(), std::move(port), nmeaSwitch) {}

    static drv::DriverProfile Profile() {
        drv::DriverProfile profile;
        profile.appName = L"LxLinkTest";
        profile.description = L"LX test recorder";
        profile.bauds = {L"AUTO", L"38400bps", L"19200bps", L"9600bps", L"4800bps", L"2400bps"};
        profile.defaultSavedBaud = L"19200bps";
        profile.searchBauds = {38400, 19200, 9600, 4800, 2400};
        profile.searchRounds = 20;
        profile.failureDisconnects = false;
        profile.regPort = L"LXTEST_defintf";
        profile.regBaud = L"LXTEST_defparam";
        profile.regSearchPort = L"LXTEST_AUTO_defintf";
        profile.regSearchBaud = L"LXTEST_AUTO_defparam";
        return profile;
    }

    int Drops() const { return m_drops.load(); }

protected:
    void DropCaches() override { m_drops.fetch_add(1); }

private:
    std::atomic<int> m_drops{0};
};

} // namespace test
