#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace test {

// The device side of a serial protocol, as the recorder emulators of the tests build it: bytes
// from the driver go in, the device's answers come out. A model runs either on a pseudo-
// terminal (PtyDevice: the driver's real serial port talks to it) or in-process behind a driver
// port (ModelDriverPort: deterministic, for fault sweeps under a fake clock).
//
// Models are called from the runner's thread while the test thread configures and inspects
// them: they guard their state themselves.
class DeviceModel {
public:
    virtual ~DeviceModel() = default;
    // One byte from the driver.
    virtual void Feed(std::uint8_t byte) = 0;
    // Up to max bytes the device sends now (empty when it has nothing to say).
    virtual std::string TakeOutput(std::size_t max) = 0;
    // The speed the line now runs at (bits per second), before the bytes sent at it. Models
    // that care answer only at the speeds they listen on.
    virtual void SetLineBaud(int /*baud*/) {}
};

} // namespace test
