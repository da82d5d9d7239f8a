/*
 * Drives every player entity once per update. Per player, in order: the prompt child is hidden,
 * the controls' move vector sets the body's velocity and facing, and the walk sound and walk or
 * idle animation follow whether it moves. Stress is then set to the carried-food count, and the
 * stun and drop-cooldown timers run. Last, the player's contact messages are read, which can pick
 * up food, re-show the prompt, or land a projectile strike that stuns, shakes the screen, cuts the
 * score streak and fades the projectile. The walkSoundOn flag is one member shared by all players,
 * and the animations resolve only in the AfterFirstLoad phase.
 */
#include "game/PlayerControllerSystem.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/input/ControlsState.h"
#include "engine/services/sound/SoundSystem.h"
#include "game/GameRandom.h"
#include "game/GameRules.h"
#include "game/RequiredComponent.h"
#include "game/ScoreSystem.h"

namespace {

constexpr const char* walkGroup = "WalkGroup";
constexpr const char* pickupGroup = "PickupGroup";

// Returns the pointer it checked, so it can sit inside the constructor's initialiser list and
// throw before the body runs.
template <class T>
std::shared_ptr<T> required(std::shared_ptr<T> pointer, const char* what) {
    if (!pointer) throw std::invalid_argument(std::string("The player controller needs the ") + what);
    return pointer;
}

// readContact counts a message as still touching while either side is pending; clearing both flags
// ends that.
bool handled(const Message& message) { return !message.pendingA && !message.pendingB; }

}  // namespace

// The controls are held as a raw pointer, so they must outlive the system.
PlayerControllerSystem::PlayerControllerSystem(std::shared_ptr<Core::EntityManager> entities,
                                               std::shared_ptr<MessageSystem> messages,
                                               std::shared_ptr<ArchetypeManager> archetypes,
                                               std::shared_ptr<SoundSystem> sound, std::shared_ptr<ScoreSystem> score,
                                               std::shared_ptr<ScreenShakeSystem> shake, const ControlsState* controls)
    : Core::System<PlayerComponent, InventoryComponent, Transform, PhysicComponent, AnimationComponent,
                   FoodStationComponent, ChildComponent, NameComponent, GL::GraphicsComponent, CustomerComponent,
                   TrashComponent, DamageComponent, DeleteObjectComponent, InventoryBox>(std::move(entities)),
      m_messages(required(std::move(messages), "message system")),
      m_archetypes(required(std::move(archetypes), "archetype manager")),
      m_sound(required(std::move(sound), "sound system")),
      m_score(required(std::move(score), "score system")),
      m_shake(required(std::move(shake), "screen shake system")),
      m_controls(controls) {
    if (m_controls == nullptr) throw std::invalid_argument("The player controller needs the controls");
}

// Every phase returns Continue; phases other than these two do nothing.
Core::SystemStatus PlayerControllerSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::AfterFirstLoad) {
        loadAnimations();
    } else if (phase == Core::Phases::Update) {
        update();
    }
    return Core::SystemStatus::Continue;
}

// Any failure to resolve a reference is rethrown as runtime_error naming that reference, so a bad
// archetype stops the load.
void PlayerControllerSystem::loadAnimations() {
    const auto resolve = [this](const char* reference) {
        try {
            return *m_archetypes->getSceneObject<std::shared_ptr<AnimationFrameList>>(reference);
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("The player's animation \"") + reference + "\": " + error.what());
        }
    };
    m_walkAnimation = resolve(walkAnimationReference);
    m_idleAnimation = resolve(idleAnimationReference);
}

void PlayerControllerSystem::update() {
    // Taken first: a pickup makes entities, and every component is looked up afresh by id.
    std::vector<Core::EntityId> players;
    table<PlayerComponent>().forEach([&players](Core::EntityId id, PlayerComponent&) {
        players.push_back(id);
        return false;
    });
    for (const Core::EntityId player : players) {
        // An id gathered above is skipped if it has died or lost its PlayerComponent by the time
        // its turn comes.
        if (m_entityManager->isAlive(player) && table<PlayerComponent>().has(player)) updatePlayer(player);
    }
}

