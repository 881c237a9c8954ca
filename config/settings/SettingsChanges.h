#pragma once

#include <cstdint>

// The settings-change mask: which groups of settings have changed since the settings sheet
// opened, one bit per group, applied in one step when the sheet closes with OK. Menu commands
// that change one display setting apply their own bit at once. The same bits are the draw
// thread's redraw request.
//
// Applying restarts the position reader when the input settings changed, recomputes the
// working polar, tells the map window and the draw thread what changed, rebuilds the command
// bar when needed, lays out the automatic navigation boxes and writes the settings recovery
// file. What lies above the settings it reaches through SettingsApplyLinks.
//
// The mask is only used on the user-interface thread; it is atomic all the same, so that a
// stray reader elsewhere reads a whole value.
namespace SettingsChange {
inline constexpr std::uint32_t kZoom = 0x1;
inline constexpr std::uint32_t kOrientation = 0x2;
inline constexpr std::uint32_t kFlownTask = 0x4;
inline constexpr std::uint32_t kMapProfile = 0x8;
inline constexpr std::uint32_t kAirspace = 0x10;
inline constexpr std::uint32_t kFlight = 0x20;
inline constexpr std::uint32_t kFonts = 0x40;
inline constexpr std::uint32_t kInput = 0x80; // position source, ports, devices
inline constexpr std::uint32_t kMap = 0x100;
inline constexpr std::uint32_t kMisc = 0x200;
inline constexpr std::uint32_t kNavBoxes = 0x400;
inline constexpr std::uint32_t kPolar = 0x800;
inline constexpr std::uint32_t kSymbols = 0x1000;
inline constexpr std::uint32_t kUnits = 0x2000;
inline constexpr std::uint32_t kWaypoints = 0x4000;
inline constexpr std::uint32_t kCommands = 0x8000;
inline constexpr std::uint32_t kDataFiles = 0x10000;
inline constexpr std::uint32_t kLx1600 = 0x20000;
inline constexpr std::uint32_t kTaskOptions = 0x40000;
inline constexpr std::uint32_t kWarnings = 0x80000;
inline constexpr std::uint32_t kLx1600Store = 0x100000;
inline constexpr std::uint32_t kMenu = 0x200000;

// Switching the map profile: every bit but the flown task, the input, miscellaneous, the
// polar, the units and the commands.
inline constexpr std::uint32_t kProfileSwitch = 0xFFFF557B;
// Task options, waypoints, map and airspace together.
inline constexpr std::uint32_t kMapContents = 0x44110;
// The bits after which the command bar is built again: task options, waypoints, map,
// airspace and zoom.
inline constexpr std::uint32_t kCommandBar = 0x44111;
} // namespace SettingsChange

// String ids of the start-up window's texts during a reader restart, and the command that asks
// for another input when no fix comes.
inline constexpr unsigned int kStrCreatingReader = 45149;   // "Creating GPS reader..."
inline constexpr unsigned int kStrConnectingReader = 45150; // "Connecting to GPS reader..."
inline constexpr unsigned int kCmdNoPositionData = 30199;
// The waits' limits and steps (program milliseconds).
inline constexpr std::uint32_t kReaderWaitMs = 6999; // waited while not longer than this
inline constexpr std::uint32_t kReaderReadyPercent = 75;
inline constexpr std::uint32_t kFixWaitMs = 8000;
inline constexpr std::uint32_t kDrawWaitMs = 15000;

// Sets the pending mask to 0 (before the settings sheet opens).
void ClearSettingsChanges();
// Adds bits to the pending mask; returns the new mask.
std::uint32_t MarkSettingsChanged(std::uint32_t bits);
std::uint32_t GetSettingsChanges();
// Applies the pending mask when it is not 0, then clears it.
void ApplyPendingSettings();
// Applies a mask, when the application and its map window exist:
//  1. bit 0x80 with a reader thread: the reader is made anew from the Reader setting, with the
//     start-up window showing "Creating GPS reader..." while WaitForReader runs and then
//     "Connecting to GPS reader..." while WaitForFix runs (a start-up window made for this is
//     closed again; one that was showing stays);
//  2. bit 0x800: the live settings' working polar is recomputed and the reader thread makes a
//     refresh pass;
//  3. the map window lays out its symbols for the mask, and the draw thread gets the mask as
//     its redraw request;
//  4. any bit of 0x44111 rebuilds the command bar;
//  5. the navigation boxes of each map profile with AutoPlaceNavBoxes are laid out again;
//  6. the settings recovery file is written.
void ApplySettings(std::uint32_t mask);
// The draw thread's pending redraw request, 0 without a draw thread.
std::uint32_t GetRedrawRequest();

// The waits of a reader restart and of the map window's connect sequence. They block the
// user-interface thread and keep the worker threads running.
//
// Until the reader reports at least 75 percent, reading its status every 100 ms for at most
// 7 s; a reader at 0 percent or less (nothing under way) is not waited for.
void WaitForReader();
// Until a new-fix notice with a fix status above 2 waits for the map window, looking every
// 10 ms for at most 8 s, resuming the threads on every pass; then WM_COMMAND 30199 is posted
// to the map window (no data from the position source). Only the serial reader of Reader
// setting 0 is waited for, and only while the map window is live.
void WaitForFix();
// Until the draw thread's finished surface holds a drawn map, looking every 100 ms for at most
// 15 s, resuming the threads on every pass.
void WaitForDrawThread();
