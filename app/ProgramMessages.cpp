/*
 * Describes the program's own messages, notice codes and timers as constant tables, and looks up a
 * message's row by its number. Nothing here posts or handles a message: the rows record the
 * agreement that senders and receivers keep between them. The accessors give views of the tables
 * and FindMessage gives a pointer into one, so nothing is copied and the caller frees nothing. The
 * tables are built at compile time and never change, so reading them needs no lock and no order of
 * calls.
 */
#include "app/ProgramMessages.h"

#include <algorithm>
#include <array>

namespace msg {

namespace {

// The array takes its length from its rows, so a new message needs only a new row here beside its
// constant in the header. The name is plain text that nothing checks against the number, so the
// two must be changed together. Packed parameters follow the bit layouts given in the rows: a tap
// at x 100, y 50 travels as 50 * 65536 + 100 = 3276900, and a fix status of 2 with the hold bit
// set makes a kNewData wParam of 2 * 256 + 1 = 513.
constexpr std::array kMessages{
    MessageInfo{kTapAction, "WM_USER+102",
                "map window, to itself, when a tap that was no drag ends", "map window: tap action",
                "tap flags", "y in the high, x in the low 16 bits", nullptr},
    MessageInfo{kRunAction, "WM_USER+104",
                "CMapWnd::PostCommand (map window, menu, frame handlers), posted to the map window",
                "map window: runs an action with the worker threads paused",
                "command id (low 16 bits)", "command parameter (signed)", nullptr},
    MessageInfo{kFrameCommand, "WM_USER+105", "map window, sent inside its WM_USER+104 handling",
                "main frame: stores the parameter and sends itself WM_COMMAND", "command id",
                "command parameter", nullptr},
    MessageInfo{kActiveDialog, "WM_USER+106", "time-out dialog base on opening and closing",
                "main frame: the dialog that gets the tick", "1 opens, 0 closes", "the dialog",
                nullptr},
    MessageInfo{kConnect, "WM_USER+107", "map window, to itself", "map window: connect sequence",
                "0", "0", nullptr},
    MessageInfo{kModalCount, "WM_USER+109", "time-out dialog base and property-sheet base",
                "main frame: count of open dialogs", "+1 opening, -1 closing", "0", nullptr},
    MessageInfo{kFrameLayout, "WM_USER+110",
                "main frame to itself (deferred layout), map window (sent during WM_USER+104), "
                "settings pages",
                "main frame: full-screen layout", "0",
                "1 forces the command bar visible, 0 follows the settings",
                "before the map window sends it during WM_USER+104, every one queued for the "
                "frame is removed"},
    MessageInfo{kRecalcTask, "WM_USER+111",
                "observation-zone button to its parent; cursor-info task page and task dialog "
                "to themselves",
                "cursor-info task page and task dialog: recalculate the task", "0", "0", nullptr},
    MessageInfo{kNotice, "WM_USER+112", "see the code table",
                "main frame (code 0 only) and map window", "code", "by code", nullptr},
    MessageInfo{kNewData, "WM_USER+113", "target thread (CZelNMEAThread), reader thread",
                "map window (from the target thread); windows registered with the reader",
                "fix status in bits 8-15, bit 1 take-target pending, bit 0 hold",
                "the posting thread object",
                "the map window removes every further one queued and takes the parameters of "
                "the last removed; a notify window changed to none loses its queued ones"},
    MessageInfo{kAirspaceWarning, "WM_USER+114", "target thread",
                "map window: airspace warning dialog", "index of the warned airspace", "0",
                nullptr},
    MessageInfo{kAltitudeBand, "WM_USER+115", "target thread, when the altitude-band state changes",
                "map window: state for the approach notice", "1 inside, 0 outside", "0", nullptr},
    MessageInfo{kHardware, "WM_USER+116", "CZelHardware", "map window: device notices",
                "1 identified, 2 lost, 3 new values", "device index",
                "every further one queued is removed; unless wParam is 1 the last removed one's "
                "parameters replace its own"},
    MessageInfo{kWindLayers, "WM_USER+117", "wind list", "wind dialog", "first layer", "last layer",
                nullptr},
    MessageInfo{kTaskPointTap, "WM_USER+118",
                "map window, to itself, when a task point is tapped in task editing",
                "map window: task point dialog", "task point index", "0", nullptr},
    MessageInfo{kUploadResult, "WM_USER+119", "declaration-upload thread", "upload dialog",
                "result", "state (3 connect, 7 upload)", nullptr},
    MessageInfo{kUploadProgress, "WM_USER+120", "upload progress callback", "upload dialog",
                "value", "code", nullptr},
};

// A code alone does not identify a notice. Code 0 has one row for the main frame and one for the
// map window, told apart by the receiver, while the two rows of code 1 differ in lParam. An lParam
// of -1 is a mark in this table for a varying value, so a search for an exact pair has to treat it
// as matching whatever was sent: leg index 4 under code 3 belongs to the row {3, -1}.
constexpr std::array kNotices{
    NoticeInfo{0, 0, "application object at the end of start-up", "main frame",
               "start-up complete: user menu, command bar, passed on to the map window"},
    NoticeInfo{0, -1, "main frame; settings page for data files after a reload (lParam 1)",
               "map window",
               "resize the surfaces, relayout the symbols (resuming the target and draw threads "
               "the first time), connect sequence"},
    NoticeInfo{1, 1, "main frame when minimised", "map window", "one-time notice 45317"},
    NoticeInfo{1, 2, "after a task edit or a go-to, finish altitude zero", "map window",
               "one-time notice 45347"},
    NoticeInfo{2, 6, "reader thread after 5000 ms without data on a serial input", "map window",
               "info strip \"No GPS data!\""},
    NoticeInfo{3, -1, "task navigation on a leg change", "map window",
               "the task point of that index becomes the target"},
};

// The id is 1 in every row, so a timer is identified by its owner together with the id, not by the
// id alone. Periods are in milliseconds: the frame's 100 gives about ten ticks a second, and the
// auto-repeat button's fourth tick of 250 comes about one second after its timer starts.
constexpr std::array kTimers{
    TimerInfo{"main frame", kFrameTimerId, kFrameTimerMs,
              "command-bar rebuild, full-screen layout, info-strip time-out, instrument "
              "auto-detection, the open dialog's inactivity time-out"},
    TimerInfo{"hover button", 1, 50, "hover tracking"},
    TimerInfo{"auto-repeat button", 1, 250, "repeat from the fourth tick"},
};

} // namespace

// The span stays valid for the whole run, because the array behind it has static storage; the same
// holds for the other two tables.
std::span<const MessageInfo> MessageTable() {
    return kMessages;
}

std::span<const NoticeInfo> NoticeTable() {
    return kNotices;
}

std::span<const TimerInfo> TimerTable() {
    return kTimers;
}

// Lying between kFirst and kLast does not make a number one of the program's messages: WM_USER+103
// is inside that range but has no row, so the result is null. Callers have to test for null before
// reading the row.
const MessageInfo* FindMessage(std::uint32_t number) {
    // A plain scan from the front, which does not depend on the rows being sorted. The first match
    // wins, so a second row with the same number would never be found.
    const auto it = std::find_if(kMessages.begin(), kMessages.end(),
                                 [number](const MessageInfo& m) { return m.number == number; });
    // The end iterator must not be dereferenced, hence the test before the row's address is taken.
    return it != kMessages.end() ? &*it : nullptr;
}

} // namespace msg
