// Destroys entities after a delay and fades them out meanwhile. Only components switched
// on (`active`) with a non-zero `timer` count down, by the game clock, so the countdown
// and the fade stand still while the game is paused. An entity is destroyed in the first
// frame that finds its `remaining` at or below 0, one frame after the countdown ran out;
// runs last in the frame, so every other system still saw the entity whole.
// With `fade`, the entity's ColorComponent alpha is the share of the delay still left
// (remaining / timer, within 0 and 1): a fade-out always starts opaque and ends clear,
// whatever its length.
#pragma once

#include "engine/core/System.h"
#include "engine/data/ColorComponent.h"
#include "game/DeleteObjectComponent.h"

#include <memory>

// The alpha of a fading entity with this much of its delay left.
float fadeAlpha(const DeleteObjectComponent& component);

class DeleteObjectSystem : public Core::System<DeleteObjectComponent, ColorComponent> {
public:
    explicit DeleteObjectSystem(std::shared_ptr<Core::EntityManager> entities);

    // Phase 3 counts down by getDeltaTime(0); other phases do nothing.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Delete Object System"; }

    void update(double deltaTime);
};
