// Waits for a program the test started (fork and exec) to end, with a time limit, so that
// a program that never ends fails its test instead of hanging the suite.
#pragma once

#include <chrono>
#include <csignal>
#include <thread>

#include <sys/types.h>
#include <sys/wait.h>

namespace TestSupport {

// The child's exit status; 128 + the signal's number when a signal ended it; -1 when it
// did not end within the limit, and it is killed then. Either way the child is reaped.
inline int waitForChildExit(pid_t child, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

}  // namespace TestSupport
