/*
 * Moves the start screen's logo and buttons each frame by the game clock's step: the logo falls
 * under its gravity and bounces at its rest height, and each button closes on its target x
 * exponentially.
 */
#include "app/TitleMenuAnimation.h"

#include <cmath>
#include <optional>

#include "app/MenuComponents.h"
#include "engine/core/ComponentContainer.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/services/physics/PhysicComponent.h"

namespace {

constexpr float logoWobble = 0.03f;

void animateLogo(Core::EntityManager& entities, float deltaTime) {
    Core::ComponentContainer<Transform>& transforms = *entities.getTable<Transform>();
    Core::ComponentContainer<PhysicComponent>& bodies = *entities.getTable<PhysicComponent>();
    entities.getTable<TavoraLogo>()->forEach([&](Core::EntityId entity, TavoraLogo& logo) {
        const std::optional<Transform*> transform = transforms.get(entity);
        const std::optional<PhysicComponent*> body = bodies.get(entity);
        // A true return ends the walk, so only the first logo is looked at.
        if (!transform || !body) return true;
        glm::vec2& position = (*transform)->m_pos;
        glm::vec2& velocity = (*body)->m_vel;
        if (!logo.started) {
            logo.restY = position.y;
            logo.started = true;
            position.y += logo.dropHeight;
        }
        // Below its rest height the logo is put back on it and sent upward at bounce times its
        // speed: falling at 4 with bounce 0.5, it leaves at 2.
        if (logo.restY > position.y) {
            velocity.y = std::fabs(velocity.y) * logo.bounce;
            position.y = logo.restY;
        }
        velocity.y -= deltaTime * logo.gravity;
        (*transform)->m_rotation = static_cast<float>(std::sin(totalTime)) * logoWobble;
        return true;
    });
}

void slideButtons(Core::EntityManager& entities, float deltaTime) {
    Core::ComponentContainer<Transform>& transforms = *entities.getTable<Transform>();
    entities.getTable<MenuButtonBehavior>()->forEach([&](Core::EntityId entity, MenuButtonBehavior& button) {
        const std::optional<Transform*> transform = transforms.get(entity);
        // False goes on through the rest, so every button with a Transform slides.
        if (!transform) return false;
        if (!button.started) {
            button.targetX = (*transform)->m_pos.x;
            button.started = true;
        }
        // Time grows before use, so the first frame already draws the button a step in; at
        // decayBase 0.1, one second leaves a button that began 4 left of targetX 0.4 left.
        button.time += deltaTime;
        (*transform)->m_pos.x =
            button.targetX - std::pow(button.decayBase, button.time) * std::fabs(button.referenceX - button.targetX);
        return false;
    });
}

}  // namespace

Core::SystemStatus tavoraMenuAnimSystem(std::shared_ptr<Core::EntityManager> entities) {
    const float deltaTime = static_cast<float>(getDeltaTime(gameChannel));
    animateLogo(*entities, deltaTime);
    slideButtons(*entities, deltaTime);
    return Core::SystemStatus::Continue;
}
