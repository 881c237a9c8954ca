#pragma once

#include "drivers/common/DriverPort.h"
#include "platform/os/SerialPort.h"

namespace drv {

// The driver port over a real serial device (platform serial port): raw, exclusive, no flow
// control of any kind, reads that return at once, writes of at most one second.
class CSerialDriverPort final : public CDriverPort {
public:
    bool Open(const std::wstring& name) override;
    bool SetBaud(int baud) override;
    bool WriteByte(std::uint8_t byte) override;
    int ReadByte(std::uint8_t& byte) override;
    bool Flush() override;
    void Close() override;
    bool IsOpen() const override { return m_port.IsOpen(); }

private:
    plat::SerialPort m_port;
};

} // namespace drv
