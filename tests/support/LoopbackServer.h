#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace test {

// A server process on 127.0.0.1 that a test starts on a free port and that ends (SIGTERM,
// then SIGKILL, reaped) with the object: Python's HTTP server and pyftpdlib's anonymous FTP
// server over a folder. Nothing listens beyond the loopback interface.
class LoopbackServer {
public:
    // python3 -m http.server: GET of the folder's files, 404 for what is missing.
    static std::unique_ptr<LoopbackServer> Http(const std::filesystem::path& folder);
    // python3 -m pyftpdlib, read only; anonymous, or only the given user when one is given.
    static std::unique_ptr<LoopbackServer> Ftp(const std::filesystem::path& folder,
                                               const std::string& user = {},
                                               const std::string& password = {});

    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:PORT" or "ftp://127.0.0.1:PORT".
    std::wstring Base() const;

private:
    LoopbackServer(std::string scheme, int port) : m_scheme(std::move(scheme)), m_port(port) {}
    bool Start(const std::vector<std::string>& args);

    std::string m_scheme;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A TCP port on 127.0.0.1 that nothing listens on at the moment of the call; 0 when none.
int FreeLoopbackPort();
// The Python interpreter with the system's packages (python3-pyftpdlib is installed for the
// system's /usr/bin/python3, not for one earlier on the PATH).
std::string SystemPython();

} // namespace test
