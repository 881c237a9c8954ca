#pragma once

#include "core/base/ZelThread.h"

#include <atomic>
#include <cstdint>
#include <string>

class CDevDriver;
class CUploadRequest;

// The request thread of the declaration upload ("DevThread"): every device call of the upload
// runs here, so a recorder that is slow to answer, or a plug-in that blocks, never holds the
// user-interface thread. One step every 200 ms, by the request's state:
//   2 connected: a lost device (Status not 0) turns the request back into a connect;
//   3 connect: Open with the request's text, ReadInfo when that succeeds, the result posted to
//     the dialog; connected on success, else the next step tries again;
//   7 write: reconnect when the device was lost, then WriteDecl, the result posted; idle.
// A stop asked for (1) is acknowledged (0) at the end of the step.
class CDevThread : public CZelThread {
public:
    static constexpr std::uint32_t kStepMs = 200;

    // The driver is not owned; it is loaded and unloaded only while the request is idle.
    CDevThread(CDevDriver* driver, CUploadRequest& request);
    ~CDevThread() override;

    void Run() override;

    // The pause between steps (tests make it short).
    void SetStepMs(std::uint32_t ms) { m_stepMs.store(ms, std::memory_order_relaxed); }

private:
    void Step();

    CDevDriver* m_driver;
    CUploadRequest& m_request;
    std::wstring m_connection; // the connection text last used
    std::atomic<std::uint32_t> m_stepMs{kStepMs};
};
