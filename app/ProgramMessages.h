#pragma once

#include "platform/gui/window/Messages.h"

#include <cstdint>
#include <span>

// The program's own window messages and timers: the one table of which window sends what to
// which, and the rules by which receivers drop queued duplicates. Worker threads never touch
// windows; they post these messages freely, and the user-interface thread keeps only the
// newest of each kind it can merge.
namespace msg {

inline constexpr std::uint32_t kTapAction = plat::WM_USER + 102;    // map window to itself
inline constexpr std::uint32_t kRunAction = plat::WM_USER + 104;    // PostCommand to the map
inline constexpr std::uint32_t kFrameCommand = plat::WM_USER + 105; // map window to the frame
inline constexpr std::uint32_t kActiveDialog = plat::WM_USER + 106; // dialog base to the frame
inline constexpr std::uint32_t kConnect = plat::WM_USER + 107;      // map window to itself
inline constexpr std::uint32_t kModalCount = plat::WM_USER + 109;   // dialog bases to the frame
inline constexpr std::uint32_t kFrameLayout = plat::WM_USER + 110;  // to the main frame
inline constexpr std::uint32_t kRecalcTask = plat::WM_USER + 111;   // task page and dialog
inline constexpr std::uint32_t kNotice = plat::WM_USER + 112;       // codes below
inline constexpr std::uint32_t kNewData = plat::WM_USER + 113;      // fix notices
inline constexpr std::uint32_t kAirspaceWarning = plat::WM_USER + 114;
inline constexpr std::uint32_t kAltitudeBand = plat::WM_USER + 115;
inline constexpr std::uint32_t kHardware = plat::WM_USER + 116;   // instrument notices
inline constexpr std::uint32_t kWindLayers = plat::WM_USER + 117; // wind list to its dialog
inline constexpr std::uint32_t kTaskPointTap = plat::WM_USER + 118;
inline constexpr std::uint32_t kUploadResult = plat::WM_USER + 119;
inline constexpr std::uint32_t kUploadProgress = plat::WM_USER + 120;

inline constexpr std::uint32_t kFirst = kTapAction;     // 1126
inline constexpr std::uint32_t kLast = kUploadProgress; // 1144

// wParam bits of kNewData.
inline constexpr plat::WParam kNewDataHold = 0x1;       // target thread: hold
inline constexpr plat::WParam kNewDataTakeTarget = 0x2; // take-target request pending
inline constexpr int kNewDataStatusShift = 8;           // fix status in bits 8 to 15

// wParam codes of kHardware.
inline constexpr plat::WParam kHardwareIdentified = 1;
inline constexpr plat::WParam kHardwareLost = 2;
inline constexpr plat::WParam kHardwareValues = 3;

// lParam of kFrameLayout: 1 forces the command bar visible, 0 follows the settings.
inline constexpr plat::LParam kLayoutShowCommandBar = 1;

// One message of the table: who sends it, who receives it and what its parameters mean.
struct MessageInfo {
    std::uint32_t number;
    const char* name;
    const char* sender;
    const char* receiver;
    const char* wParam;
    const char* lParam;
    // What a receiver does with queued duplicates; null when every message counts.
    const char* duplicates;
};

// The codes of kNotice (wParam, lParam) with their sender and meaning.
struct NoticeInfo {
    plat::WParam wParam;
    // lParam, or -1 when it varies (0 or 1 for the map's start, a leg index).
    plat::LParam lParam;
    const char* sender;
    const char* receiver;
    const char* meaning;
};

struct TimerInfo {
    const char* owner;
    std::uintptr_t id;
    std::uint32_t periodMs;
    const char* drives;
};

// The messages in number order, WM_USER+102 to WM_USER+120 (103 and 108 are not used).
std::span<const MessageInfo> MessageTable();
// The codes of WM_USER+112.
std::span<const NoticeInfo> NoticeTable();
// The program's timers.
std::span<const TimerInfo> TimerTable();
// The row of a message number, null when the program has no such message.
const MessageInfo* FindMessage(std::uint32_t number);

// The main frame's timer.
inline constexpr std::uintptr_t kFrameTimerId = 1;
inline constexpr std::uint32_t kFrameTimerMs = 100;

} // namespace msg
