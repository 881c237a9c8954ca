#include "support/KilledSave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

namespace {

// Wider than today's names ("<target>.<pid>.<6 random>.tmp"), so that a temporary file of
// any naming the writers ever had is found.
bool IsTempName(const std::string& name) {
    return name.find(".tmp") != std::string::npos;
}

// Waits for a write to a temporary file in the watched folder; false after a minute without
// one (a safety net for a broken child, not a measure of speed).
bool WaitForTempWrite(int watch) {
    alignas(inotify_event) char buf[8192];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            continue;
        }
        const ssize_t n = ::read(watch, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
            if ((ev->mask & IN_MODIFY) && ev->len > 0 && IsTempName(ev->name)) {
                return true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        }
    }
    return false;
}

} // namespace

std::vector<std::string> TempNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (IsTempName(name)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> KillWhileSaving(const std::filesystem::path& folder,
                                         const std::function<bool()>& save, int attempts) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_MODIFY) < 0) {
            ADD_FAILURE() << "inotify: " << std::strerror(errno);
            if (watch >= 0) {
                ::close(watch);
            }
            return {};
        }
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(watch);
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            return {};
        }
        if (child == 0) {
            while (save()) {
            }
            ::_exit(1);
        }
        const bool writing = WaitForTempWrite(watch);
        ::close(watch);
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (!writing || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            ADD_FAILURE() << "the saving child failed by itself or never wrote (status " << status
                          << ")";
            return {};
        }
        std::vector<std::string> left = TempNames(folder);
        if (!left.empty()) {
            return left;
        }
    }
    return {};
}

} // namespace test
