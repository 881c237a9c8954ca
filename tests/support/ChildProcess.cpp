#include "support/ChildProcess.h"

#include "support/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test {

void RunRoleIfChild(const char* variable, int (*run)(const std::string& role)) {
    if (const char* role = std::getenv(variable)) {
        std::_Exit(run(role));
    }
}

pid_t SpawnRole(const char* variable, const std::string& role, int notifyFd, int stderrFd) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    env.push_back(std::string(variable) + "=" + role);
    std::vector<char*> envp;
    for (auto& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (notifyFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, notifyFd, 3);
    }
    if (stderrFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    }
    char name[] = "test-child";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string RunRoleCapturingStderr(const char* variable, const std::string& role,
                                   const std::filesystem::path& scratch, int& status) {
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        status = -1;
        return {};
    }
    const pid_t child = SpawnRole(variable, role, -1, fd);
    ::close(fd);
    status = child > 0 ? WaitChild(child) : -1;
    return ReadFileBytes(scratch);
}

} // namespace test
