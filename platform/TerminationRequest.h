// A polite stop asked for from outside the game (SIGTERM, SIGINT, SIGHUP when its terminal
// closes): the request is only noted, and the frame loop ends at its next check so shutdown
// runs in full.
#pragma once

namespace Platform {

// Routes the termination signals to the request flag. Call first thing in main: until then
// the signals end the process on the spot. Signals that the parent process left blocked are
// unblocked, so one sent before the call is noted now instead of never.
void installTerminationRequest();

bool terminationRequested();

}  // namespace Platform
