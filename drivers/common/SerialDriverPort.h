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
    int OpenError() const override { return m_openError; }
    int InputCount() override;
    bool Write(const std::uint8_t* data, std::size_t n) override;
    int Read(std::uint8_t* buf, std::size_t n) override;
    bool PurgeInput() override;

private:
    plat::SerialPort m_port;
    int m_openError = 0;
};

} // namespace drv
