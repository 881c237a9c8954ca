#pragma once

#include <string_view>

class CSettings;
class CZelConfig;

// The settings' part of the program's start and exit: in which order the two stores are read
// and written, the crash markers of section "Flags" and the questions they raise.

// The two questions a crash marker raises at the next start (string ids and English texts).
inline constexpr unsigned int kAskResetSettingsId = 45240;
inline constexpr wchar_t kAskResetSettings[] =
    L"Previous start failed. Do you want to reset all settings to defaults?";
inline constexpr unsigned int kAskSimulationId = 45296;
inline constexpr wchar_t kAskSimulation[] =
    L"Previous connection to GPS failed. Do you want to start in simulation mode?";

// What the start found and what the pilot chose.
struct SettingsStartupResult {
    bool loadCrashed = false;     // the last load of this profile never ended
    bool resetToDefaults = false; // and the pilot chose to start with the defaults
    bool portCrashed = false;     // the last opening of the serial port never returned
    bool simulation = false;      // and the pilot chose the simulator for this start
    bool recover = false;         // the last run did not end in order: its flight state waits
};

// Loads the live settings at start-up (the profile's file name is
// SettingsServices::ProfileFileName):
//  1. A loading marker equal to the profile name (case ignored; never for an empty name) means
//     the last load crashed: the pilot is asked kAskResetSettings with No as the default
//     answer, and with Yes nothing is loaded and the defaults stay (the caller keeps a copy of
//     the profile before anything overwrites it). The marker is emptied either way.
//  2. The program-wide flags (ReadOleAutFlags); then, unless reset, Load from the profile (when
//     one is open) and then from the registry store, so that a key in the registry overrides
//     the profile, with one done flag, so that only the first complete load reads the user
//     polars and the command lists.
//  3. SetDefaults, and SetConfig with the store that will save them: the profile when one is
//     open, else the registry store.
//  4. The recover flag is read and set to 1 for this run.
//  5. With a serial position reader, a port marker equal to the profile name means the last
//     opening of the port never returned: the pilot is asked kAskSimulation, and with Yes the
//     simulator (Reader 2) is used. A set marker is emptied.
//  6. The user's port table is read (LoadPortTable), then the serial ports are enumerated
//     (EnumComPorts).
SettingsStartupResult LoadSettingsAtStartup(CSettings& settings, CZelConfig& registry,
                                            CZelConfig* profile);

// Where the settings went at exit.
enum class SettingsSaved { Profile, Registry, Nowhere };

// Saves the live settings at exit: the version stamp into the registry store; then the
// settings into the profile, when one is open, written to profilePath (through a temporary
// file, so that a failure leaves the old profile as it was). When every value was written and
// the file replaced, the registry's settings groups are deleted (the profile holds them now).
// Otherwise, and without a profile, the settings are saved into the registry store, where the
// next start finds them over the old profile. The settings keep the store they saved into.
SettingsSaved SaveSettingsAtExit(CSettings& settings, CZelConfig& registry, CZelConfig* profile,
                                 std::wstring_view profilePath);
