#include "gpsrlink/device/GarminHandle.h"

#include "drivers/common/DriverInterface.h"
#include "gpsrlink/engine/GarminProtocol.h"

#include <new>

namespace gpsr {

CGarminHandle::CGarminHandle(const int* bufferSize) : m_bufferSize(bufferSize) {}

CGarminHandle::~CGarminHandle() {
    Destroy();
}

void CGarminHandle::Destroy() {
    if (m_engine) {
        Close();
        // Joins the worker; one that does not end in time is reported and joined when the
        // engine goes, never killed.
        m_engine->Stop();
        m_engine.reset();
    }
}

CGarminProtocol* CGarminHandle::Engine() {
    if (!m_engine) {
        try {
            auto engine = std::make_unique<CGarminProtocol>();
            if (engine->Resume() < 0) {
                return nullptr;
            }
            m_engine = std::move(engine);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return m_engine.get();
}

int CGarminHandle::Run(int command, int timeoutMs) {
    CGarminProtocol* engine = Engine();
    return engine ? Finish(*engine, engine->RunCommand(command, timeoutMs)) : kNoEngine;
}

int CGarminHandle::Finish(CGarminProtocol& engine, int result) {
    // A command returns once the engine is idle again. An engine still busy means the wait ran
    // out while a transfer went on: whatever the lists hold is incomplete, and the worker must
    // not go on filling them while the device reads them.
    if (engine.GetState() == CGarminProtocol::kIdle) {
        return result;
    }
    engine.Cancel();
    return result == drv::kCancelled ? result : CGarminProtocol::kTimedOut;
}

int CGarminHandle::Open(const std::wstring& port) {
    CGarminProtocol* engine = Engine();
    if (!engine) {
        return kNoEngine;
    }
    engine->SetPortName(port);
    engine->SetBufferSize(m_bufferSize ? *m_bufferSize : 0);
    engine->Cancel();
    return Finish(*engine, engine->RunCommand(CGarminProtocol::kOpen, kOpenTimeoutMs));
}

int CGarminHandle::Close() {
    // No engine, no session to end.
    if (!m_engine) {
        return 0;
    }
    m_engine->Cancel();
    return Finish(*m_engine, m_engine->RunCommand(CGarminProtocol::kClose, kCommandTimeoutMs));
}

int CGarminHandle::ReadWaypoints() {
    return Run(CGarminProtocol::kRequestWaypoints, kCommandTimeoutMs);
}

int CGarminHandle::WriteWaypoints() {
    return Run(CGarminProtocol::kSendWaypoints, kCommandTimeoutMs);
}

int CGarminHandle::ReadRoutes() {
    return Run(CGarminProtocol::kRequestRoutes, kCommandTimeoutMs);
}

int CGarminHandle::WriteRoutes() {
    return Run(CGarminProtocol::kSendRoutes, kCommandTimeoutMs);
}

int CGarminHandle::ReadTracks() {
    return Run(CGarminProtocol::kRequestTracks, kCommandTimeoutMs);
}

} // namespace gpsr
