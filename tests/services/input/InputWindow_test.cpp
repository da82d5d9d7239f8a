// The input manager on a real window: events sent by the X server (xdotool through
// XTEST, as a player's keyboard would) reach the global state through the callbacks
// installed in phase 1 and the graphics system's event poll in phase 3.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/EntityManager.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/input/InputManager.h"
#include "engine/services/input/InputState.h"
#include "tests/support/XvfbDisplay.h"

namespace {

class InputWindow : public testing::Test {
protected:
    void SetUp() override
    {
        resetInputState();
        m_display = std::make_unique<TestSupport::XvfbDisplay>();
        addDataModelContainers(*m_entities);
        GL::registerGraphicsContainers(*m_entities);
        m_graphics = std::make_shared<GL::GraphicsSystem>(m_entities, std::make_shared<TransformSystem>(m_entities));
        m_graphics->m_windowSize = {160, 90};
        m_graphics->m_frameRateCap = 0.0;
        ASSERT_EQ(m_graphics->run(Core::Phases::Initialize), Core::SystemStatus::Continue);
        m_input = std::make_shared<InputManager>(m_entities, m_graphics);
        m_input->run(Core::Phases::AfterFirstLoad);
        // Without a window manager the pointer decides which window gets the keys.
        xdotool("mousemove --sync 40 30");
    }

    void TearDown() override
    {
        if (m_graphics)
            m_graphics->run(Core::Phases::Shutdown);
        resetInputState();
    }

    static void xdotool(const std::string& arguments)
    {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // The input manager's frame start, then the window's poll, as the run list orders them.
    void frame()
    {
        m_input->run(Core::Phases::FrameStart);
        m_graphics->run(Core::Phases::Update);
    }

    // Frames until the condition holds after a poll; false after two seconds.
    bool framesUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (condition())
                return true;
            glfwWaitEventsTimeout(0.01);
        }
        return false;
    }

    std::shared_ptr<Core::EntityManager> m_entities = std::make_shared<Core::EntityManager>();
    std::unique_ptr<TestSupport::XvfbDisplay> m_display;
    std::shared_ptr<GL::GraphicsSystem> m_graphics;
    std::shared_ptr<InputManager> m_input;
};

TEST_F(InputWindow, TapsClicksAndTheCursorReachTheGlobalState)
{
    ASSERT_TRUE(framesUntil([] { return cursorX > 0.0 && cursorY > 0.0; }));

    ControlsState controls(defaultBindings());
    // Press and release arrive together; the tap still shows as one pressed frame.
    xdotool("key space");
    ASSERT_TRUE(framesUntil([] { return keysDown[GLFW_KEY_SPACE] != 0 && keysDownLastFrame[GLFW_KEY_SPACE] == 0; }));
    updateControls(&controls);
    EXPECT_EQ(controls.state(ControlAction::Ok), ActionState::PressedThisFrame);
    ASSERT_TRUE(framesUntil([] { return keysDown[GLFW_KEY_SPACE] == 0; }));

    xdotool("click 1");
    ASSERT_TRUE(framesUntil([] { return mouseButtonsDown[0] != 0 && mouseButtonsDownLastFrame[0] == 0; }));
    ASSERT_TRUE(framesUntil([] { return mouseButtonsDown[0] == 0; }));
}

TEST_F(InputWindow, F11SwitchesToFullscreenAndBack)
{
    xdotool("key F11");
    ASSERT_TRUE(framesUntil([this] { return m_graphics->isFullscreen(); }));
    xdotool("key F11");
    ASSERT_TRUE(framesUntil([this] { return !m_graphics->isFullscreen(); }));
}

}  // namespace
