#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace test {

// Child processes of a test program: the program started again with an environment variable
// naming a role, which the program runs before GoogleTest starts (see RunRoleIfChild) and
// ends with its exit status. The child inherits the environment, so it sees the same
// temporary settings folder as the test that started it.

// Runs the role named by the variable and ends the process with its result, when the
// variable is set; returns otherwise. Call it from the initialiser of a namespace-scope
// object, so that it runs before main:
//   const bool g_child = (test::RunRoleIfChild("ZEL_X_ROLE", RunRole), false);
void RunRoleIfChild(const char* variable, int (*run)(const std::string& role));

// Starts this program again with variable=role added to the environment. notifyFd, when not
// negative, becomes the child's descriptor 3 and stderrFd its descriptor 2. The process id,
// or -1 when it could not be started.
pid_t SpawnRole(const char* variable, const std::string& role, int notifyFd = -1,
                int stderrFd = -1);

// The exit status of a child; 128 + the signal when a signal ended it, -1 on error.
int WaitChild(pid_t pid);

// Runs a role to its end and returns what it wrote to stderr (through the scratch file);
// status gets its exit status.
std::string RunRoleCapturingStderr(const char* variable, const std::string& role,
                                   const std::filesystem::path& scratch, int& status);

} // namespace test
