#pragma once

#include "support/PtyPair.h"
#include "support/emulators/DeviceModel.h"

#include <atomic>
#include <string>
#include <thread>

namespace test {

// Runs a device model on a pseudo-terminal: the driver opens Path() as its serial port, a
// thread feeds every byte it writes to the model and writes the model's answers back in small
// pieces (so that a CAN from the driver stops a long block as it would on the wire). The
// speed the driver sets on the terminal reaches the model (SetLineBaud) before the bytes that
// follow it.
class PtyDevice {
public:
    explicit PtyDevice(DeviceModel& model);
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    bool Ok() const { return m_pty.Ok() && m_hold >= 0; }
    // The device path the driver opens.
    const std::string& Path() const { return m_pty.Slave(); }
    // The device goes away: the driver's next read or write fails.
    void Unplug();

private:
    void Run();
    void Stop();
    void WatchLineBaud();

    DeviceModel& m_model;
    PtyPair m_pty;
    int m_hold = -1;     // keeps the terminal raw and present between the driver's opens
    int m_lineBaud = -1; // the last speed the model was told (thread only)
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace test
