#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace wek::test
{
/** Runs a program (the first argument) with this process's environment and waits for it; how it
    ended: "status N", "signal N", or why it did not run. */
inline std::string runChildProcess (std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (const auto error = posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
        return "not started: error " + std::to_string (error);
    int status = 0;
    while (waitpid (pid, &status, 0) < 0)
        if (errno != EINTR)
            return "lost";
    if (WIFSIGNALED (status))
        return "signal " + std::to_string (WTERMSIG (status));
    return "status " + std::to_string (WEXITSTATUS (status));
}
} // namespace wek::test
