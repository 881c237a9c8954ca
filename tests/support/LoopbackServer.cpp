#include "support/LoopbackServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace test {

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const sockaddr_in addr = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in addr = Loopback(0);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

std::string SystemPython() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::unique_ptr<LoopbackServer> LoopbackServer::Http(const std::filesystem::path& folder) {
    const int port = FreeLoopbackPort();
    std::unique_ptr<LoopbackServer> server(new LoopbackServer("http", port));
    if (port == 0 || !server->Start({SystemPython(), "-m", "http.server", std::to_string(port),
                                     "--bind", "127.0.0.1", "--directory", folder.string()})) {
        return nullptr;
    }
    return server;
}

std::unique_ptr<LoopbackServer> LoopbackServer::Ftp(const std::filesystem::path& folder,
                                                    const std::string& user,
                                                    const std::string& password) {
    const int port = FreeLoopbackPort();
    std::unique_ptr<LoopbackServer> server(new LoopbackServer("ftp", port));
    std::vector<std::string> args = {SystemPython(), "-m", "pyftpdlib",          "-i",
                                     "127.0.0.1",    "-p", std::to_string(port), "-d",
                                     folder.string()};
    if (!user.empty()) {
        args.insert(args.end(), {"-u", user, "-P", password});
    }
    if (port == 0 || !server->Start(args)) {
        return nullptr;
    }
    return server;
}

bool LoopbackServer::Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The servers log every request; the test output stays readable without it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_pid = -1;
        return false;
    }
    // Ready when it accepts a connection; a safety net of a minute for a slow machine, not a
    // measure of speed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1; // ended by itself (the module is missing, the port was taken)
            return false;
        }
        if (Accepts(m_port)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

LoopbackServer::~LoopbackServer() {
    if (m_pid <= 0) {
        return;
    }
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

std::wstring LoopbackServer::Base() const {
    const std::string base = m_scheme + "://127.0.0.1:" + std::to_string(m_port);
    return std::wstring(base.begin(), base.end());
}

} // namespace test
