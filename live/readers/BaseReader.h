#pragma once

#include "core/base/ZelBase.h"
#include "live/state/PlaneData.h"

#include <cstdint>
#include <string>

// A source of fixes: a receiver and instruments on a serial port, the simulator or the replay
// of a recorded flight. Each fills its block accumulator, a CPlaneData named with the reader's
// name followed by "PlaneData", and says through IsFixReady when a complete fix is in it; the
// reader thread then takes the accumulator's contents and resets it.
//
// Readers have no lock of their own: every call comes from the reader thread or from code that
// holds the reader thread's reader lock ("CSReader"). The one exception is the wait for input
// (PrepareWait / WaitForInput), which the reader thread makes without that lock so that other
// threads are not kept waiting while the port is quiet.
class CBaseReader : public CZelBase {
public:
    // Status percent.
    static constexpr int kPercentClosed = 0;
    static constexpr int kPercentPortOpen = 50;
    static constexpr int kPercentOpen = 100;

    explicit CBaseReader(std::wstring name);
    ~CBaseReader() override;
    CBaseReader(const CBaseReader&) = delete;
    CBaseReader& operator=(const CBaseReader&) = delete;

    // Close, then open with percent 100.
    virtual void Open();
    // Not open, percent 0.
    virtual void Close();
    // Takes in what the source has delivered; nothing here.
    virtual void Read();
    // True when a complete fix waits in the accumulator; false here.
    virtual bool IsFixReady();
    // Sends bytes to the source's device; false here.
    [[nodiscard]] virtual bool Write(const std::uint8_t* bytes, int length);
    // A command text of the reader's own (new track and speed, replay commands); nothing here.
    virtual void Command(const std::wstring& text);
    // text := the reader's name, percent := the status percent.
    virtual void GetStatus(std::wstring& text, int& percent) const;
    // Why the reader's device cannot be used: the device path and the reason, as the pilot
    // is to see it. Empty while it can be used and for readers without a device (here).
    virtual std::wstring GetPortError() const;
    // The replay position: index, fix count and whether the replay is paused; returns the
    // count. Here -1, -1, false and -1.
    virtual int GetReplayPosition(int& index, int& count, bool& paused) const;
    virtual void Pause();
    virtual void Resume();

    // The wait of the reader thread after a pass that brought nothing. PrepareWait is called
    // under the reader lock: true when the reader has something to wait on (a port), and the
    // reader then stays able to wait until WaitForInput, called without the lock, has
    // returned (Close waits for it). WaitForInput waits at most ms program milliseconds for
    // input. Here: nothing to wait on.
    virtual bool PrepareWait();
    virtual void WaitForInput(std::uint32_t ms);

    bool IsOpen() const { return m_open; }
    // The reader thread does not wake its consumers while this is set.
    bool IsPaused() const { return m_paused; }
    int GetPercent() const { return m_percent; }
    std::uint32_t GetLastFixTick() const { return m_lastFixTick; }
    CPlaneData& GetPlaneData() { return m_planeData; }
    const CPlaneData& GetPlaneData() const { return m_planeData; }
    // Empties the accumulator after the reader thread took a fix.
    void ResetPlaneData() { m_planeData.Reset(); }
    // When the accumulator's time, latitude and longitude are all known: last-fix tick :=
    // tick and true; otherwise false and nothing changes.
    bool MarkFixTime(std::uint32_t tick);

protected:
    bool m_open = false;
    bool m_paused = false;
    std::int32_t m_percent = kPercentClosed;
    std::uint32_t m_lastFixTick = 0;
    CPlaneData m_planeData;
};
