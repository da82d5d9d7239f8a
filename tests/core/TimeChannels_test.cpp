/*
 * Checks the process-wide time channels. getDeltaTime returns frameTime multiplied by a channel's
 * scale, and both it and setTimeScale grow the timeChannels list on demand. A channel first read
 * through getDeltaTime gets scale 1, while slots passed over on the way stay unset. The list never
 * shrinks, and a channel number no vector can reach throws std::length_error with the list left as
 * it was.
 */
#include "engine/core/TimeChannels.h"

#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// The channels are process-wide; each test starts from an empty list and puts back what it found.
class TimeChannelsTest : public ::testing::Test {
protected:
    // Saving before clearing, and restoring in the destructor, keeps these globals from leaking
    // between this suite and any other test in the process.
    TimeChannelsTest() : m_savedFrameTime(frameTime), m_savedChannels(timeChannels) {
        frameTime = 0.0;
        timeChannels.clear();
    }
    ~TimeChannelsTest() override {
        frameTime = m_savedFrameTime;
        timeChannels = m_savedChannels;
    }

private:
    double m_savedFrameTime;
    std::vector<TimeChannel> m_savedChannels;
};

}  // namespace

TEST_F(TimeChannelsTest, BeforeTheFirstFrameEveryChannelGivesZero) {
    EXPECT_EQ(getDeltaTime(0), 0.0);
    EXPECT_EQ(getDeltaTime(1), 0.0);
    EXPECT_EQ(getDeltaTime(7), 0.0);
}

TEST_F(TimeChannelsTest, AskingForAChannelGrowsTheListAndGivesItScaleOne) {
    frameTime = 0.25;
    EXPECT_EQ(getDeltaTime(5), 0.25);
    ASSERT_EQ(timeChannels.size(), 6u);
    EXPECT_EQ(timeChannels[5], TimeChannel(1.0));
    for (int channel = 0; channel < 5; ++channel) {
        EXPECT_FALSE(timeChannels[channel].has_value()) << channel;
    }

    timeChannels[5] = 3.0;
    EXPECT_EQ(getDeltaTime(2), 0.25);
    EXPECT_EQ(timeChannels.size(), 6u);
    EXPECT_EQ(timeChannels[2], TimeChannel(1.0));
    EXPECT_EQ(timeChannels[5], TimeChannel(3.0));
    // Channel 5 now scales by 3, so 0.25 * 3 gives 0.75.
    EXPECT_EQ(getDeltaTime(5), 0.75);
}

TEST_F(TimeChannelsTest, AStoppedGameClockLeavesOtherChannelsRunning) {
    frameTime = 0.016;
    setTimeScale(0, 0.0);
    EXPECT_EQ(getDeltaTime(0), 0.0);
    EXPECT_EQ(getDeltaTime(1), 0.016);

    setTimeScale(0, 1.0);
    EXPECT_EQ(getDeltaTime(0), 0.016);
}

TEST_F(TimeChannelsTest, SettingAScaleGrowsTheListButNeverShrinksIt) {
    frameTime = 2.0;
    setTimeScale(3, 0.5);
    ASSERT_EQ(timeChannels.size(), 4u);
    EXPECT_FALSE(timeChannels[0].has_value());
    EXPECT_EQ(getDeltaTime(3), 1.0);

    // Reading channel 6 grows the list to 7. Setting channel 1 afterwards must not cut it back,
    // and 2.0 * 2.0 gives 4.0.
    getDeltaTime(6);
    setTimeScale(1, 2.0);
    EXPECT_EQ(timeChannels.size(), 7u);
    EXPECT_EQ(getDeltaTime(1), 4.0);
    EXPECT_EQ(getDeltaTime(6), 2.0);
}

TEST_F(TimeChannelsTest, AChannelNumberNoListCanHoldIsRefused) {
    const unsigned long long largest = std::numeric_limits<unsigned long long>::max();
    EXPECT_THROW(getDeltaTime(largest), std::length_error);
    EXPECT_THROW(setTimeScale(largest, 1.0), std::length_error);
    EXPECT_TRUE(timeChannels.empty());
}
