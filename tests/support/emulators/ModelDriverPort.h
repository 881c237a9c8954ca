#pragma once

#include "drivers/common/DriverInterface.h"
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
        m_model.SetLineBaud(baud);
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
    // What the device says while the port is closed, or what was waiting when it closed, is
    // lost, as on a real line.
    void Close() override {
        m_open = false;
        m_rx.clear();
        m_pos = 0;
        DrainModel();
    }
    bool IsOpen() const override { return m_open; }
    int OpenError() const override { return drv::kNoSuchPort; }
    int InputCount() override {
        if (!m_open) {
            return 0;
        }
        if (m_pos >= m_rx.size()) {
            m_rx.clear();
            m_pos = 0;
        }
        m_rx += m_model.TakeOutput(65536);
        return static_cast<int>(m_rx.size() - m_pos);
    }
    bool PurgeInput() override {
        if (!m_open) {
            return false;
        }
        m_rx.clear();
        m_pos = 0;
        DrainModel();
        return true;
    }

private:
    // A model may hand its answer out in pieces: all of them go.
    void DrainModel() {
        for (int i = 0; i < 1024 && !m_model.TakeOutput(1 << 20).empty(); ++i) {
        }
    }

    DeviceModel& m_model;
    std::set<std::wstring> m_present;
    std::vector<std::wstring> m_attempts;
    std::vector<int> m_bauds;
    bool m_open = false;
    std::string m_rx;
    std::size_t m_pos = 0;
};

} // namespace test
