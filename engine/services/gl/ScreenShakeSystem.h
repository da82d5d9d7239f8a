// Shakes the whole picture by moving the graphics system's camera offset: every frame each
// queued shake advances on the game clock and the sum of their displacements becomes the
// offset. The player queues a shake when hit; the key V queues a test shake.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/System.h"

namespace GL {
class GraphicsSystem;
}

struct Shake {
    glm::vec2 offset{0.0f, 0.0f};
    float duration = 0.0f;
    float elapsed = 0.0f;
};

class ScreenShakeSystem : public Core::System<> {
public:
    ScreenShakeSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<GL::GraphicsSystem> graphics);

    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "ScreenShakeSystem"; }

    void update();

    // The displacement factor of a shake u = pi * elapsed / duration into its course:
    // briefly against the offset, then with it, back to 0 at u = pi.
    static float strength(float u);

    std::shared_ptr<GL::GraphicsSystem> m_graphics;
    std::vector<Shake> shakes;

    // Whether the test key (V) was pressed this frame with keyboard input enabled. The
    // composition root connects it to the input state; unset, no test shake is queued.
    std::function<bool()> m_testShakePressed;
};
