// Each signal that asks the game to stop is only noted: the process lives on to shut down
// in full. Each case runs in a child process, for the request cannot be taken back.
#include "platform/TerminationRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(TerminationRequest, TermIntAndHangUpAreNotedAndLeaveTheProcessRunning) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(strsignal(signal)));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Platform::installTerminationRequest();
            const bool before = Platform::terminationRequested();
            std::raise(signal);
            _exit(!before && Platform::terminationRequested() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the request was not noted";
    }
}

TEST(TerminationRequest, ARequestHeldBackByAnInheritedBlockIsNotedOnceInstalled) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(std::string(strsignal(signal)));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a parent that blocks the signal leaves it to the program it starts.
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, signal);
            sigprocmask(SIG_BLOCK, &held, nullptr);
            std::raise(signal);
            const bool before = Platform::terminationRequested();
            Platform::installTerminationRequest();
            _exit(!before && Platform::terminationRequested() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the held-back request was not noted";
    }
}

}  // namespace
