#pragma once

#include <array>
#include <cstdint>

// The exported interface of the driver plug-ins as the host sees it: the sixteen export names
// and the optional seventeenth, their function types, the progress and question callbacks, the
// operation ids a plug-in reports and the result codes. Texts crossing it are narrow,
// zero-terminated key=value texts in the system code page; the caller owns every buffer.
namespace drv {

// The host's progress callback: (value, code) -> 0 to go on, kCancelled to ask the plug-in to
// abandon the operation.
using ProgressCallback = int (*)(int value, int code);

// The host's question callback: a Yes/No question (narrow text in the system code page) that a
// plug-in asks while one of its exports runs, on that export's thread; the answer is 1 for Yes
// and 0 for No. A plug-in never shows a question itself: it hands it to the host through the
// optional export SetQuestion (int SetQuestion(QuestionCallback), 0; null removes it), and
// without a callback it takes the answer No. Plug-ins that never ask do not export it.
using QuestionCallback = int (*)(const char* text);

using TextResultFn = int (*)(char* buffer, int size, int* needed);
using TextArgumentFn = int (*)(const char* text, int length);
using NoArgumentFn = int (*)();
using CapsFn = int (*)(int id);
using SetProgressFn = int (*)(ProgressCallback callback);
using SetQuestionFn = int (*)(QuestionCallback callback);

// The exports, in the order the host resolves them.
enum Export : int {
    kVersion,
    kDevOpen,
    kDevClose,
    kDevStatus,
    kDevGetCaps,
    kDevGetStringCaps,
    kDevInfo,
    kDevReadFlightList,
    kDevReadFlight,
    kDevReadDecl,
    kDevWriteDecl,
    kDevReadWaypoints,
    kDevWriteWaypoints,
    kDevReadRoutes,
    kDevWriteRoutes,
    kSetProgress,
    kSetQuestion, // optional: only plug-ins that ask questions have it
    kExportCount
};

inline constexpr std::array<const char*, kExportCount> kExportNames = {
    "Version",          "DevOpen",          "DevClose",          "DevStatus",     "DevGetCaps",
    "DevGetStringCaps", "DevInfo",          "DevReadFlightList", "DevReadFlight", "DevReadDecl",
    "DevWriteDecl",     "DevReadWaypoints", "DevWriteWaypoints", "DevReadRoutes", "DevWriteRoutes",
    "SetProgress",      "SetQuestion"};

// Result codes of the interface the host relies on.
inline constexpr int kOk = 0;
// The question callback's answers.
inline constexpr int kAnswerNo = 0;
inline constexpr int kAnswerYes = 1;
inline constexpr int kBufferTooSmall = -6;
inline constexpr int kCancelled = -11;
// The host's own codes: the plug-in is not loaded or lacks the export; no memory for a text;
// the outgoing waypoint text could not be written; the device's text could not be read; it
// was empty.
inline constexpr int kNotAvailable = -10;
inline constexpr int kNoMemory = -1000;
inline constexpr int kTextNotWritten = -1003;
inline constexpr int kTextNotRead = -1004;
inline constexpr int kTextEmpty = -1005;

// Capability ids of DevGetCaps.
inline constexpr int kCapFlightOption = 2000;
inline constexpr int kCapSecureFlight = 2001;
inline constexpr int kCapWaypointOption = 3000;
inline constexpr int kCapWaypointsWithTasks = 3001;
inline constexpr int kCapMaxWaypoints = 3002;
inline constexpr int kCapMaxNameLength = 3003;
inline constexpr int kCapMaxRoutes = 3004;
inline constexpr int kCapMaxRoutePoints = 3005;
inline constexpr int kCapUpperCase = 3006;

// Progress codes: a report of progress within a transfer, the end of an operation, a busy
// tick; any other code is the id of the operation that starts.
inline constexpr int kProgressValue = 0;
inline constexpr int kProgressDone = 1;
inline constexpr int kProgressBusy = 2;
inline constexpr int kOperationOpen = 1000;
inline constexpr int kOperationFlightList = 2000;
inline constexpr int kOperationFlight = 2001;
inline constexpr int kOperationWriteDecl = 4000;
inline constexpr int kOperationReadDecl = 4001;

} // namespace drv
