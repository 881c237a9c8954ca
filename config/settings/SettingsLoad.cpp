// Loading and saving the settings as a whole, and the program-wide values of section "Flags".

#include "config/settings/MapPageLock.h"
#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "config/store/ZelRegConfig.h"
#include "config/symbols/Symbols.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "platform/os/PortTable.h"
#include "platform/os/Registry.h"
#include "platform/os/SerialDevices.h"
#include "platform/os/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr std::wstring_view kRoot = L"CONFIG";
constexpr std::wstring_view kOpeningPortProfile = L"OpeningPortProfile";
constexpr std::wstring_view kOpeningPortOld = L"OpeningPort";
constexpr std::wstring_view kMarkLoadingProfile = L"MarkLoadingProfile";
constexpr std::wstring_view kMarkLoadingOld = L"MarkLoading";
constexpr std::wstring_view kRecover = L"Recover";
constexpr std::wstring_view kOleAutClass = L"OleAutClass";
constexpr std::wstring_view kBugMask = L"BugMask";
constexpr std::wstring_view kDefaultOleAutClass = L"OLEAUT32";
constexpr std::int32_t kMaxEnumPorts = 255;

// The groups of the settings object, and those of each map profile (followed by "1" and "2";
// NavBoxes<n> is an older group that nothing writes any more and that goes all the same).
constexpr std::wstring_view kGroups[] = {
    L"System",  L"Units",         L"SerialReader", L"SimReader", L"FileReader",
    L"Fonts",   L"FlightProps",   L"Warnings",     L"DlgGoto",   L"UserPolars",
    L"Command", L"AltClrSchemes", L"TaskOptions",  L"Task",      L"Loger",
    L"Team",    L"Zoom",          L"Hardware",     L"Target",
};
constexpr std::wstring_view kProfileGroups[] = {L"Map",      L"Fonts",    L"MapPaint",
                                                L"NavBoxes", L"Flight",   L"Task",
                                                L"Points",   L"Airspace", L"Symbols"};

// The program-wide flags.
std::mutex g_flagsMutex;
std::wstring g_oleAutClass{kDefaultOleAutClass};
std::int32_t g_bugMask = -1;

// The registry of the program's "RegConfig", else the user's.
plat::Registry& UserRegistry() {
    const CZelRegConfig* global = FindGlobal<CZelRegConfig>(L"RegConfig");
    return global != nullptr ? global->GetRegistry()
                             : plat::Registry::Root(plat::RegRoot::CurrentUser);
}

// A store of its own on the registry of "RegConfig" (the user's registry without it): the
// registry below is thread-safe, a store's own state is not, and the port marker is written
// on the thread that opens the port.
template <class F> auto WithRegistryStore(F&& use) {
    CZelRegConfig store(L"FlagsConfig", UserRegistry());
    return use(store);
}

std::wstring ReadFlag(std::wstring_view key) {
    return WithRegistryStore(
        [&](CZelConfig& store) { return store.GetString(CSettings::kFlagsSection, key, {}); });
}

// The older name goes first, so that no start finds a stale marker under it.
bool WriteMarker(std::wstring_view key, std::wstring_view oldKey, std::wstring_view text) {
    return WithRegistryStore([&](CZelConfig& store) {
        (void)store.DeleteValue(CSettings::kFlagsSection, oldKey);
        return store.WriteString(CSettings::kFlagsSection, key, text);
    });
}

} // namespace

// ---- loading and saving --------------------------------------------------------------------

void CSettings::Load(std::uint8_t& done) {
    if (m_config == nullptr) {
        return;
    }
    CZelConfig& store = *m_config;
    // Written through to disk before anything of the store is read.
    SetLoadingMarker(Installed<SettingsServices>::Get().ProfileFileName());
    const std::wstring version =
        store.GetString(CZelConfig::kVersionSection, CZelConfig::kVersionKey, {});
    if (version < kMinReadableVersion) {
        SetLoadingMarker({});
        return;
    }
    ReadTable(store, done != 0, true);
    // A page beyond the two map profiles would show none of them: the first instead.
    if (system.page > kLastPage) {
        const CMapPageLock lock;
        system.page = 0;
    }
    SetLoadingMarker({});
    done = 0;
}

bool CSettings::Save(std::uint8_t& done) {
    done = 0;
    if (m_config == nullptr) {
        return false;
    }
    CZelConfig& store = *m_config;
    bool ok = store.Create(kRoot) != 0;
    ok = WriteTable(store, true) && ok;
    Installed<SettingsServices>::Get().SaveTarget(store);
    return ok;
}

