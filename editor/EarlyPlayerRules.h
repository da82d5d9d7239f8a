// The editor build's player controller: the player walks by the fixed movement keys,
// slows down by 0.2 per carried food, picks food up at a station with the space bar (at
// most five foods; an icon rises above the player on every press) and sees the delivery
// prompt while touching a station or a customer.
#pragma once

#include <memory>

#include "editor/EditorComponents.h"
#include "engine/core/System.h"
#include "game/PlayerComponent.h"

class ArchetypeManager;
class MessageSystem;
class SoundSystem;

namespace Editor {

constexpr float slowDownPerFood = 0.2f;
constexpr float iconRisePerChild = 0.1f;
constexpr std::size_t inventoryLimit = 5;

class PlayerControllerSystem : public Core::System<PlayerComponent> {
public:
    PlayerControllerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                           std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound);

    // Phase 3: update. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Editor Player Controller"; }
    void update();
    void pickUp(Core::EntityId player, Core::EntityId station);

private:
    std::shared_ptr<MessageSystem> m_messages;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<SoundSystem> m_sound;
};

}  // namespace Editor
