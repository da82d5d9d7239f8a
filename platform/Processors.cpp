#include "platform/Processors.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include <sched.h>

namespace Platform {

namespace {

std::size_t machineProcessorCount() { return std::max(std::thread::hardware_concurrency(), 1u); }

}  // namespace

std::size_t usableProcessorCount() {
    // The mask is as wide as the kernel's processor numbering, which can exceed the fixed
    // cpu_set_t; the call says so with EINVAL, and a wider set is tried.
    for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        const bool tooNarrow = result != 0 && errno == EINVAL;
        CPU_FREE(set);
        if (result == 0) return count > 0 ? static_cast<std::size_t>(count) : 1;
        if (!tooNarrow) break;
    }
    return machineProcessorCount();
}

}  // namespace Platform
