#pragma once

#include <memory>
#include <string>

namespace gpsr {

class CGarminProtocol;

// The device's hold on the Garmin engine: created on first use with its worker running, one
// blocking call per engine command. Destroying the handle closes the session and joins the
// worker before the engine goes.
class CGarminHandle {
public:
    // `bufferSize` is the device's buffer-size setting, read at every open.
    explicit CGarminHandle(const int* bufferSize);
    ~CGarminHandle();
    CGarminHandle(const CGarminHandle&) = delete;
    CGarminHandle& operator=(const CGarminHandle&) = delete;

    // The engine, created (and its worker started) on first use; nullptr when that failed.
    CGarminProtocol* Engine();
    // The engine when it exists; never creates it.
    CGarminProtocol* Existing() const { return m_engine.get(); }

    int Open(const std::wstring& port);
    int Close();
    int ReadWaypoints();
    int WriteWaypoints();
    int ReadRoutes();
    int WriteRoutes();
    int ReadTracks();
    // Closes the session, joins the worker and frees the engine; the next use makes a new one.
    void Destroy();

    // Engine results beyond the driver interface's table.
    static constexpr int kNoEngine = -1000;
    static constexpr int kOpenTimeoutMs = 20000;
    static constexpr int kCommandTimeoutMs = 5000;

private:
    int Run(int command, int timeoutMs);
    static int Finish(CGarminProtocol& engine, int result);

    std::unique_ptr<CGarminProtocol> m_engine;
    const int* m_bufferSize;
};

} // namespace gpsr
