// The player's character. Every update it walks the player by the controls' movement vector
// (the physics system moves the body and keeps it in the arena), turns the sprite the way it
// walks, switches the walk sound and the walk and idle animations, counts the carried items
// as stress and runs the stun and drop-cooldown timers on the game clock. It reads the
// contacts that name the player: "Ok" at a food station takes its food (five items at most,
// each an icon above the player); a station, a trash bin or a seated customer shows the
// delivery prompt; a projectile stuns the player for two seconds at half speed, costs ten
// streak points and shakes the screen. Handing food over is the customer system's job; it
// reads and writes the player's inventory and drop cooldown.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/AnimationComponent.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/NameComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/CustomerComponent.h"
#include "game/DeleteObjectComponent.h"
#include "game/FoodStation.h"
#include "game/PlayerComponent.h"

class ArchetypeManager;
class ControlsState;
class MessageSystem;
class ScoreSystem;
class ScreenShakeSystem;
class SoundSystem;
struct Message;

class PlayerControllerSystem
    : public Core::System<PlayerComponent, InventoryComponent, Transform, PhysicComponent, AnimationComponent,
                          FoodStationComponent, ChildComponent, NameComponent, GL::GraphicsComponent,
                          CustomerComponent, TrashComponent, DamageComponent, DeleteObjectComponent, InventoryBox> {
public:
    static constexpr const char* walkAnimationReference = "Animations.json=WalkAnimation";
    static constexpr const char* idleAnimationReference = "Animations.json=IdleAnimation";
    static constexpr const char* promptName = "CustomerPrompt";
    static constexpr const char* inventoryBoxArchetype = "InventoryBoxEntity";

    static constexpr float stunLength = 2.0f;
    static constexpr float stunnedSpeedFactor = 0.5f;
    static constexpr float dropCooldownLength = 0.25f;
    static constexpr std::size_t inventoryLimit = 5;
    // Below this many icons a pickup still plays "pickup"; the pickup that fills the
    // inventory plays "inventory_full" instead.
    static constexpr std::size_t quietPickupLimit = 4;
    static constexpr double iconBaseHeight = 0.8;
    static constexpr double iconSpacing = 0.3;
    static constexpr float walkVolume = 0.2f;
    static constexpr float hitShakeOffset = 0.2f;
    static constexpr float hitShakeDuration = 0.1f;
    static constexpr double hitShakeAngleRange = 6.28;
    static constexpr std::int32_t hitStreakPenalty = 10;
    static constexpr float struckProjectileFade = 0.75f;

    // All but the controls are shared for the system's life; the controls belong to the
    // composition root, which keeps them alive as long as this system. None may be null.
    PlayerControllerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                           std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound,
                           std::shared_ptr<ScoreSystem> score, std::shared_ptr<ScreenShakeSystem> shake,
                           const ControlsState* controls);

    // Phase 1 resolves the walk and idle animations; phase 3 runs update(). Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Player Controller System"; }

    // Finds "Animations.json=WalkAnimation" and "Animations.json=IdleAnimation"; a missing
    // scene or object is a runtime_error naming the reference.
    void loadAnimations();
    void update();

    // Shows or hides the entity's first child named "CustomerPrompt". An entity without
    // such a child, or a prompt without graphics, is left alone.
    void setCustomerPromptVisible(Core::EntityId entity, bool visible);

    // Whether the walk sound is on; one flag for every player.
    bool walkSoundOn = false;
    // Set by the debug keys: projectiles still strike and fade, but do nothing to the player.
    bool invincible = false;

private:
    void updatePlayer(Core::EntityId player);
    void walk(Core::EntityId player);
    void switchWalkSound(bool moving);
    void animate(Core::EntityId player);
    void runTimers(PlayerComponent& player, float deltaTime);
    void readContact(Core::EntityId player, Message& message);
    void pickUp(Core::EntityId player, Core::EntityId station);
    void addIcon(Core::EntityId player, FoodType food);
    void layOutIcons(const InventoryComponent& inventory);
    void showInventoryBox(Core::EntityId player);
    void hit(Core::EntityId player);
    void startFading(Core::EntityId projectile);
    std::shared_ptr<Core::EntityHandle> makeEntity(const std::string& archetype);

    std::shared_ptr<MessageSystem> m_messages;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<SoundSystem> m_sound;
    std::shared_ptr<ScoreSystem> m_score;
    std::shared_ptr<ScreenShakeSystem> m_shake;
    const ControlsState* m_controls;
    std::shared_ptr<AnimationFrameList> m_walkAnimation;
    std::shared_ptr<AnimationFrameList> m_idleAnimation;
};
