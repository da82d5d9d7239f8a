// A signal sent to the calling process while it blocks it: it stays pending, and a program
// started from here with exec inherits both the block and the pending signal, as a program
// started by a parent that blocks it would. The program gets it once it unblocks it.
#pragma once

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace TestSupport {

inline void sendHeldBackSignal(int signal) {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, nullptr);
    kill(getpid(), signal);
}

}  // namespace TestSupport
