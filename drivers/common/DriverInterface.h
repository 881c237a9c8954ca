#pragma once

// The contract between the driver host and every driver plug-in: result codes, capability
// ids, operation ids and progress codes. Both sides use these numbers; they never change.

namespace drv {

// The host's progress callback: (value, code); an answer of kCancelled asks to stop.
using ProgressCallback = int (*)(int value, int code);

// The host's question callback: the text (system code page) of a Yes/No question; the answer
// is 1 for Yes, 0 for No. Optional export "SetQuestion" (int SetQuestion(QuestionCallback)),
// which a plug-in that asks questions exports and which returns 0; a null callback removes the
// host's. Without a callback the plug-in takes the answer No: a plug-in never shows a question
// itself, because it may run on a thread without a window.
using QuestionCallback = int (*)(const char* text);

// The question callback's answers.
enum Answer : int {
    kAnswerNo = 0,
    kAnswerYes = 1,
};

// Result codes: 0 success, negative failure.
enum Result : int {
    kOk = 0,
    kFailed = -1,         // generic failure; unknown capability id
    kPortSettings = -2,   // the port opened but its settings could not be applied
    kPortOpen = -3,       // the port could not be opened
    kPortDenied = -4,     // another program holds the port
    kNoSuchPort = -5,     //
    kBufferTooSmall = -6, // `needed` tells the size
    kNotOpen = -7,        // device not open
    kWriteFailed = -8,    // a serial write failed, a record was not acknowledged
    kNotConnected = -9,   // DevStatus, a failed DevInfo
    kNotFound = -10,      // the automatic search found no device; an empty flight memory
    kCancelled = -11,     // by the callback or by the user
    kNoAnswer = -12,      // no answer or a bad checksum
    kLink13 = -13,        // -13 to -19: the device link errors of each driver
    kLink14 = -14,
    kLink15 = -15,
    kLink16 = -16,
    kLink17 = -17,
    kLink18 = -18,
    kLink19 = -19,
    kShortAnswer = -20,   // fewer bytes than expected; a read on a port that is not open
    kNotSupported = -21,  // operation not supported
    kNoMemory = -1000,    //
    kBadFlightId = -1001, // flid outside the flight list
    kFileCreate = -1002,  // an output file could not be created; a text could not be read
    kFileWrite = -1003,   // an output file could not be written completely
    kIgcCreate = -1004,   // the IGC file could not be created
};

// Capability ids of DevGetCaps.
enum Capability : int {
    kCapOperation2 = 2000,     // above 0: the host offers its operation bit 2
    kCapSecureDownload = 2001, // above 0: the flight download takes the `secure` key
    kCapDeclaration = 3000,    // above 0: the host offers its operation bit 11
    kCapWaypointsWithTasks = 3001,
    kCapMaxWaypoints = 3002,
    kCapMaxWaypointName = 3003,
    kCapMaxRoutes = 3004,
    kCapMaxRoutePoints = 3005,
    kCapHostFlag = 3006,
};

// Operation ids: reported with value 0 at the start of an export.
enum Operation : int {
    kOpOpen = 1000,
    kOpFlightList = 2000,
    kOpFlightDownload = 2001,
    kOpWriteWaypointsAndTasks = 3000,
    kOpReadWaypointsAndTasks = 3001,
    kOpWriteWaypoints = 3002,
    kOpReadWaypoints = 3003,
    kOpWriteRoutes = 3004,
    kOpReadRoutes = 3005,
    kOpWriteDeclaration = 4000,
    kOpReadDeclaration = 4001,
};

// Progress codes other than the operation ids.
enum ProgressCode : int {
    kProgressPosition = 0, // value 0 to 100 within a transfer
    kProgressEnd = 1,      // value 0 at the end of an export
    kProgressBusy = 2,     // the current value while waiting on the device; the host ignores it
};

} // namespace drv
