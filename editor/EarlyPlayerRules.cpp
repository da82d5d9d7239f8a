/*
 * Runs each editor player every Update. It sets the body velocity from the movement keys, derives
 * stress and speed from the inventory size, and reacts to contact messages. Touching a food
 * station calls pickUp, which adds the food and a rising child icon on a space press. Touching a
 * station or a customer shows the delivery prompt.
 */
#include "editor/EarlyPlayerRules.h"

#include <vector>

#include "editor/CustomerPrompt.h"
#include "editor/EditorInput.h"
#include "engine/core/Logger.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/sound/SoundSystem.h"
#include "game/FoodStation.h"
#include "game/GameRules.h"

namespace Editor {

PlayerControllerSystem::PlayerControllerSystem(std::shared_ptr<Core::EntityManager> entities,
                                               std::shared_ptr<MessageSystem> messages,
                                               std::shared_ptr<ArchetypeManager> archetypes,
                                               std::shared_ptr<SoundSystem> sound)
    : Core::System<PlayerComponent>(std::move(entities)),
      m_messages(std::move(messages)),
      m_archetypes(std::move(archetypes)),
      m_sound(std::move(sound)) {}

Core::SystemStatus PlayerControllerSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void PlayerControllerSystem::update() {
    Core::EntityManager& entities = *entityManager();
    auto& players = table<PlayerComponent>();
    auto& bodies = *entities.getTable<PhysicComponent>();
    auto& inventories = *entities.getTable<InventoryComponent>();
    auto& stations = *entities.getTable<FoodStationComponent>();
    auto& customers = *entities.getTable<CustomerComponent>();
    for (Core::EntityId id : Core::EntityManager::AliveIterator(entities)) {
        const auto found = players.get(id);
        if (!found) continue;
        // The prompt is hidden first and shown again only by this frame's contacts, so it follows
        // what the player touches now.
        setCustomerPromptVisible(entities, id, false);
        PlayerComponent& player = **found;
        // The velocity uses active_speed from the previous frame, because active_speed is
        // recomputed below.
        if (const auto body = bodies.get(id)) (*body)->m_vel = getMoveVector() * player.active_speed;
        if (const auto inventory = inventories.get(id)) {
            // Stress is the carried count; a player without an inventory keeps its old stress.
            player.stress = static_cast<std::int32_t>((*inventory)->inventory.size());
        }
        // Base speed 1 with 2 foods gives 1 - 0.4 = 0.6.
        player.active_speed = static_cast<float>(static_cast<double>(player.base_speed) -
                                                 static_cast<double>(slowDownPerFood) * player.stress);
        for (Message* message : m_messages->getMessagesFor(id)) {
            // Messages of any kind are considered here; unlike the customer rules, there is no
            // kind test.
            const Core::EntityId other = message->entityA == id ? message->entityB : message->entityA;
            if (stations.has(other)) {
                pickUp(id, other);
                setCustomerPromptVisible(entities, id, true);
                message->pendingA = false;
                message->pendingB = false;
            }
            // A customer contact only shows the prompt; its message's pending flags are not
            // cleared here.
            if (customers.has(other)) setCustomerPromptVisible(entities, id, true);
        }
    }
}

void PlayerControllerSystem::pickUp(Core::EntityId player, Core::EntityId station) {
    // pickUp is called for every station message this frame, so one press while touching two
    // stations tries both.
    if (!gameKeysEnabled() || !keyPressedThisFrame(keySpace)) return;
    Core::EntityManager& entities = *entityManager();
    const auto inventory = entities.getTable<InventoryComponent>()->get(player);
    const auto food = entities.getTable<FoodStationComponent>()->get(station);
    if (!inventory || !food) return;
    const FoodType picked = (*food)->food;
    logMessage.log("ONE FISH!");
    // At the limit the food is not stored, but the sound and a new icon still follow.
    if ((*inventory)->inventory.size() < inventoryLimit) (*inventory)->inventory.push_back(picked);
    m_sound->playSound("pickup", "PickupGroup");

    auto& children = *entities.getTable<ChildComponent>();
    if (!children.has(player)) children.set(player, ChildComponent{});
    const std::optional<std::string> icon = foodIconArchetype(picked);
    if (!icon) return;
    auto handle = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(*icon);
    if (!handle || !handle->m_id) return;
    const Core::EntityId iconId = *handle->m_id;
    addChildHandle(entities, player, handle);
    const std::size_t count = children.getRef(player).m_entities.size();
    if (const auto transform = entities.getTable<Transform>()->get(iconId)) {
        (*transform)->m_pos.y = static_cast<float>(static_cast<double>((*transform)->m_pos.y) +
                                                   static_cast<double>(iconRisePerChild) * static_cast<double>(count - 1));
    }
}

}  // namespace Editor
