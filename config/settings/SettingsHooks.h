#pragma once

#include "config/style/StyleValues.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

class CSettings;

// What the settings ask of the platform and of the program parts above the core while they
// set their defaults. Each service may be left empty: the settings then use the fall-back
// named with it, or skip that step. The program installs its services once at start-up,
// before the first CSettings is made; tests install their own to stay independent of the
// machine's locale, folders and registry.
struct SettingsServices {
    // The measurement system of the user's locale: '1' for US units, any other character for
    // metric, 0 when it cannot be read (metric). Fall-back: metric.
    std::function<wchar_t()> measurementSystem;
    // The platform's double-click width and height (pixels) and time (ms); values below 1
    // stand for unknown. Fall-back: unknown (4, 4 and 500 ms are taken).
    std::function<void(int& width, int& height, int& timeMs)> doubleClickLimits;
    // The description of the screen's font, from which every font default derives.
    // Fall-back: the platform's default face, 12 pixels scaled to the display.
    std::function<bool(LogFontValue& font)> screenFont;
    // The user's documents folder (created when missing). Fall-back: none (the data-file
    // defaults then stay relative).
    std::function<std::filesystem::path()> documentsFolder;
    // The folder of the program file; empty when unknown.
    std::function<std::filesystem::path()> programFolder;
    // The device owner's name; empty when none is set.
    std::function<std::wstring()> deviceOwner;
    // Gives the flight history its capacity (System/HistSize).
    std::function<void(std::int32_t histSize)> setHistoryCapacity;
    // Rebuilds the command and key table from the settings.
    std::function<void(const CSettings& settings)> buildCommandTable;
    // Finds a data file that does not exist at its configured path elsewhere in the program
    // folder; the path is left as it is when none is found. Fall-back: the file of the same
    // name directly in the program folder, when that exists.
    std::function<void(std::wstring& path)> resolveDataFile;
    // Makes the help file of a help reference ("file:mZelmar.htm") available.
    std::function<void(std::wstring_view reference)> setupHelpFile;
    // Registers the Today-screen item with the program folder.
    std::function<void(std::wstring_view programFolder)> registerToday;
    // Recalculates the global task after the settings it depends on are complete.
    std::function<void()> recalculateTask;
};

// The services the program runs with (the platform's locale, documents and program folders
// and the registry's owner name until others are installed).
void SetSettingsServices(SettingsServices services);
const SettingsServices& GetSettingsServices();
// The platform's own services, without any of the program parts above the core.
SettingsServices PlatformSettingsServices();
