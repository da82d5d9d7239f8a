#include "platform/TerminationRequest.h"

#include <csignal>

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
}

bool terminationRequested() { return requested != 0; }

}  // namespace Platform
