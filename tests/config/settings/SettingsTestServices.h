#pragma once

#include "config/settings/Settings.h"
#include "config/settings/SettingsServices.h"
#include "core/base/Globals.h"
#include "core/base/Installed.h"
#include "core/base/ZelCS.h"
#include "core/geo/Units.h"
#include "support/RegSandbox.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace test {

// The settings' services for the tests: a locale (metric unless the test sets another), a fixed
// screen font, an owner name and folders the test chooses; the profile's file name; the
// pilot's answer to every question, with the questions asked and their default answers
// recorded; and the calls the map side receives, recorded as texts.
class SettingsTestServices : public SettingsServices {
public:
    static constexpr int kScreenFontHeight = -13;

    wchar_t measurement = L'0';
    std::wstring owner = L"Owner Name";
    std::filesystem::path documents;
    std::filesystem::path state;
    std::filesystem::path program;
    std::wstring profileName = L"Default.xml";
    bool answer = false;
    std::vector<std::pair<unsigned int, std::wstring>> asked;
    std::vector<DefaultAnswer> defaults; // the default answer each question offered
    bool mapWindow = false;
    bool drawThread = false;
    std::vector<std::wstring> mapCalls;

    // The documents, state and program folders: "docs", "state" and "prog" made under root.
    void MakeFoldersIn(const std::filesystem::path& root) {
        documents = root / "docs";
        state = root / "state";
        program = root / "prog";
        for (const auto& folder : {documents, state, program}) {
            std::filesystem::create_directories(folder);
        }
    }

    wchar_t MeasurementSystem() override { return measurement; }
    void DoubleClickLimits(int& w, int& h, int& t) override { w = h = t = 0; }
    LogFontValue ScreenFont() override {
        LogFontValue font;
        font.height = kScreenFontHeight;
        font.weight = 400;
        font.faceName = L"Tahoma";
        return font;
    }
    std::filesystem::path DocumentsFolder() override { return documents; }
    std::filesystem::path StateFolder() override { return state; }
    std::filesystem::path ProgramFolder() override { return program; }
    std::wstring DeviceOwner() override { return owner; }
    std::wstring ProfileFileName() override { return profileName; }
    bool AskYesNo(unsigned int id, std::wstring_view text, DefaultAnswer offered) override {
        asked.emplace_back(id, std::wstring(text));
        defaults.push_back(offered);
        return answer;
    }

    bool MapWindowExists() override { return mapWindow; }
    bool DrawThreadExists() override { return drawThread; }
    void KeepDrawPanState() override { mapCalls.push_back(L"pan"); }
    void ApplySettingsChange(std::uint32_t mask) override {
        mapCalls.push_back(L"apply " + std::to_wstring(mask));
    }
    void SetPlaneScreenPos(const ScreenPoint& p) override {
        mapCalls.push_back(L"plane " + std::to_wstring(p.x) + L"," + std::to_wstring(p.y));
    }
    void RedrawMapNow() override { mapCalls.push_back(L"redraw"); }
};

// Installs the services for a scope and puts back the program-wide values the settings
// change (units, flight history capacity, zoom steps) when it ends.
class ScopedSettingsServices {
public:
    explicit ScopedSettingsServices(SettingsTestServices& services) : m_install(services) {}
    ~ScopedSettingsServices() {
        SetUnits(UnitConfig::Metric());
        SetHistSize(21600);
        SetCurrentZoomSteps(nullptr);
    }
    ScopedSettingsServices(const ScopedSettingsServices&) = delete;
    ScopedSettingsServices& operator=(const ScopedSettingsServices&) = delete;

private:
    ScopedInstall<SettingsServices> m_install;
};

// The live settings "Settings" of a test with the services above, a registry sandbox, the lock
// "MapCS", automatic navigation boxes off and the recovery files in a temporary folder.
struct LiveSettingsRig {
    LiveSettingsRig() {
        settings.system.recoverFolder = dir.path().wstring();
        settings.profiles[0].autoPlaceNavBoxes = 0;
        settings.profiles[1].autoPlaceNavBoxes = 0;
    }
    std::filesystem::path RecoveryFile() const { return dir.path() / "mzm_settings.rcv"; }

    TempDir dir;
    RegSandbox sandbox;
    SettingsTestServices services;
    ScopedSettingsServices useServices{services};
    CZelCS mapCS{L"MapCS"};
    ScopedGlobal mapCSGlobal{mapCS};
    CSettings settings{L"Settings"};
    ScopedGlobal live{settings};
};

} // namespace test
