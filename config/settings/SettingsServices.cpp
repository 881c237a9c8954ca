#include "config/settings/SettingsServices.h"

#include "config/settings/DataFiles.h"
#include "core/base/Fallbacks.h"

#include "core/base/Installed.h"
#include "core/geo/DisplayMetrics.h"
#include "platform/os/Folders.h"
#include "platform/os/Registry.h"

#include <langinfo.h>
#include <locale.h>

namespace {

// The measurement system of the user's locale (LC_MEASUREMENT): glibc answers 1 for metric
// and 2 for US units.
wchar_t LocaleMeasurementSystem() {
    locale_t locale = newlocale(LC_MEASUREMENT_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) {
        return 0;
    }
    const char* value = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale);
    wchar_t answer = 0;
    if (value != nullptr) {
        answer = value[0] == 2 ? L'1' : L'0';
    }
    freelocale(locale);
    return answer;
}

// The owner's name as the platform keeps it: HKEY_CURRENT_USER "ControlPanel\Owner", value
// "Owner", taken up to its first NUL and at most as long as the platform's 2000-byte buffer.
std::wstring RegistryDeviceOwner() {
    std::wstring owner;
    if (!plat::Registry::Root(plat::RegRoot::CurrentUser)
             .GetString(L"ControlPanel\\Owner", L"Owner", owner)) {
        return {};
    }
    const std::size_t nul = owner.find(L'\0');
    if (nul != std::wstring::npos) {
        owner.resize(nul);
    }
    constexpr std::size_t kMaxChars = 999;
    if (owner.size() > kMaxChars) {
        owner.resize(kMaxChars);
    }
    return owner;
}

} // namespace

wchar_t SettingsServices::MeasurementSystem() {
    return LocaleMeasurementSystem();
}

void SettingsServices::DoubleClickLimits(int& /*width*/, int& /*height*/, int& /*timeMs*/) {
    ZEL_FALLBACK_REACHED();
}

LogFontValue SettingsServices::ScreenFont() {
    LogFontValue font;
    font.height = -ScaleY(12);
    font.weight = 400;
    return font;
}

std::filesystem::path SettingsServices::DocumentsFolder() {
    return plat::DocumentsFolder();
}

std::filesystem::path SettingsServices::ProgramFolder() {
    return plat::ProgramFolder();
}

std::wstring SettingsServices::DeviceOwner() {
    return RegistryDeviceOwner();
}

void SettingsServices::SetHistoryCapacity(std::int32_t /*histSize*/) {
    ZEL_FALLBACK_REACHED();
}

void SettingsServices::BuildCommandTable(const CSettings& /*settings*/) {
    ZEL_FALLBACK_REACHED();
}

std::filesystem::path SettingsServices::StateFolder() {
    return plat::StateFolder();
}

void SettingsServices::ResolveDataFile(std::wstring& path, const std::wstring& programFolder) {
    ::ResolveDataFile(path, programFolder);
}

void SettingsServices::SetupHelpFile(std::wstring_view reference) {
    (void)::SetupHelpFile(reference, PathText(ProgramFolder()));
}

void SettingsServices::RegisterToday(std::wstring_view /*programFolder*/) {
    ZEL_FALLBACK_REACHED();
}

void SettingsServices::RecalculateTask() {
    ZEL_FALLBACK_REACHED();
}

std::wstring SettingsServices::ProfileFileName() {
    ZEL_FALLBACK_REACHED();
    return {};
}

bool SettingsServices::AskYesNo(unsigned int /*stringId*/, std::wstring_view /*defaultText*/,
                                DefaultAnswer /*defaultAnswer*/) {
    ZEL_FALLBACK_REACHED();
    return false;
}

void SettingsServices::SaveTarget(CZelConfig& /*store*/) {
    ZEL_FALLBACK_REACHED();
}

bool SettingsServices::MapWindowExists() {
    ZEL_FALLBACK_REACHED();
    return false;
}

bool SettingsServices::DrawThreadExists() {
    ZEL_FALLBACK_REACHED();
    return false;
}

void SettingsServices::KeepDrawPanState() {
    ZEL_FALLBACK_REACHED();
}

void SettingsServices::ApplySettingsChange(std::uint32_t /*mask*/) {
    ZEL_FALLBACK_REACHED();
}

void SettingsServices::SetPlaneScreenPos(const ScreenPoint& /*point*/) {
    ZEL_FALLBACK_REACHED();
}

void SettingsServices::RedrawMapNow() {
    ZEL_FALLBACK_REACHED();
}
