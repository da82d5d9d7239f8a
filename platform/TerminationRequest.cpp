#include "platform/TerminationRequest.h"

#include <csignal>

#include <signal.h>

namespace Platform {

namespace {

volatile std::sig_atomic_t requested = 0;

void noteTerminationRequest(int) { requested = 1; }

}  // namespace

void installTerminationRequest() {
    std::signal(SIGTERM, noteTerminationRequest);
    std::signal(SIGINT, noteTerminationRequest);
    // The terminal the game was started from went away: by default that ends the process
    // on the spot, and the changed settings with it.
    std::signal(SIGHUP, noteTerminationRequest);
    // A program started with these blocked (a mask inherited from its parent) would keep
    // every request pending and could only be killed.
    sigset_t termination;
    sigemptyset(&termination);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&termination, signal);
    sigprocmask(SIG_UNBLOCK, &termination, nullptr);
}

bool terminationRequested() { return requested != 0; }

}  // namespace Platform
