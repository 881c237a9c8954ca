#pragma once

#include "drivers/common/DriverPort.h"
#include "support/emulators/DeviceModel.h"

#include <set>
#include <string>
#include <vector>

namespace test {

// A driver port wired straight to a device model, in-process: what the driver writes reaches
// the model at once and the model's answers are there for the next read. No thread and no
// real time, so the driver's waits can run on a fake clock. Only the names given open.
class ModelDriverPort final : public drv::CDriverPort {
public:
    explicit ModelDriverPort(DeviceModel& model, std::set<std::wstring> present = {L"COM1:"})
        : m_model(model), m_present(std::move(present)) {}

    void SetPresent(std::set<std::wstring> present) { m_present = std::move(present); }
    // Every name the driver tried to open, in order, and every baud it set.
    const std::vector<std::wstring>& OpenAttempts() const { return m_attempts; }
    const std::vector<int>& Bauds() const { return m_bauds; }

    bool Open(const std::wstring& name) override {
        Close();
        m_attempts.push_back(name);
        if (!m_present.count(name)) {
            return false;
        }
        m_open = true;
        return SetBaud(9600);
    }
    bool SetBaud(int baud) override {
        if (!m_open) {
            return false;
        }
        m_bauds.push_back(baud);
        return true;
    }
    bool WriteByte(std::uint8_t byte) override {
        if (!m_open) {
            return false;
        }
        m_model.Feed(byte);
        return true;
    }
    int ReadByte(std::uint8_t& byte) override {
        if (!m_open) {
            return -1;
        }
        if (m_pos >= m_rx.size()) {
            m_rx = m_model.TakeOutput(4096);
            m_pos = 0;
            if (m_rx.empty()) {
                return 0;
            }
        }
        byte = static_cast<std::uint8_t>(m_rx[m_pos++]);
        return 1;
    }
    bool Flush() override {
        if (!m_open) {
            return false;
        }
        m_rx.clear();
        m_pos = 0;
        m_model.TakeOutput(65536);
        return true;
    }
    void Close() override {
        m_open = false;
        m_rx.clear();
        m_pos = 0;
    }
    bool IsOpen() const override { return m_open; }

private:
    DeviceModel& m_model;
    std::set<std::wstring> m_present;
    std::vector<std::wstring> m_attempts;
    std::vector<int> m_bauds;
    bool m_open = false;
    std::string m_rx;
    std::size_t m_pos = 0;
};

} // namespace test
