/*
 * Checks the frame clock the timing system publishes: frame and total time, the clamp on long
 * frames, the clock restart, the C generator seed taken from the clock, and that every phase
 * returns Continue. It uses the hand-moved clock of TimingFixture.
 */
#include "engine/services/time/TimingSystem.h"

#include <cstdlib>

#include "tests/services/time/TimingFixture.h"

namespace {

using FrameClock = TimingFixture;

TEST_F(FrameClock, PublishesFrameTimeAndTotalTime)
{
    frame(0.016);
    // Frame time is the clock difference; total time sums the frames, 0.016 + 0.020 = 0.036.
    // Channel 1, at its scale, reports the last frame.
    EXPECT_DOUBLE_EQ(frameTime, 0.016);
    frame(0.020);
    EXPECT_DOUBLE_EQ(frameTime, 0.020);
    EXPECT_DOUBLE_EQ(totalTime, 0.036);
    EXPECT_DOUBLE_EQ(getDeltaTime(1), 0.020);
}

// Start-up loading, a dragged window or a debugger stop must not arrive as one huge step.
TEST_F(FrameClock, LongFramesAreClamped)
{
    // A 10-second frame is cut to maxFrameTime, and total time grows only by that amount.
    frame(10.0);
    EXPECT_DOUBLE_EQ(frameTime, Core::TimingSystem::maxFrameTime);
    EXPECT_DOUBLE_EQ(totalTime, Core::TimingSystem::maxFrameTime);
}

TEST_F(FrameClock, RestartingTheClockLeavesLoadingOut)
{
    now += 3'000'000'000;  // loading after phase 0
    // Restarting after 3 s of loading makes the next frame measure only its own 0.010.
    timing->restartClock();
    frame(0.010);
    EXPECT_DOUBLE_EQ(frameTime, 0.010);
}

TEST_F(FrameClock, SeedsTheCLibraryGeneratorFromTheLow32BitsOfTheClock)
{
    // The low 32 bits of this value are 12345, so running Initialize again must match
    // srand(12345); the 7 in the high bits is discarded.
    now = (std::int64_t{7} << 32) + 12345;
    timing->run(Core::Phases::Initialize);
    const int drawn = std::rand();
    std::srand(12345);
    EXPECT_EQ(drawn, std::rand());
    EXPECT_TRUE(timing->stopwatch());
}

TEST_F(FrameClock, EveryPhaseContinues)
{
    // Phases 0 through 6 are each run once, and every one returns Continue.
    for (Core::Phase phase = 0; phase <= 6; ++phase)
        EXPECT_EQ(timing->run(phase), Core::SystemStatus::Continue);
    EXPECT_STREQ(timing->name(), "Timing System");
}

}  // namespace
