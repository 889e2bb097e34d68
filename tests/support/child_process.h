#pragma once
// Runs a piece of a test in a child process of its own (a limit, a filter or
// a fault that must not reach the test program), and brings back how it
// ended and what it said.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace test_support {

struct ChildEnd {
    int exitCode = -1;  // -1 when a signal ended it (an abort)
    std::string said;   // what the body wrote to its text, then how a signal ended it
};

// `body(said)` runs in the child, which ends with its result; what it wrote
// to `said` comes back whole.
template <class Body>
ChildEnd inChildProcess(Body body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {-1, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string said;
        const int code = body(said);
        (void)!::write(pipeFds[1], said.data(), said.size());
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        end.said.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status))
        end.said += "\nended by signal " + std::to_string(WTERMSIG(status));
    return end;
}

}  // namespace test_support
