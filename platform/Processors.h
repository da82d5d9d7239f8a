// How many processors this process may run on: those of its affinity mask (taskset, a
// container's CPU set), which may be far fewer than the machine has. Threads sized by the
// machine's count crowd onto the few processors allowed and slow the work they share.
#pragma once

#include <cstddef>

namespace Platform {

// The processors the calling thread may run on, at least 1; the machine's count when the
// system cannot say.
std::size_t usableProcessorCount();

}  // namespace Platform
