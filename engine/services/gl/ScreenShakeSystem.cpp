/*
 * Runs the shake update in the update phase only: it may queue a test shake, advances each
 * unfinished shake by the frame time, sums their weighted offsets and writes the sum to the
 * graphics system's camera offset.
 */
#include "engine/services/gl/ScreenShakeSystem.h"

#include <cmath>
#include <random>

#include "engine/core/TimeChannels.h"
#include "engine/services/gl/GraphicsSystem.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;

float randomAngle() {
    std::random_device device;
    std::mt19937 generator(device());
    return static_cast<float>(std::generate_canonical<double, 53>(generator)) * twoPi;
}

}  // namespace

ScreenShakeSystem::ScreenShakeSystem(std::shared_ptr<Core::EntityManager> entityManager,
                                     std::shared_ptr<GL::GraphicsSystem> graphics)
    : Core::System<>(std::move(entityManager)), m_graphics(std::move(graphics)) {}

Core::SystemStatus ScreenShakeSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

// At u = pi/2 this gives 1 * 0.87; below u = 0.7 it is negative.
float ScreenShakeSystem::strength(float u) { return std::sin(u) * (u - 0.7f); }

void ScreenShakeSystem::update() {
    if (m_testShakePressed && m_testShakePressed()) {
        const float angle = randomAngle();
        shakes.push_back(Shake{glm::vec2(0.2f * std::cos(angle), 0.2f * std::sin(angle)), 0.1f, 0.0f});
    }
    // When every shake has run out, they are dropped on a pass that still writes a zero sum, so
    // the offset is left at zero before the list empties and this return starts skipping.
    if (shakes.empty()) return;

    glm::vec2 sum(0.0f, 0.0f);
    std::vector<Shake> running;
    running.reserve(shakes.size());
    for (Shake& shake : shakes) {
        if (shake.elapsed >= shake.duration) continue;
        shake.elapsed = static_cast<float>(static_cast<double>(shake.elapsed) + getDeltaTime(0));
        const float u = pi * shake.elapsed / shake.duration;
        sum += strength(u) * shake.offset;
        running.push_back(shake);
    }
    shakes = std::move(running);

    // A fullscreen picture does not shake; it is held centred rather than left at the
    // last windowed displacement.
    m_graphics->m_cameraOffset = m_graphics->isFullscreen() ? glm::vec2(0.0f, 0.0f) : sum;
}