void PlayerControllerSystem::updatePlayer(Core::EntityId player) {
    // Hidden first and re-shown only by this frame's touching contacts, so the prompt stays up
    // only while such a contact is read.
    setCustomerPromptVisible(player, false);
    walk(player);
    animate(player);

    if (const std::optional<InventoryComponent*> inventory = table<InventoryComponent>().get(player)) {
        // Overwritten every frame, so a loaded "Stress" holds only until the first update: two
        // carried foods give stress 2.
        table<PlayerComponent>().getRef(player).stress = static_cast<std::int32_t>((*inventory)->inventory.size());
        (*inventory)->logged = true;
    }
    runTimers(table<PlayerComponent>().getRef(player), static_cast<float>(getDeltaTime(0)));

    // The queue does not change while the contacts are read: nothing here posts.
    for (Message* message : m_messages->getMessagesFor(player)) readContact(player, *message);
}

void PlayerControllerSystem::walk(Core::EntityId player) {
    const std::optional<PhysicComponent*> body = table<PhysicComponent>().get(player);
    // Without a body nothing moves, and the walk sound and facing keep their last state.
    if (!body) return;
    Transform& transform = requireComponent(table<Transform>(), player, "Transform", "The player");
    const glm::vec2 move = m_controls->m_move;
    // For example, move (-1, 0) at active_speed 1.5 gives velocity (-1.5, 0), and the scale's x is
    // made positive.
    glm::vec2 velocity = move * table<PlayerComponent>().getRef(player).active_speed;

    // The sprite looks left unmirrored; straight up or down keeps the last facing.
    if (velocity.x < 0.0f) {
        transform.m_scale.x = std::abs(transform.m_scale.x);
    } else if (velocity.x > 0.0f) {
        transform.m_scale.x = -std::abs(transform.m_scale.x);
    }
    if (move.x == 0.0f) velocity.x = 0.0f;
    if (move.y == 0.0f) velocity.y = 0.0f;
    (*body)->m_vel = velocity;

    switchWalkSound(move.x != 0.0f || move.y != 0.0f);
}

void PlayerControllerSystem::switchWalkSound(bool moving) {
    // Acts only on a change of state; because walkSoundOn is shared, several players toggle one
    // flag.
    if (moving == walkSoundOn) return;
    walkSoundOn = moving;
    if (moving) {
        // Stopping lets the loop play out, after which its channel is gone: start it again
        // then, or the steps would stay silent for the rest of the run.
        if (const std::optional<Platform::AudioGroup> group = m_sound->findChannelGroup(walkGroup)) {
            if (m_sound->audioDevice().channelCount(*group) == 0) m_sound->playSound("walk", walkGroup);
        }
        // The loop is muted and unlooped when stopping, not stopped, so turning it back on only
        // raises volume and looping again.
        m_sound->setGroupVolume(walkGroup, walkVolume);
        m_sound->setGroupLooping(walkGroup, true);
    } else {
        m_sound->setGroupVolume(walkGroup, 0.0f);
        m_sound->setGroupLooping(walkGroup, false);
    }
}

void PlayerControllerSystem::animate(Core::EntityId player) {
    AnimationComponent& animation =
        requireComponent(table<AnimationComponent>(), player, "Animation", "The player");
    // The choice follows walkSoundOn, so animation and sound always agree.
    const std::shared_ptr<AnimationFrameList>& wanted = walkSoundOn ? m_walkAnimation : m_idleAnimation;
    // Unresolved lists (phase 1 not run yet) leave the animation as it is.
    if (!wanted) return;
    // Setting a list restarts it, so the running one is left alone.
    if (animation.m_anim && *animation.m_anim == wanted) return;
    animation.setAnimation(wanted);
}

void PlayerControllerSystem::runTimers(PlayerComponent& player, float deltaTime) {
    if (player.stunned) {
        player.stunTimer += deltaTime;
        // Compared with the system's stunLength, not with the component's own stunLength field.
        // stunTimer is not reset here; hit sets it to 0 when a new stun starts.
        if (player.stunTimer >= stunLength) {
            player.stunned = false;
            player.active_speed = player.base_speed;
        }
    }
    if (player.dropCooldown) {
        player.dropCooldownTimer += deltaTime;
        if (player.dropCooldownTimer >= dropCooldownLength) {
            player.dropCooldown = false;
            // Unlike the stun timer, the cooldown timer is zeroed as it ends.
            player.dropCooldownTimer = 0.0f;
        }
    }
}

