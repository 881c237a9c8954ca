#pragma once

#include <cstdint>
#include <string>

// What the flight logger has to tell the pilot (a log that cannot be created, written or
// continued), shown once per notice in a message box. The logger works on the reader thread
// and only keeps its newest notice with a serial number; the frame's timer asks here on every
// tick, on the user-interface thread. A notice that comes while one is shown waits for that
// box to close, and only the newest of those is shown then.
//
// User-interface thread only.
class CLogerNoticeReader {
public:
    // The logger "Loger", when there is one: its notice in a box when it is new.
    void Poll();

    // The box's caption.
    static constexpr const wchar_t* kCaption = L"mZelmar";

private:
    std::uint32_t m_shown = 0; // serial of the last notice shown
    bool m_showing = false;    // a box is open (its loop runs the timer that calls Poll)
};
