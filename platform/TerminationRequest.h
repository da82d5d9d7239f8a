// A polite stop asked for from outside the game (SIGTERM, SIGINT, SIGHUP when its terminal
// closes): the request is only noted, and the frame loop ends at its next check so shutdown
// runs in full.
#pragma once

namespace Platform {

// Routes the termination signals to the request flag. Call once, early in main.
void installTerminationRequest();

bool terminationRequested();

}  // namespace Platform