void PlayerControllerSystem::readContact(Core::EntityId player, Message& message) {
    // A message naming the player on both sides has no other party and is skipped.
    if (message.entityA == player && message.entityB == player) return;
    const bool playerIsA = message.entityA == player;
    const Core::EntityId other = playerIsA ? message.entityB : message.entityA;
    const std::int32_t playerType = playerIsA ? message.typeA : message.typeB;
    const std::int32_t otherType = playerIsA ? message.typeB : message.typeA;
    // A pickup or a strike happens once a contact, though the contact may stay queued for
    // frames (the queue keeps it while the game is paused). One that the physics withdrew
    // before this update read it still counts: a projectile is disarmed, and its contact
    // withdrawn, in the very step that posts it.
    bool& actedOn = playerIsA ? message.actedOnA : message.actedOnB;
    const bool firstReading = !actedOn;
    actedOn = true;
    // The prompt shows only while the pair still touches.
    const bool touching = !handled(message);

    if (table<FoodStationComponent>().has(other)) {
        if (firstReading) pickUp(player, other);
        if (touching) setCustomerPromptVisible(player, true);
        // Clearing both flags makes later readings of this message count as no longer touching, so
        // a station contact shows the prompt only on the readings before this.
        message.pendingA = false;
        message.pendingB = false;
    }
    if (touching && table<TrashComponent>().has(other)) setCustomerPromptVisible(player, true);
    if (const std::optional<CustomerComponent*> customer = table<CustomerComponent>().get(other)) {
        if (touching && !(*customer)->walking) setCustomerPromptVisible(player, true);
    }
    // Only a projectile reaching the player's arena body on its first reading counts. A stunned
    // player takes no new hit, but the projectile still fades.
    if (firstReading && otherType == entityType::Projectile && playerType == entityType::ArenaBody &&
        table<DamageComponent>().has(other)) {
        if (!table<PlayerComponent>().getRef(player).stunned) hit(player);
        startFading(other);
    }
}

void PlayerControllerSystem::pickUp(Core::EntityId player, Core::EntityId station) {
    // readContact calls this only on a contact's first reading, so the Ok press must fall on that
    // same update.
    if (m_controls->state(ControlAction::Ok) != ActionState::PressedThisFrame) return;
    if (!table<InventoryComponent>().has(player)) return;
    const FoodType food = table<FoodStationComponent>().getRef(station).food;
    // A station whose food name was not understood hands out nothing: an Empty item could
    // never be delivered and would have no icon to show it.
    if (food == FoodType::Empty) return;

    logMessage.log("ONE FISH!");
    InventoryComponent& inventory = table<InventoryComponent>().getRef(player);
    if (inventory.icons.size() < quietPickupLimit) m_sound->playSound("pickup", pickupGroup);
    // Food and icon are capped separately. Once the icons reach inventoryLimit, each later pickup
    // adds neither, yet the count still equals the limit, so "inventory_full" plays and the box is
    // shown again every time.
    if (inventory.inventory.size() < inventoryLimit) inventory.inventory.push_back(food);
    // The child list must exist before addIcon links the icon to the player.
    if (!table<ChildComponent>().has(player)) table<ChildComponent>().insert(player, ChildComponent{});
    if (inventory.icons.size() < inventoryLimit) addIcon(player, food);

    // Looked up again because addIcon makes an entity, which may move the container's storage.
    if (table<InventoryComponent>().getRef(player).icons.size() == inventoryLimit) {
        m_sound->playSound("inventory_full", pickupGroup);
        showInventoryBox(player);
    }
}

void PlayerControllerSystem::addIcon(Core::EntityId player, FoodType food) {
    const std::optional<std::string> archetype = foodIconArchetype(food);
    // A food with no icon archetype gets no icon.
    if (!archetype) return;
    const std::shared_ptr<Core::EntityHandle> icon = makeEntity(*archetype);
    // Throws if the icon has no Transform, before it is stored or linked.
    requireComponent(table<Transform>(), *icon->m_id, "Transform", "The food icon \"" + *archetype + "\"");
    // Looked up after the make, which may have moved the container's storage.
    InventoryComponent& inventory = table<InventoryComponent>().getRef(player);
    inventory.icons.push_back(icon);
    addChildHandle(*m_entityManager, player, inventory.icons.back());
    layOutIcons(inventory);
}

void PlayerControllerSystem::layOutIcons(const InventoryComponent& inventory) {
    // Slots follow list positions, so an empty handle leaves its gap: index 2 sits at
    // iconBaseHeight + 2 * iconSpacing.
    for (std::size_t index = 0; index < inventory.icons.size(); ++index) {
        const std::shared_ptr<Core::EntityHandle>& icon = inventory.icons[index];
        if (!icon || !icon->m_id) continue;
        if (const std::optional<Transform*> transform = table<Transform>().get(*icon->m_id)) {
            (*transform)->m_pos.y = static_cast<float>(iconBaseHeight + iconSpacing * static_cast<double>(index));
        }
    }
}

