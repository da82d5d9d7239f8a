#include "engine/core/WorkerThreads.h"

#include <gtest/gtest.h>

#include "engine/core/ParallelJsonArray.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

// A load's helpers follow the processors the program may run on, as it was told them, not
// the machine's count: on one processor the caller works alone.
TEST(WorkerThreadsTest, ALoadHasAHelperForEachUsableProcessorBesidesTheCallersUpToSeven)
{
    const std::size_t before = Core::usableProcessors();
    struct Case {
        std::size_t processors;
        std::size_t helpers;
    };
    for (const Case each : {Case{1, 0}, Case{2, 1}, Case{7, 6}, Case{8, 7}, Case{64, 7}}) {
        SCOPED_TRACE(each.processors);
        Core::setUsableProcessors(each.processors);
        EXPECT_EQ(Core::usableProcessors(), each.processors);
        EXPECT_EQ(Core::loadHelpers(), each.helpers);
        EXPECT_EQ(ParallelJsonArray::workerCount(), each.helpers) << "the array reader";
    }
    Core::setUsableProcessors(before);
}

// Every part runs exactly once per call, with or without helpers, call after call.
TEST(WorkerThreadsTest, RunsEveryPartOnceAndReturnsWhenAllAreDone)
{
    for (const std::size_t helpers : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(helpers);
        Core::WorkerThreads threads(helpers);
        EXPECT_LE(threads.helpers(), helpers);
        for (const std::size_t parts : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{500}}) {
            std::vector<std::atomic<int>> runs(parts);
            threads.run(parts, [&](std::size_t part) { ++runs[part]; });
            for (std::size_t part = 0; part < parts; ++part) {
                EXPECT_EQ(runs[part].load(), 1) << "part " << part << " of " << parts;
            }
        }
    }
}

// A failing part does not stop the others; its exception comes out of run() once they are
// done, and the threads serve the next call.
TEST(WorkerThreadsTest, AFailingPartIsRethrownAfterTheOthersFinish)
{
    Core::WorkerThreads threads(3);
    std::atomic<int> finished{0};
    try {
        threads.run(64, [&](std::size_t part) {
            if (part == 5) {
                throw std::runtime_error("part 5 failed");
            }
            ++finished;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "part 5 failed");
    }
    EXPECT_EQ(finished.load(), 63);

    std::atomic<int> again{0};
    threads.run(10, [&](std::size_t) { ++again; });
    EXPECT_EQ(again.load(), 10);
}

} // namespace
