// Keys as the editor's library gets them: a key tapped between two of its frames must be
// seen down for one frame, every change of a slow frame must be seen in a frame of its own
// and in order, while slow presses and held keys pass straight through.
#include "editor/ui/QuickTaps.h"

#include <string>
#include <vector>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {

class QuickTapTest : public ::testing::Test {
protected:
    void key(int code, int action) { keeper.keyEvent(code, 7, action, 0, sink); }
    void frame()
    {
        keeper.frameStarts(sink);
        seen.push_back("|");
    }

    QuickTapKeeper keeper;
    std::vector<std::string> seen;
    QuickTapKeeper::Sink sink = [this](int code, int scancode, int action, int) {
        EXPECT_EQ(scancode, 7);
        seen.push_back(std::to_string(code) + (action == GLFW_PRESS ? "+" : action == GLFW_RELEASE ? "-" : "r"));
    };
};

TEST_F(QuickTapTest, ATapWithinOneFrameIsReleasedOnlyAfterAFrameHasSeenItDown)
{
    key(GLFW_KEY_ENTER, GLFW_PRESS);
    key(GLFW_KEY_ENTER, GLFW_RELEASE);
    frame();
    frame();
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"257+", "|", "257-", "|", "|"}));
}

TEST_F(QuickTapTest, SlowPressesRepeatsAndOtherKeysPassStraightThrough)
{
    key(GLFW_KEY_A, GLFW_PRESS);
    frame();
    key(GLFW_KEY_A, GLFW_REPEAT);
    key(GLFW_KEY_A, GLFW_RELEASE);
    key(GLFW_KEY_B, GLFW_RELEASE);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"65+", "|", "65r", "65-", "66-", "|"}));
}

TEST_F(QuickTapTest, APressAgainBeforeTheLibrarySawTheReleaseIsAPressOfItsOwn)
{
    key(GLFW_KEY_BACKSPACE, GLFW_PRESS);
    key(GLFW_KEY_BACKSPACE, GLFW_RELEASE);
    frame();
    key(GLFW_KEY_BACKSPACE, GLFW_PRESS);
    frame();
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"259+", "|", "259-", "|", "259+", "|"}));
    // Its own release, after a frame of its own, goes through at once.
    key(GLFW_KEY_BACKSPACE, GLFW_RELEASE);
    EXPECT_EQ(seen.back(), "259-");
}

TEST_F(QuickTapTest, EveryTapOfASlowFrameIsSeenInOrderOneChangePerFrame)
{
    // Three taps of one key and one of another, all between two frames.
    for (int tap = 0; tap < 3; ++tap) {
        key(GLFW_KEY_U, GLFW_PRESS);
        key(GLFW_KEY_U, GLFW_RELEASE);
    }
    key(GLFW_KEY_R, GLFW_PRESS);
    key(GLFW_KEY_R, GLFW_RELEASE);
    for (int index = 0; index < 6; ++index) {
        frame();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"85+", "82+", "|", "85-", "82-", "|", "85+", "|", "85-", "|", "85+",
                                              "|", "85-", "|"}));
}

TEST_F(QuickTapTest, AReleaseAndPressWithinOneFrameOfAHeldKeyIsSeenUpThenDown)
{
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    frame();
    frame();
    key(GLFW_KEY_SPACE, GLFW_RELEASE);
    key(GLFW_KEY_SPACE, GLFW_PRESS);
    frame();
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"32+", "|", "|", "32-", "|", "32+", "|"}));
}

}  // namespace
