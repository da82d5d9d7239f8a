/*
 * Wires the graphics system's window to the shared input state and runs the per-frame input step.
 * After the first load, GLFW callbacks forward key and mouse-button events to the recorders and
 * store the cursor position. Each frame start runs inputFrameStart, which reads its toggle keys,
 * ends deferred releases, and then copies the current arrays into the last-frame ones.
 */
#include "engine/services/input/InputManager.h"

#include <GLFW/glfw3.h>

#include "engine/core/Logger.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/InputState.h"

namespace {

// A key counts as pressed when it is down now but was up in the copy taken at the previous frame
// start.
bool pressedThisFrame(int key)
{
    const auto index = static_cast<std::size_t>(key);
    return keysDown[index] != 0 && keysDownLastFrame[index] == 0;
}

}  // namespace

InputManager::InputManager(std::shared_ptr<Core::EntityManager> entityManager,
                           std::shared_ptr<GL::GraphicsSystem> graphics)
    : Core::System<>(std::move(entityManager)), m_graphics(std::move(graphics))
{
}

Core::SystemStatus InputManager::run(Core::Phase phase)
{
    if (phase == Core::Phases::AfterFirstLoad) {
        if (m_graphics && m_graphics->m_window != nullptr) {
            glfwSetKeyCallback(m_graphics->m_window, keyCallback);
            glfwSetMouseButtonCallback(m_graphics->m_window, mouseButtonCallback);
            glfwSetCursorPosCallback(m_graphics->m_window, cursorPosCallback);
        } else {
            logError.log("Input Manager has no window to listen to; keyboard and mouse will not work");
        }
        keysDown.fill(0);
        keysDownLastFrame.fill(0);
    } else if (phase == Core::Phases::FrameStart) {
        inputFrameStart([this] {
            if (m_graphics && m_graphics->m_window != nullptr)
                m_graphics->setFullscreen(!m_graphics->isFullscreen());
        });
    }
    return Core::SystemStatus::Continue;
}

void inputFrameStart(const std::function<void()>& toggleFullscreen)
{
    // These keys are read before deferred releases end, so a quick tap still toggles. The grave
    // accent is checked even while inputs are off, so it can turn them back on.
    if (pressedThisFrame(GLFW_KEY_GRAVE_ACCENT)) {
        logMessage.log(inputsEnabled ? "Inputs Disabled!" : "Inputs Enabled!");
        inputsEnabled = !inputsEnabled;
    }
    if (inputsEnabled && pressedThisFrame(GLFW_KEY_F11) && toggleFullscreen)
        toggleFullscreen();

    applyDeferredReleases();
    keysDownLastFrame = keysDown;
    mouseButtonsDownLastFrame = mouseButtonsDown;
}

void keyCallback(GLFWwindow*, int key, int, int action, int)
{
    recordKeyEvent(key, action);
}

void mouseButtonCallback(GLFWwindow*, int button, int action, int)
{
    recordMouseButtonEvent(button, action);
}

void cursorPosCallback(GLFWwindow*, double x, double y)
{
    cursorX = x;
    cursorY = y;
}
