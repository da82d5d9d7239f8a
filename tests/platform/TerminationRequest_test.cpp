// Each signal that asks the game to stop is only noted: the process lives on to shut down
// in full. Each case runs in a child process, for the request cannot be taken back.
#include "platform/TerminationRequest.h"
#include "tests/support/HeldBackSignal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `noted` in a child process, which ends with 0 when it returned true.
void expectTrueInAChild(bool (*noted)(int), int signal, const char* failure) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(noted(signal) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << failure;
}

TEST(TerminationRequest, TermIntAndHangUpAreNotedAndLeaveTheProcessRunning) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(strsignal(signal)));
        expectTrueInAChild(
            [](int sent) {
                Platform::installTerminationRequest();
                const bool before = Platform::terminationRequested();
                std::raise(sent);
                return !before && Platform::terminationRequested();
            },
            signal, "the request was not noted");
    }
}

TEST(TerminationRequest, ARequestHeldBackByAnInheritedBlockIsNotedOnceInstalled) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(strsignal(signal)));
        expectTrueInAChild(
            [](int sent) {
                // As a parent that blocks the signal leaves it to the program it starts.
                TestSupport::sendHeldBackSignal(sent);
                const bool before = Platform::terminationRequested();
                Platform::installTerminationRequest();
                return !before && Platform::terminationRequested();
            },
            signal, "the held-back request was not noted");
    }
}

}  // namespace
