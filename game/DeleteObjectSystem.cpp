/*
 * Counts active timed deletions down on the game clock, sets the alpha of fading ones, and
 * destroys expired entities in a second pass. run only passes the update phase's delta to update.
 */
#include "game/DeleteObjectSystem.h"

#include "engine/core/TimeChannels.h"

#include <algorithm>
#include <optional>
#include <vector>

float fadeAlpha(const DeleteObjectComponent& component)
{
    // This catches 0, negative and NaN timers, which cannot be divided by; such an entity becomes
    // fully clear at once.
    if (!(component.timer > 0.0f)) {
        return 0.0f;
    }
    // remaining can overshoot below 0 by the last frame's delta. For example, timer 2 and
    // remaining -0.1 give -0.05, which is clamped to 0.
    return std::clamp(component.remaining / component.timer, 0.0f, 1.0f);
}

DeleteObjectSystem::DeleteObjectSystem(std::shared_ptr<Core::EntityManager> entities)
    : Core::System<DeleteObjectComponent, ColorComponent>(std::move(entities))
{
}

Core::SystemStatus DeleteObjectSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Update) {
        update(getDeltaTime(0));
    }
    return Core::SystemStatus::Continue;
}

void DeleteObjectSystem::update(double deltaTime)
{
    Core::ComponentContainer<ColorComponent>& colors = table<ColorComponent>();
    // Destroyed after the walk: destroying removes components from the container walked,
    // and may take owned children with it.
    std::vector<Core::EntityId> expired;
    table<DeleteObjectComponent>().forEach([&](Core::EntityId id, DeleteObjectComponent& component) {
        // A timer of 0 marks an unused component, which is skipped even when active is set.
        if (component.timer == 0.0f || !component.active) {
            return false;
        }
        // This check comes before the subtraction, so an entity whose countdown just ran out stays
        // one more frame at alpha 0.
        if (component.remaining <= 0.0f) {
            expired.push_back(id);
            return false;
        }
        // The subtraction is done in double, because the delta is a double, and the result is
        // narrowed back.
        component.remaining = static_cast<float>(static_cast<double>(component.remaining) - deltaTime);
        if (component.fade) {
            if (std::optional<ColorComponent*> color = colors.get(id)) {
                (*color)->a = fadeAlpha(component);
            }
        }
        return false;
    });
    for (Core::EntityId id : expired) {
        entityManager()->destroyEntity(id);
    }
}
