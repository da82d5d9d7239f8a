/*
 * These tests drive ScreenShakeSystem against the test scene's graphics system without opening a
 * window. SetUp fixes each frame at 0.02 s with time-scale channel 0 at 1. Tests push shakes
 * straight into the system's public list and read the camera offset it writes. Each Shake holds an
 * offset, a duration and the time already elapsed, and its phase is pi times elapsed over
 * duration.
 */
#include "engine/services/gl/ScreenShakeSystem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/TimeChannels.h"
#include "tests/services/gl/GraphicsTestScene.h"

namespace {

// No window is needed: the shake only moves the graphics system's camera offset.
class ScreenShakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        frameTime = 0.02;
        // The frame time and time scale are global. TearDown resets the frame time, and any test
        // that changes the scale sets it back itself.
        setTimeScale(0, 1.0);
        shake = std::make_shared<ScreenShakeSystem>(scene.m_entities, scene.m_graphics);
    }
    void TearDown() override { frameTime = 0.0; }

    glm::vec2 offset() const { return scene.m_graphics->m_cameraOffset; }

    GlTest::Scene scene;
    std::shared_ptr<ScreenShakeSystem> shake;
};

TEST_F(ScreenShakeTest, TheStrengthCurvePullsThenPushesAndEndsAtZero) {
    EXPECT_FLOAT_EQ(ScreenShakeSystem::strength(0.0f), 0.0f);
    EXPECT_LT(ScreenShakeSystem::strength(0.5f), 0.0f);
    // The curve starts at 0, dips below zero early, peaks near 1.21 around a phase of 2.17 and is
    // back at 0 at pi.
    EXPECT_NEAR(ScreenShakeSystem::strength(2.17f), 1.21f, 0.01f);
    EXPECT_NEAR(ScreenShakeSystem::strength(3.1415927f), 0.0f, 1e-5f);
}

TEST_F(ScreenShakeTest, QueuedShakesAreSummedAdvancedAndRemoved) {
    shake->shakes.push_back(Shake{{1.0f, 0.0f}, 0.1f, 0.0f});
    shake->shakes.push_back(Shake{{0.0f, 1.0f}, 0.05f, 0.0f});
    shake->run(Core::Phases::Update);
    // After one 0.02 s frame, the 0.1 s shake is at phase pi * 0.2 along x, and the 0.05 s one is
    // at pi * 0.4 along y.
    const float first = ScreenShakeSystem::strength(3.1415927f * 0.02f / 0.1f);
    const float second = ScreenShakeSystem::strength(3.1415927f * 0.02f / 0.05f);
    EXPECT_NEAR(offset().x, first, 1e-5f);
    EXPECT_NEAR(offset().y, second, 1e-5f);

    for (int frame = 0; frame < 2; ++frame) shake->update();  // the second passes its end (0.06 s)
    // Three frames take the 0.05 s shake to 0.06 s, past its end, and the fourth removes it; by
    // then the 0.1 s shake is at 0.08 s.
    shake->update();                                          // and is removed; the first still moves
    EXPECT_EQ(shake->shakes.size(), 1u);
    EXPECT_EQ(offset().y, 0.0f);
    EXPECT_NEAR(offset().x, ScreenShakeSystem::strength(3.1415927f * 0.08f / 0.1f), 1e-4f);

    while (!shake->shakes.empty()) shake->update();
    EXPECT_EQ(offset(), glm::vec2(0.0f, 0.0f)) << "the last removal puts the camera back";
    scene.m_graphics->m_cameraOffset = {0.3f, 0.3f};
    shake->update();
    EXPECT_EQ(offset(), glm::vec2(0.3f, 0.3f)) << "with no shakes the offset is left alone";
}

TEST_F(ScreenShakeTest, PausedShakesHoldTheirDisplacement) {
    // The shake is already 0.04 s into 0.1 s, so its phase is pi * 0.4. With the time scale at
    // zero, no time passes between the two updates, and the offset stays the same.
    shake->shakes.push_back(Shake{{1.0f, 0.0f}, 0.1f, 0.04f});
    setTimeScale(0, 0.0);
    shake->update();
    const glm::vec2 held = offset();
    shake->update();
    EXPECT_EQ(offset(), held);
    EXPECT_NEAR(held.x, ScreenShakeSystem::strength(3.1415927f * 0.4f), 1e-5f);
    setTimeScale(0, 1.0);
}

TEST_F(ScreenShakeTest, FullscreenKeepsTheCameraCentred) {
    // In fullscreen the offset is forced to zero, which overwrites both the preset offset and the
    // shake.
    scene.m_graphics->m_fullscreen = true;
    scene.m_graphics->m_cameraOffset = {0.2f, 0.1f};
    shake->shakes.push_back(Shake{{1.0f, 1.0f}, 0.1f, 0.0f});
    shake->update();
    EXPECT_EQ(offset(), glm::vec2(0.0f, 0.0f));
    scene.m_graphics->m_fullscreen = false;
}

TEST_F(ScreenShakeTest, TheTestKeyQueuesAShortShakeOfFixedStrength) {
    bool pressed = true;
    // The key is read through a swappable callback. One press queues a 0.1 s shake whose offset
    // has length 0.2; at the next update that shake is only 0.04 s in, so a size of 1 means
    // nothing new was queued.
    shake->m_testShakePressed = [&pressed] { return pressed; };
    shake->update();
    pressed = false;
    ASSERT_EQ(shake->shakes.size(), 1u);
    EXPECT_FLOAT_EQ(shake->shakes[0].duration, 0.1f);
    EXPECT_NEAR(std::hypot(shake->shakes[0].offset.x, shake->shakes[0].offset.y), 0.2f, 1e-5f);
    shake->update();
    EXPECT_EQ(shake->shakes.size(), 1u) << "a held key queues nothing more";
}

}  // namespace
