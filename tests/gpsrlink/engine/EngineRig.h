#pragma once

#include "ModelDevPort.h"
#include "gpsrlink/engine/GarminProtocol.h"
#include "support/emulators/DeviceModel.h"
#include "support/emulators/GarminEmulator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace enginetest {

using gpsr::CGarminProtocol;
using test::GarminEmulator;

// Sits on the line between the engine and the emulated receiver: bytes a test puts on the line
// reach the engine before the receiver's own, and a muted receiver still hears everything but
// its answers are lost on the way (a receiver that went away mid-transfer).
class LineTap final : public test::DeviceModel {
public:
    explicit LineTap(test::DeviceModel& receiver) : m_receiver(receiver) {}

    void Inject(const std::string& bytes) {
        std::lock_guard lock(m_mx);
        m_injected += bytes;
    }
    void SetMuted(bool muted) {
        std::lock_guard lock(m_mx);
        m_muted = muted;
    }
    // At most n bytes reach the engine per read (0: all there are), a slow line.
    void SetChunk(std::size_t n) {
        std::lock_guard lock(m_mx);
        m_chunk = n;
    }

    void Feed(std::uint8_t byte) override { m_receiver.Feed(byte); }
    std::string TakeOutput(std::size_t max) override {
        std::string out;
        {
            std::lock_guard lock(m_mx);
            if (m_chunk > 0) {
                max = std::min(max, m_chunk);
            }
            out = m_injected.substr(0, max);
            m_injected.erase(0, out.size());
            if (m_muted) {
                m_receiver.TakeOutput(1 << 20);
                return out;
            }
        }
        if (out.size() < max) {
            out += m_receiver.TakeOutput(max - out.size());
        }
        return out;
    }

private:
    test::DeviceModel& m_receiver;
    std::mutex m_mx;
    std::string m_injected;
    bool m_muted = false;
    std::size_t m_chunk = 0;
};

// An engine whose transport is the in-process line to a model. Its worker thread stays
// suspended unless a test resumes it: Run drives the engine step by step on the test's thread,
// so under a fake clock every wait takes the same course on any machine.
class Rig {
public:
    explicit Rig(test::DeviceModel& model) : log(std::make_shared<LineLog>()) {
        engine.SetTransportFactory([&model, log = log](const std::wstring&) {
            return std::make_unique<ModelDevPort>(model, log);
        });
        engine.SetPortName(L"COM1:9600");
    }

    // Posts a command and steps the worker until the engine is idle again; kStalled when it
    // is still busy after maxSteps passes.
    static constexpr int kStalled = -999;
    int Run(int code, int maxSteps = 20000) {
        if (!engine.PostCommand(code)) {
            return kStalled;
        }
        return Settle(maxSteps);
    }
    int Settle(int maxSteps = 20000) {
        for (int i = 0; i < maxSteps; ++i) {
            engine.Step();
            if (engine.GetState() == CGarminProtocol::kIdle) {
                return engine.GetResult();
            }
        }
        return kStalled;
    }

    // The packets the engine wrote, in order (ids and unstuffed data).
    std::vector<GarminEmulator::Packet> Sent() {
        std::string all;
        for (const auto& w : log->Writes()) {
            all += w;
        }
        return GarminEmulator::ParseFrames(all);
    }
    // How often a packet with this id and data went out.
    int CountSent(std::uint8_t id, const std::vector<std::uint8_t>& data) {
        int n = 0;
        for (const auto& p : Sent()) {
            n += p.id == id && p.data == data ? 1 : 0;
        }
        return n;
    }

    std::shared_ptr<LineLog> log;
    CGarminProtocol engine;
};

} // namespace enginetest
