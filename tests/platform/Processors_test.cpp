// The processors counted are those of the affinity mask. Each narrowed mask is set on a
// thread of its own, so the test program's other threads keep theirs.
#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

std::vector<int> allowedProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> allowed;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return allowed;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &set)) allowed.push_back(processor);
    }
    return allowed;
}

TEST(Processors, TheCountFollowsTheAffinityMask) {
    const std::vector<int> allowed = allowedProcessors();
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(Platform::usableProcessorCount(), allowed.size());

    for (const std::size_t narrowed : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (narrowed > allowed.size()) break;
        SCOPED_TRACE(narrowed);
        bool set = false;
        std::size_t counted = 0;
        std::thread([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (std::size_t index = 0; index < narrowed; ++index) CPU_SET(allowed[index], &mask);
            set = sched_setaffinity(0, sizeof(mask), &mask) == 0;
            counted = Platform::usableProcessorCount();
        }).join();
        ASSERT_TRUE(set);
        EXPECT_EQ(counted, narrowed);
    }
}

}  // namespace
