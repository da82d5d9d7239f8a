// The customers once the wave manager has seated them. Every frame it switches each
// customer between its walk and idle animation, notices when an order has become empty,
// takes deliveries when the player touches a customer (or a trash bin) and presses "Ok",
// plays the customers' voice lines, keeps their order icons stacked above them, and runs
// their attacks: a customer kept waiting too long turns hostile, winds up (an indicator
// above it, turned toward the player), throws its race's projectile and cools down, until
// its order is complete. When the end screen shows, it writes the level's results into the
// end screen's texts and sets them back to 0.
//
// Data it relies on: customers carry "C: Animation" (else they are not animated, and the
// log says so once), a ScoreComponent for the mood, a NamedCustComponent for voices and
// reviews; the archetypes "FishArchetype", "DrinkArchetype", "MeatArchetype" (order icons),
// "AttackIndicatorEntity" (tagged CustomerIndicator) and the projectiles "AxeBullet",
// "FireBullet" (with "C: WizardBullet") and "RogueBullet" (with "C: RogueBullet").
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/MessageSystem.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/AnimationComponent.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/physics/PhysicComponent.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextComponent.h"
#include "game/AttackComponent.h"
#include "game/BulletComponents.h"
#include "game/CustomerComponent.h"
#include "game/FoodStation.h"
#include "game/FoodType.h"
#include "game/PlayerComponent.h"
#include "game/ScoreComponent.h"
#include "game/ScoreSystem.h"

class CustomerSystem
    : public Core::System<CustomerComponent, InventoryComponent, Transform, PhysicComponent, AnimationComponent,
                          PlayerComponent, ParentComponent, ChildComponent, GL::GraphicsComponent, TrashComponent,
                          FoodFlagComponent, AttackComponent, CustomerIndicator, RogueBullet, WizardBullet,
                          ScoreComponent, TextComponent, InventoryBox, NamedCustComponent> {
public:
    // Plays a named particle effect at an entity (the particle system's emitAt).
    using EffectAtEntity = std::function<void(Core::EntityId entity, const std::string& effect)>;

    static constexpr const char* endScreenScene = "EndScreenScene.json";
    static constexpr const char* attackIndicatorArchetype = "AttackIndicatorEntity";
    // The player carries at most this many foods; below it the inventory-full box hides.
    static constexpr std::size_t inventoryLimit = 5;

    // `controls` belongs to the composition and outlives the system; null reads as "Ok"
    // never pressed. An empty `emitAt` plays no effects.
    CustomerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                   std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound,
                   std::shared_ptr<ScoreSystem> scores, std::shared_ptr<TransformSystem> transforms,
                   EffectAtEntity emitAt, const ControlsState* controls);

    // Phase 0 reads `youWinArchetypeFile`, phase 1 resolves the walk and idle animations,
    // phase 3 writes the end screen's results and updates the customers. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Customer System"; }

    // Adds one item to the customer's order, with its icon on top of the stack (Empty has
    // no icon). Nothing for an entity that is not a customer.
    void addOrderItem(Core::EntityId customer, FoodType food);

    // The player hands the top item of its inventory to the target: a customer (when it is
    // the customer's next item and the drop cooldown is off) or a trash bin. Only on the
    // frame "Ok" is pressed, and never while the game clock stands still.
    void dropOff(Core::EntityId player, Core::EntityId target);

    void loadAnimations();
    void writeEndScreenTexts();
    void updateIndicators();
    // An empty order (and no first order still to come) ends the order: effects, the
    // mood back to happy, `ordersCompleted` counted once, `served` set.
    void checkOrderDone(Core::EntityId customer);
    // A grunt after a delivery, a line (and the mood added to the visit's sum) after the
    // order's last one; nothing when the mood's list is empty.
    void playVoiceLine(Core::EntityId customer, bool completed);
    void layoutOrderIcons(Core::EntityId customer);
    void popOrderItem(Core::EntityId customer);
    void removeLastFoodChild(Core::EntityId entity);

    // One frame of the attack cycle of a customer with an order in progress.
    void updateAttack(Core::EntityId customer);
    // Shows or hides the customer's attack indicator, making it the first time it shows.
    void setAttackIndicator(Core::EntityId customer, bool visible);
    // One throw of the customer's projectile.
    void fire(Core::EntityId customer);
    // Destroys the customer's live rogue projectile and hides its indicator.
    void releaseBulletTracker(Core::EntityId customer);
    // Turns every attack indicator toward the player.
    void turnIndicators();

    bool endTextsWritten = false;
    std::string youWinArchetypeFile = "Data/youWinArchetypes.json";

private:
    using HandlePointer = std::shared_ptr<Core::EntityHandle>;

    bool okPressed() const;
    std::optional<Core::EntityId> findPlayer();
    void takeContacts(Core::EntityId target);
    void animate(Core::EntityId customer, const CustomerComponent& state);
    void dropTopItem(Core::EntityId player);
    void deliver(Core::EntityId player, Core::EntityId customer);
    void writeEndScreenText(const std::string& object, const std::string& text);
    std::optional<Core::EntityId> childWith(Core::EntityId parent, const std::function<bool(Core::EntityId)>& test);
    HandlePointer throwProjectile(Core::EntityId customer, const char* archetype);
    void reportOnce(const std::string& key, const std::string& message);

    std::shared_ptr<MessageSystem> m_messages;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<SoundSystem> m_sound;
    std::shared_ptr<ScoreSystem> m_scores;
    std::shared_ptr<TransformSystem> m_transforms;
    EffectAtEntity m_emitAt;
    const ControlsState* m_controls;
    std::optional<std::shared_ptr<AnimationFrameList>> m_walkAnimation;
    std::optional<std::shared_ptr<AnimationFrameList>> m_idleAnimation;
    std::set<std::string> m_reported;
};
