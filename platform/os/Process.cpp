// Starting another program and waiting for its end. The program is named by its full path: a
// bare name would be looked up in folders the caller does not control.
#include "platform/os/Os.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

extern char** environ;

namespace plat {

ProcessId StartProcess(const std::string& path, const std::vector<std::string>& environment) {
    if (path.empty() || path.front() != '/') {
        std::cerr << "StartProcess: " << path << " is not an absolute path\n";
        return 0;
    }
    std::vector<char*> variables;
    variables.reserve(environment.size() + 1);
    for (const std::string& variable : environment) variables.push_back(const_cast<char*>(variable.c_str()));
    variables.push_back(nullptr);
    char* arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    // The C library reports a program that cannot be run (missing, not executable) here, not
    // through a child that ends at once.
    if (posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, variables.data()) != 0) return 0;
    return static_cast<ProcessId>(child);
}

int WaitProcess(ProcessId process) {
    if (process <= 0) return -1;
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(static_cast<pid_t>(process), &status, 0);
    } while (ended < 0 && errno == EINTR);
    if (ended != static_cast<pid_t>(process)) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

ProcessId CurrentProcessId() { return static_cast<ProcessId>(getpid()); }

std::vector<std::string> GetEnvironment() {
    std::vector<std::string> variables;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
        variables.emplace_back(*variable);
    }
    return variables;
}

}  // namespace plat