void PlayerControllerSystem::showInventoryBox(Core::EntityId player) {
    std::optional<Core::EntityId> box;
    // The first child tagged InventoryBox is reused, so only one box is made per player.
    for (const std::shared_ptr<Core::EntityHandle>& child : table<ChildComponent>().getRef(player).m_entities) {
        if (child && child->m_id && table<InventoryBox>().has(*child->m_id)) {
            box = *child->m_id;
            break;
        }
    }
    const std::string what = std::string("The inventory box \"") + inventoryBoxArchetype + "\"";
    if (!box) {
        const std::shared_ptr<Core::EntityHandle> made = makeEntity(inventoryBoxArchetype);
        // Checked before linking, so a box that cannot be shown is not kept.
        requireComponent(table<GL::GraphicsComponent>(), *made->m_id, "Graphics", what);
        addChildEntity(*m_entityManager, player, *made->m_id);
        // The player's child list owns the box now.
        made->m_owning = false;
        box = *made->m_id;
    }
    // Throws if an existing box has no graphics; an earlier pickup's box is simply re-enabled.
    requireComponent(table<GL::GraphicsComponent>(), *box, "Graphics", what).m_enabled = true;
}

void PlayerControllerSystem::hit(Core::EntityId player) {
    // An invincible player gets no sound, shake, score loss or stun.
    if (invincible) return;
    m_sound->playSound("axe_hit", "");

    const double angle = GameRandom::unit() * hitShakeAngleRange;
    Shake shake;
    shake.offset = glm::vec2(static_cast<float>(hitShakeOffset * std::cos(angle)),
                             static_cast<float>(hitShakeOffset * std::sin(angle)));
    shake.duration = hitShakeDuration;
    shake.elapsed = 0.0f;
    m_shake->shakes.push_back(shake);

    // Clamped at zero: a streak of 3 with a penalty of 5 becomes 0, and the multiplier is
    // recomputed from it.
    m_score->streak = std::max(m_score->streak - hitStreakPenalty, 0);
    m_score->multiplier = multiplierFor(m_score->streak);

    PlayerComponent& state = table<PlayerComponent>().getRef(player);
    state.stunned = true;
    state.stunTimer = 0.0f;
    // runTimers restores base_speed when the stun ends.
    state.active_speed = stunnedSpeedFactor * state.base_speed;
}

void PlayerControllerSystem::startFading(Core::EntityId projectile) {
    const std::optional<DeleteObjectComponent*> deletion = table<DeleteObjectComponent>().get(projectile);
    // A projectile without a DeleteObjectComponent is left as it is.
    if (!deletion) return;
    (*deletion)->timer = struckProjectileFade;
    (*deletion)->remaining = struckProjectileFade;
    (*deletion)->active = true;
    (*deletion)->fade = true;
}

void PlayerControllerSystem::setCustomerPromptVisible(Core::EntityId entity, bool visible) {
    const std::optional<ChildComponent*> children = table<ChildComponent>().get(entity);
    if (!children) return;
    for (const std::shared_ptr<Core::EntityHandle>& child : (*children)->m_entities) {
        if (!child || !child->m_id) continue;
        const std::optional<NameComponent*> name = table<NameComponent>().get(*child->m_id);
        // The first child named promptName is the prompt. The loop stops there even when that
        // child has no graphics, so a later child of the same name is never changed.
        if (!name || (*name)->name != promptName) continue;
        if (const std::optional<GL::GraphicsComponent*> graphics = table<GL::GraphicsComponent>().get(*child->m_id)) {
            (*graphics)->m_enabled = visible;
        }
        return;
    }
}

std::shared_ptr<Core::EntityHandle> PlayerControllerSystem::makeEntity(const std::string& archetype) {
    std::shared_ptr<Core::EntityHandle> made;
    try {
        // The archetype must yield an entity handle; any other kind is reported as runtime_error
        // naming it.
        made = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(archetype);
    } catch (const std::bad_any_cast&) {
        throw std::runtime_error("The archetype \"" + archetype + "\" the player needs is not an entity");
    }
    // Callers may then read *made->m_id without checking it.
    if (!made || !made->m_id) throw std::runtime_error("The archetype \"" + archetype + "\" made no entity");
    return made;
}
