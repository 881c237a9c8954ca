#pragma once

#include "config/style/StyleValues.h"
#include "core/types/ScreenRect.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class CSettings;
class CZelConfig;

// What the configuration asks of the platform and of the program above it: the settings while
// they set their defaults, the navigation boxes for the live settings. This is the
// configuration's upward interface (see core/base/Installed.h): each function's body here is
// the fall-back, the platform's own answer where the platform has one and otherwise nothing.
// The program installs its implementation once at start-up, before the first CSettings is
// made; tests install their own to stay independent of the machine's locale, folders and
// registry.
class SettingsServices {
public:
    virtual ~SettingsServices() = default;

    // The measurement system of the user's locale: '1' for US units, any other character for
    // metric, 0 when it cannot be read (metric). Fall-back: the locale's (LC_MEASUREMENT).
    virtual wchar_t MeasurementSystem();
    // The platform's double-click width and height (pixels) and time (ms); values below 1
    // stand for unknown (4, 4 and 500 ms are then taken). Fall-back: all unknown.
    virtual void DoubleClickLimits(int& width, int& height, int& timeMs);
    // The description of the screen's font, from which every font default derives.
    // Fall-back: the default face, 12 pixels on the 240 x 320 reference screen, scaled to the
    // display.
    virtual LogFontValue ScreenFont();
    // The user's documents folder (created when missing); empty for none (the data-file
    // defaults then stay relative). Fall-back: the platform's documents folder.
    virtual std::filesystem::path DocumentsFolder();
    // The user's folder for state the program keeps between runs (created when missing),
    // where the recovery files go when no folder of the settings can take them; empty for
    // none. Fall-back: the platform's state folder.
    virtual std::filesystem::path StateFolder();
    // The folder of the program file; empty when unknown. Fall-back: the platform's.
    virtual std::filesystem::path ProgramFolder();
    // The device owner's name; empty when none is set. Fall-back: the owner name the
    // platform keeps in the registry.
    virtual std::wstring DeviceOwner();
    // Gives the flight history its capacity (System/HistSize). Fall-back: nothing.
    virtual void SetHistoryCapacity(std::int32_t histSize);
    // Rebuilds the command and key table from the settings. Fall-back: nothing.
    virtual void BuildCommandTable(const CSettings& settings);
    // Finds a data file that does not exist at its configured path elsewhere in the program
    // folder (given with its trailing separator); the path is left as it is when none is
    // found. Fall-back: the data-file search of DataFiles.h (the program folder's tree, then
    // the subfolder named like the file's own folder).
    virtual void ResolveDataFile(std::wstring& path, const std::wstring& programFolder);
    // Makes the help file of a help reference ("file:mZelmar.htm") available. Fall-back: the
    // help file stays where it is, beside the program, and nothing is copied anywhere
    // (DataFiles.h: SetupHelpFile).
    virtual void SetupHelpFile(std::wstring_view reference);
    // Registers the Today-screen item with the program folder. Fall-back: nothing.
    virtual void RegisterToday(std::wstring_view programFolder);
    // Recalculates the global task after the settings it depends on are complete.
    // Fall-back: nothing.
    virtual void RecalculateTask();

    // ---- start-up and exit ----
    // The file name of the profile chosen at start-up, which the crash markers of loading and
    // of opening a serial port hold while that runs; empty when none was chosen. Called on
    // the user-interface thread and on the thread that opens a serial port. Fall-back: empty.
    virtual std::wstring ProfileFileName();
    // The answer a question gives when the pilot just confirms it (Enter). A question whose
    // Yes destroys data has No here, so that a habitual Enter keeps what is there.
    enum class DefaultAnswer { Yes, No };
    // Asks the pilot a question to answer with Yes or No: the text of string id `stringId`
    // (defaultText when the language has none), offered with the default answer given. True
    // for Yes. Fall-back: No, asking nobody.
    virtual bool AskYesNo(unsigned int stringId, std::wstring_view defaultText,
                          DefaultAnswer defaultAnswer);
    // Writes the navigation target into group "Target" of the store, when the map window
    // exists. Fall-back: nothing.
    virtual void SaveTarget(CZelConfig& store);

    // ---- the map window, when a map page is chosen or the map scale steps ----
    // Whether the application's map window exists. Fall-back: false (as at start-up).
    virtual bool MapWindowExists();
    // Whether the draw thread exists. Fall-back: false.
    virtual bool DrawThreadExists();
    // Tells the draw thread to keep its panning state with no centre position, so that it
    // takes up the scale and orientation of the current map profile. Fall-back: nothing.
    virtual void KeepDrawPanState();
    // Applies a settings-change mask to the program (the program's answer is ApplySettings of
    // SettingsChanges.h). Fall-back: nothing.
    virtual void ApplySettingsChange(std::uint32_t mask);
    // Gives the draw thread the screen point at which the aircraft is drawn. Fall-back:
    // nothing.
    virtual void SetPlaneScreenPos(const ScreenPoint& point);
    // Invalidates the map window with erasing and updates it at once. Fall-back: nothing.
    virtual void RedrawMapNow();
};
