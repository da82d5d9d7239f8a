// Turns the window's keyboard, mouse-button and cursor events into the global input
// state of InputState.h, and owns two global keys: the grave accent switches keyboard
// and mouse input off and on, F11 switches between windowed and fullscreen display.
// It must be first in the run list so its frame-start step runs before every reader.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/System.h"

struct GLFWwindow;

namespace GL {
class GraphicsSystem;
}

class InputManager : public Core::System<> {
public:
    InputManager(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<GL::GraphicsSystem> graphics);

    // Phase 1 installs the callbacks on the graphics system's window (which phase 0
    // created), phase 2 is the frame-start step. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Input Manager"; }

private:
    std::shared_ptr<GL::GraphicsSystem> m_graphics;
};

// The frame-start step over the global state: the grave-accent toggle, F11 (which
// calls toggleFullscreen while inputs are enabled), the end of held-back quick-tap
// releases, then the copy into the last-frame arrays.
void inputFrameStart(const std::function<void()>& toggleFullscreen);

// GLFW callbacks; the window, scan code and modifiers are ignored.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
void cursorPosCallback(GLFWwindow* window, double x, double y);