void CSettings::ResetGroups() {
    if (m_config == nullptr) {
        return;
    }
    // Deleting a group that is not there is no failure.
    for (std::wstring_view group : kGroups) {
        (void)m_config->DeleteValue(group, std::nullopt);
    }
    for (const wchar_t* suffix : {L"1", L"2"}) {
        for (std::wstring_view group : kProfileGroups) {
            (void)m_config->DeleteValue(std::wstring(group) + suffix, std::nullopt);
        }
    }
}

bool CSettings::SaveVersionStamp() {
    return WithRegistryStore([](CZelConfig& store) {
        return store.WriteString(CZelConfig::kVersionSection, CZelConfig::kVersionKey,
                                 CZelConfig::kVersionStamp);
    });
}

void CSettings::EnumComPorts() {
    EnumComPorts(plat::SerialDeviceFolders{});
}

void CSettings::EnumComPorts(const plat::SerialDeviceFolders& folders) {
    ports.Clear();
    std::set<int> listed;
    // Port names stop at COM255; a stored number beyond them must not keep the start busy.
    const std::int32_t last = std::min(hardware.lastEnumPort, kMaxEnumPorts);
    for (std::int32_t i = 1; i <= last; ++i) {
        bool found = hardware.fastEnumPorts;
        if (!found) {
            plat::SerialPort port;
            if (port.Open("COM" + std::to_string(i) + ":")) {
                found = true;
            } else {
                // The port exists but another program has it, or this user may not open it.
                const int error = port.LastError();
                found = error == EBUSY || error == EACCES;
            }
        }
        if (found) {
            listed.insert(i);
        }
    }
    plat::PortTable& table = plat::PortTable::Instance();
    for (const std::string& path : plat::FindSerialDevices(folders)) {
        const int number = plat::PortTable::PortNumber(table.NameFor(path, &UserRegistry()));
        if (number >= 0) {
            listed.insert(number);
        }
    }
    for (const plat::PortTable::Entry& entry : table.Entries()) {
        if (plat::IsSerialDevicePresent(entry.path, folders)) {
            listed.insert(plat::PortTable::PortNumber(entry.name));
        }
    }
    for (const int number : listed) {
        ports.Add(L"COM" + std::to_wstring(number) + L":");
    }
}

void CSettings::LoadPortTable() {
    (void)plat::PortTable::Instance().Load(UserRegistry(), true);
}

void CSettings::ReadSymDefs(CSymDefSet& set, std::wstring_view base) {
    if (m_config != nullptr) {
        ::ReadSymDefs(*m_config, set, base);
    }
}

// ---- section "Flags" -----------------------------------------------------------------------

std::wstring CSettings::ReadOpeningPortMarker() {
    return ReadFlag(kOpeningPortProfile);
}

bool CSettings::SetOpeningPortMarker(std::wstring_view text) {
    return WriteMarker(kOpeningPortProfile, kOpeningPortOld, text);
}

std::wstring CSettings::ReadLoadingMarker() {
    return ReadFlag(kMarkLoadingProfile);
}

bool CSettings::SetLoadingMarker(std::wstring_view text) {
    return WriteMarker(kMarkLoadingProfile, kMarkLoadingOld, text);
}

std::int32_t CSettings::ReadRecoverFlag() {
    return WithRegistryStore(
        [](CZelConfig& store) { return store.GetInt(kFlagsSection, kRecover, 0); });
}

bool CSettings::WriteRecoverFlag(std::int32_t value) {
    return WithRegistryStore(
        [&](CZelConfig& store) { return store.WriteInt(kFlagsSection, kRecover, value); });
}

void CSettings::ReadOleAutFlags() {
    SetHistSize(21600);
    WithRegistryStore([](CZelConfig& store) {
        std::wstring oleAutClass =
            store.GetString(kFlagsSection, kOleAutClass, std::wstring(kDefaultOleAutClass));
        const std::int32_t bugMask = store.GetInt(kFlagsSection, kBugMask, -1);
        const std::lock_guard lock(g_flagsMutex);
        g_oleAutClass = std::move(oleAutClass);
        g_bugMask = bugMask;
        return 0;
    });
}

std::wstring GetOleAutClass() {
    const std::lock_guard lock(g_flagsMutex);
    return g_oleAutClass;
}

std::int32_t ReadBugMask() {
    return WithRegistryStore(
        [](CZelConfig& store) { return store.GetInt(CSettings::kFlagsSection, kBugMask, -1); });
}

std::int32_t GetBugMask() {
    const std::lock_guard lock(g_flagsMutex);
    return g_bugMask;
}
