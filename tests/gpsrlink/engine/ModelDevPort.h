#pragma once

#include "gpsrlink/base/DevPort.h"
#include "support/emulators/DeviceModel.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace enginetest {

// What the link did through the port, kept apart from the port (the engine owns the port and
// deletes it at close): every write as it went out, the port texts opened, and switches a test
// flips to make the line fail.
struct LineLog {
    std::mutex mx;
    std::vector<std::string> writes;
    std::vector<std::wstring> opens;
    std::atomic<bool> failWrites{false};
    std::atomic<int> openResult{0};

    std::vector<std::string> Writes() {
        std::lock_guard lock(mx);
        return writes;
    }
    void ClearWrites() {
        std::lock_guard lock(mx);
        writes.clear();
    }
};

// The engine's transport wired straight to a device model, in-process: what the engine writes
// reaches the model at once and the model's answers are there for the next read. No thread and
// no real time of its own, so the engine's waits can run on a fake clock.
class ModelDevPort final : public gpsr::CDevPort {
public:
    ModelDevPort(test::DeviceModel& model, std::shared_ptr<LineLog> log)
        : gpsr::CDevPort(2048), m_model(model), m_log(std::move(log)) {}

    int Open(std::wstring_view portText) override {
        {
            std::lock_guard lock(m_log->mx);
            m_log->opens.emplace_back(portText);
        }
        const int rc = m_log->openResult.load();
        m_open = rc == 0;
        return rc;
    }
    int Close() override {
        if (!m_open) {
            return -15;
        }
        m_open = false;
        return 0;
    }
    bool IsOpen() const override { return m_open; }
    int Read(void* buffer, std::size_t length, std::size_t& count) override {
        count = 0;
        if (!m_open) {
            return -20;
        }
        const std::string bytes = m_model.TakeOutput(length);
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(buffer));
        count = bytes.size();
        return 0;
    }
    int Write(const void* data, std::size_t length, std::size_t& count) override {
        count = 0;
        if (!m_open || m_log->failWrites.load()) {
            return -8;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        {
            std::lock_guard lock(m_log->mx);
            m_log->writes.emplace_back(reinterpret_cast<const char*>(bytes), length);
        }
        for (std::size_t i = 0; i < length; ++i) {
            m_model.Feed(bytes[i]);
        }
        count = length;
        return 0;
    }
    int Available(int* status) override {
        if (status) {
            *status = m_open ? 0 : -20;
        }
        return 0;
    }

private:
    test::DeviceModel& m_model;
    std::shared_ptr<LineLog> m_log;
    bool m_open = false;
};

} // namespace enginetest
