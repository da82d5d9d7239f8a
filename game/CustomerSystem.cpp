/*
 * Runs the customers each frame: their animation, order completion, deliveries from the player,
 * attacks, the order icons above their heads, and the results on the end screen. run dispatches by
 * phase. Initialize loads the win archetype file, AfterFirstLoad resolves the walk and idle
 * animations, and Update writes the end-screen texts and then walks every live entity. For a
 * seated customer, checkOrderDone decides whether it is active, and only an active customer takes
 * contacts and attacks. Deliveries flow from takeContacts through dropOff to deliver, which
 * removes the player's top item and the customer's next order item together.
 */
#include "game/CustomerSystem.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "game/GameRandom.h"
#include "game/GameRules.h"

namespace {

// Order icons stand above the customer's right shoulder, the next item to deliver on top.
constexpr float iconX = 0.6f;
constexpr double topIconY = 0.5;
constexpr double iconSpacing = 0.4;

// The mood is the ScoreComponent's scoreDecrement. 1 picks the neutral face and 2 the upset face;
// every other value, 0 included, gets the happy face.
const char* faceEffectFor(std::int32_t mood) {
    switch (mood) {
    case 1:
        return "NeutralFaceOrangeFireEffect";
    case 2:
        return "UpsetFaceOrangeFireEffect";
    default:
        return "HappyFaceOrangeFireEffect";
    }
}

// A completed order speaks a full line, while a partial delivery only grunts. A mood outside 0 to
// 2 yields null, which playVoiceLine treats as silence.
const std::vector<std::string>* voiceListFor(const NamedCustComponent& named, std::int32_t mood, bool completed) {
    switch (mood) {
    case 0:
        return completed ? &named.happyLines : &named.happyGrunts;
    case 1:
        return completed ? &named.midLines : &named.midGrunts;
    case 2:
        return completed ? &named.sadLines : &named.sadGrunts;
    default:
        return nullptr;
    }
}

}  // namespace

CustomerSystem::CustomerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                               std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound,
                               std::shared_ptr<ScoreSystem> scores, std::shared_ptr<TransformSystem> transforms,
                               EffectAtEntity emitAt, const ControlsState* controls)
    : Core::System<CustomerComponent, InventoryComponent, Transform, PhysicComponent, AnimationComponent,
                   PlayerComponent, ParentComponent, ChildComponent, GL::GraphicsComponent, TrashComponent,
                   FoodFlagComponent, AttackComponent, CustomerIndicator, RogueBullet, WizardBullet, ScoreComponent,
                   TextComponent, InventoryBox, NamedCustComponent>(std::move(entities)),
      m_messages(std::move(messages)),
      m_archetypes(std::move(archetypes)),
      m_sound(std::move(sound)),
      m_scores(std::move(scores)),
      m_transforms(std::move(transforms)),
      m_emitAt(std::move(emitAt)),
      m_controls(controls) {
    // The sound system, the scores, emitAt and the controls may be absent; every use of them
    // checks first.
    if (!m_messages || !m_archetypes || !m_transforms) {
        throw std::invalid_argument("The customer system needs the message system, the archetypes and the transforms");
    }
}

Core::SystemStatus CustomerSystem::run(Core::Phase phase) {
    // An empty youWinArchetypeFile skips the load.
    if (phase == Core::Phases::Initialize && !youWinArchetypeFile.empty()) {
        m_archetypes->loadArchetypeFile(youWinArchetypeFile);
    } else if (phase == Core::Phases::AfterFirstLoad) {
        loadAnimations();
    } else if (phase == Core::Phases::Update) {
        writeEndScreenTexts();
        updateIndicators();
    }
    return Core::SystemStatus::Continue;
}

void CustomerSystem::loadAnimations() {
    // A failed lookup is logged and leaves that animation unset. animate then returns early and
    // leaves the customer's current animation alone.
    const auto resolve = [this](const char* reference) -> std::optional<std::shared_ptr<AnimationFrameList>> {
        try {
            return *m_archetypes->getSceneObject<std::shared_ptr<AnimationFrameList>>(reference);
        } catch (const std::exception& error) {
            logError.log("Customers are not animated: ", reference, ": ", error.what());
            return std::nullopt;
        }
    };
    m_walkAnimation = resolve("Animations.json=CustomerWalkAnimation");
    m_idleAnimation = resolve("Animations.json=CustomerIdleAnimation");
}

// True only on the frame the Ok action goes down, and false whenever there are no controls.
bool CustomerSystem::okPressed() const {
    return m_controls != nullptr && m_controls->state(ControlAction::Ok) == ActionState::PressedThisFrame;
}

std::optional<Core::EntityId> CustomerSystem::findPlayer() {
    // Stays empty when no entity has a PlayerComponent. updateAttack then keeps the last angle,
    // and turnIndicators does nothing.
    std::optional<Core::EntityId> player;
    table<PlayerComponent>().forEach([&player](Core::EntityId id, PlayerComponent&) {
        player = id;
        return true;
    });
    return player;
}

void CustomerSystem::reportOnce(const std::string& key, const std::string& message) {
    // The key decides repetition, not the message. For example, animate uses the key "animation"
    // with the customer id in the message, so only the first customer lacking an animation is ever
    // named.
    if (m_reported.insert(key).second) logError.log(message);
}

std::optional<Core::EntityId> CustomerSystem::childWith(Core::EntityId parent,
                                                        const std::function<bool(Core::EntityId)>& test) {
    const std::optional<ChildComponent*> children = table<ChildComponent>().get(parent);
    if (!children) return std::nullopt;
    // Null handles and handles without an id are skipped. The first child in list order that
    // passes the test is returned.
    for (const HandlePointer& child : (*children)->m_entities) {
        if (child && child->m_id && test(*child->m_id)) return *child->m_id;
    }
    return std::nullopt;
}

// ---- the frame's update

void CustomerSystem::updateIndicators() {
    auto& customers = table<CustomerComponent>();
    for (const Core::EntityId id : Core::EntityManager::AliveIterator(m_entityManager)) {
        if (customers.has(id)) {
            animate(id, customers.getRef(id));
            // A walking customer only animates. Order checks, contacts and attacks start once
            // walking is cleared.
            if (!customers.getRef(id).walking) {
                checkOrderDone(id);
                // The component is looked up afresh because checkOrderDone may emit effects, which
                // add entities.
                if (customers.has(id) && customers.getRef(id).isActive) {
                    takeContacts(id);
                    updateAttack(id);
                }
            }
        }
        // Trash bins take contacts whether or not they are also customers.
        if (table<TrashComponent>().has(id)) takeContacts(id);
    }
    // Runs after every attack of the frame, so an indicator created this frame is already turned
    // toward the player.
    turnIndicators();
}

void CustomerSystem::animate(Core::EntityId customer, const CustomerComponent& state) {
    const std::optional<std::shared_ptr<AnimationFrameList>>& wanted = state.walking ? m_walkAnimation : m_idleAnimation;
    if (!wanted) return;
    const std::optional<AnimationComponent*> animation = table<AnimationComponent>().get(customer);
    if (!animation) {
        reportOnce("animation", "Customer entity " + std::to_string(customer) +
                                    " has no Animation: customers without one are not animated");
        return;
    }
    // Setting a list restarts it, so a running one is left alone.
    if ((*animation)->m_anim != wanted) (*animation)->setAnimation(wanted);
}

void CustomerSystem::checkOrderDone(Core::EntityId customer) {
    auto& customers = table<CustomerComponent>();
    CustomerComponent& state = customers.getRef(customer);
    // A customer with items left, or with its first order still pending while the order is empty,
    // stays active.
    if (!state.order.empty() || state.pending) {
        state.isActive = true;
        return;
    }
    // The effects fire only on the change from active to done. Later frames see isActive false and
    // skip them. The mood is read before scoreDecrement is reset, so the next order starts at 0.
    if (state.isActive) {
        if (const std::optional<ScoreComponent*> score = table<ScoreComponent>().get(customer)) {
            const std::int32_t mood = (*score)->scoreDecrement;
            (*score)->scoreTimer = 0.0f;
            (*score)->scoreDecrement = 0;
            if (m_emitAt) {
                m_emitAt(customer, faceEffectFor(mood));
                m_emitAt(customer, "ScoreExplosion");
            }
        }
    }
    // Looked up again: the effects made entities, which may have moved the storage.
    CustomerComponent& done = customers.getRef(customer);
    // `served` stays set until the next order is placed, so each order counts once.
    if (!done.served) ++m_messages->m_ordersCompleted;
    // With isActive cleared, updateIndicators stops taking contacts and attacking for this
    // customer until an order item or the pending flag makes it active again.
    done.isActive = false;
    done.served = true;
}

void CustomerSystem::takeContacts(Core::EntityId target) {
    for (Message* message : m_messages->getMessagesFor(target)) {
        // Only messages of kind 0 are treated as contacts here.
        if (message->kind != 0) continue;
        // Each contact hands over once: one acted on before (its message is kept while the
        // game clock stands still) gives nothing again. One the physics withdrew before it
        // was read (the chef stepped off in the same step) still counts.
        bool& actedOn = message->entityA == target ? message->actedOnA : message->actedOnB;
        if (actedOn) continue;
        // The target may be on either side of the message, so the other entity is whichever side
        // it is not.
        const Core::EntityId other = message->entityA == target ? message->entityB : message->entityA;
        // Self-contacts and contacts with anything but a player are skipped without being marked
        // as acted on.
        if (other == target || !table<PlayerComponent>().has(other)) continue;
        actedOn = true;
        dropOff(other, target);
        message->pendingA = false;
        message->pendingB = false;
    }
}

// ---- deliveries

void CustomerSystem::dropOff(Core::EntityId player, Core::EntityId target) {
    if (!table<PlayerComponent>().has(player) || !table<InventoryComponent>().has(player)) return;
    // "Ok" also works the pause menu: a press there hands nothing over.
    if (!okPressed() || getDeltaTime(0) == 0.0) return;

    // order.back() is the item due next. A back item of FoodType::Empty blocks the delivery. A
    // mismatched item only plays the incorrect-order sound, and a match is handed over only while
    // dropCooldown is clear; deliver sets that flag.
    if (table<CustomerComponent>().has(target)) {
        const std::vector<FoodType>& carried = table<InventoryComponent>().getRef(player).inventory;
        const std::vector<FoodType>& order = table<CustomerComponent>().getRef(target).order;
        if (carried.empty() || order.empty() || order.back() == FoodType::Empty) return;
        if (carried.back() != order.back()) {
            if (m_sound) m_sound->playSound("incorrect_order", "DropGroup");
        } else if (!table<PlayerComponent>().getRef(player).dropCooldown) {
            deliver(player, target);
        }
    }

    // Checked after the customer branch and reading the inventory again, so an entity that is both
    // customer and bin sees the inventory after any delivery.
    if (table<TrashComponent>().has(target) && !table<InventoryComponent>().getRef(player).inventory.empty()) {
        dropTopItem(player);
        InventoryComponent& inventory = table<InventoryComponent>().getRef(player);
        ++inventory.itemsTrashed;
        inventory.logged = false;
        if (m_sound) m_sound->playSound("trashbin", "DropGroup");
    }
}

// The inventory must not be empty. dropOff checks this before both paths that reach here.
void CustomerSystem::dropTopItem(Core::EntityId player) {
    InventoryComponent& inventory = table<InventoryComponent>().getRef(player);
    inventory.inventory.pop_back();
    // Held until the end: releasing it may destroy the icon.
    HandlePointer icon;
    if (!inventory.icons.empty() && inventory.icons.back()) {
        icon = std::move(inventory.icons.back());
        inventory.icons.pop_back();
    }
    const std::size_t remaining = inventory.inventory.size();
    removeLastFoodChild(player);
    // Once the count falls below inventoryLimit, the graphics of the player's InventoryBox child
    // are switched off.
    if (remaining < inventoryLimit) {
        const std::optional<Core::EntityId> box =
            childWith(player, [this](Core::EntityId child) { return table<InventoryBox>().has(child); });
        if (box) {
            if (const std::optional<GL::GraphicsComponent*> graphics = table<GL::GraphicsComponent>().get(*box)) {
                (*graphics)->m_enabled = false;
            }
        }
    }
}

// The player's item goes first, then the customer's order item. popOrderItem may release the
// rogue's dagger and hide the indicator when the order empties, and completion is read only after
// that pop.
void CustomerSystem::deliver(Core::EntityId player, Core::EntityId customer) {
    dropTopItem(player);
    popOrderItem(customer);
    if (m_sound) m_sound->playSound("dropoff", "DropGroup");
    table<PlayerComponent>().getRef(player).dropCooldown = true;
    ++m_messages->m_itemsDelivered;

    const bool completed = table<CustomerComponent>().getRef(customer).order.empty();
    if (completed) {
        if (m_sound) m_sound->playSound("fireOrderComplete", "");
        if (m_scores) m_scores->orderCompleted(customer);
        // Clearing hostility and restarting calmTimer makes the customer wait its full calm time
        // again before its next order can provoke an attack.
        if (const std::optional<AttackComponent*> attack = table<AttackComponent>().get(customer)) {
            (*attack)->hostile = false;
            (*attack)->calmTimer = 0.0f;
        }
    }
    // checkOrderDone resets scoreDecrement only on a later frame, so the line plays with this
    // order's mood.
    if (table<NamedCustComponent>().has(customer)) playVoiceLine(customer, completed);
}

void CustomerSystem::playVoiceLine(Core::EntityId customer, bool completed) {
    const std::optional<ScoreComponent*> score = table<ScoreComponent>().get(customer);
    const std::optional<NamedCustComponent*> named = table<NamedCustComponent>().get(customer);
    if (!score || !named) return;
    const std::int32_t mood = (*score)->scoreDecrement;
    // Only completed orders add to moodSum. For example, two orders with moods 0 and 2 sum to 2.
    if (completed) (*named)->moodSum += static_cast<float>(mood);
    const std::vector<std::string>* lines = voiceListFor(**named, mood, completed);
    if (lines == nullptr || lines->empty() || !m_sound) return;
    // lines is not empty here, so the upper bound is at least 0.
    const std::int32_t pick = GameRandom::between(0, static_cast<std::int32_t>(lines->size()) - 1);
    m_sound->playSound((*lines)[static_cast<std::size_t>(pick)], "");
}

// ---- order icons

void CustomerSystem::addOrderItem(Core::EntityId customer, FoodType food) {
    const std::optional<CustomerComponent*> state = table<CustomerComponent>().get(customer);
    if (!state) return;
    (*state)->order.push_back(food);
    // The ChildComponent must exist before addChildHandle attaches the icon.
    if (!table<ChildComponent>().has(customer)) table<ChildComponent>().insert(customer, ChildComponent{});

    const std::optional<std::string> archetype = foodIconArchetype(food);
    if (!archetype) return;
    HandlePointer icon;
    try {
        icon = m_archetypes->getArchetypeAs<HandlePointer>(*archetype);
    } catch (const std::exception& error) {
        // The item can still be delivered; only its picture is missing.
        reportOnce("icon " + *archetype, "Order icon \"" + *archetype + "\" could not be made: " + error.what());
        return;
    }
    if (!icon || !icon->m_id) return;
    // The flag is how the icon is found again; an archetype without one would never leave.
    if (!table<FoodFlagComponent>().has(*icon->m_id)) table<FoodFlagComponent>().emplaceDefault(*icon->m_id);
    addChildHandle(table<ParentComponent>(), table<ChildComponent>(), customer, icon);
    layoutOrderIcons(customer);
}

void CustomerSystem::layoutOrderIcons(Core::EntityId customer) {
    const std::optional<CustomerComponent*> state = table<CustomerComponent>().get(customer);
    if (!state) return;
    std::vector<HandlePointer>& icons = (*state)->icons;
    // Adopts new icons. A FoodFlag child whose selfId is unset gets stamped and appended, so each
    // child joins icons once. Because the list grows in child order, icons stays parallel to
    // order.
    if (const std::optional<ChildComponent*> children = table<ChildComponent>().get(customer)) {
        for (const HandlePointer& child : (*children)->m_entities) {
            if (!child || !child->m_id) continue;
            const std::optional<FoodFlagComponent*> flag = table<FoodFlagComponent>().get(*child->m_id);
            if (!flag || (*flag)->selfId) continue;
            (*flag)->selfId = *child->m_id;
            icons.push_back(child);
        }
    }
    // Lays the icons out from the last one, which is the item due next. With three icons, the y
    // values run 0.5 for the last, 0.1 and -0.3. A null icon is skipped without using up a slot.
    double y = topIconY;
    for (auto icon = icons.rbegin(); icon != icons.rend(); ++icon) {
        if (!*icon || !(*icon)->m_id) continue;
        if (const std::optional<Transform*> transform = table<Transform>().get(*(*icon)->m_id)) {
            (*transform)->m_pos = glm::vec2(iconX, static_cast<float>(y));
        }
        y -= iconSpacing;
    }
}

void CustomerSystem::popOrderItem(Core::EntityId customer) {
    CustomerComponent& state = table<CustomerComponent>().getRef(customer);
    // The order and its last icon are popped together. The icon handle is held until the function
    // returns.
    if (!state.order.empty()) state.order.pop_back();
    HandlePointer icon;
    if (!state.icons.empty()) {
        icon = std::move(state.icons.back());
        state.icons.pop_back();
    }
    if (table<ChildComponent>().has(customer)) {
        // Removes the last flagged child and lays out the remaining icons again.
        removeLastFoodChild(customer);
        layoutOrderIcons(customer);
    }
    // An emptied order releases the rogue's tracked dagger and hides the attack indicator.
    if (table<CustomerComponent>().getRef(customer).order.empty()) releaseBulletTracker(customer);
}

void CustomerSystem::removeLastFoodChild(Core::EntityId entity) {
    const std::optional<ChildComponent*> children = table<ChildComponent>().get(entity);
    if (!children) return;
    std::vector<HandlePointer>& list = (*children)->m_entities;
    // Searches from the back, so only the most recently added flagged child goes.
    for (auto child = list.rbegin(); child != list.rend(); ++child) {
        if (!*child || !(*child)->m_id || !table<FoodFlagComponent>().has(*(*child)->m_id)) continue;
        // Taken out of the list before it goes: its entity's end must find the list whole.
        HandlePointer removed = std::move(*child);
        // std::next(child).base() turns the reverse iterator into a forward iterator at the same
        // element. The handle held in removed outlives the erase.
        list.erase(std::next(child).base());
        return;
    }
}

// ---- the end screen

void CustomerSystem::writeEndScreenTexts() {
    // Writes once each time the end screen is shown. endTextsWritten clears when the scene
    // unloads, so a later showing writes again.
    const bool shown = m_archetypes->isSceneLoaded(endScreenScene);
    if (endTextsWritten) {
        if (!shown) endTextsWritten = false;
        return;
    }
    if (!shown) return;
    const std::int32_t grade = m_messages->m_grade;
    // The grade holds a character code that becomes a one-character text. A grade of 0 or less
    // shows an empty text.
    writeEndScreenText("GradeText", grade > 0 ? std::string(1, static_cast<char>(grade)) : std::string());
    writeEndScreenText("CSNumText", std::to_string(m_messages->m_ordersCompleted));
    writeEndScreenText("PSNumText", std::to_string(m_messages->m_itemsDelivered));
    writeEndScreenText("HCNumText", std::to_string(m_messages->m_highestStreak));
    endTextsWritten = true;
    // The counters reset only after they are shown, so the next level counts from zero.
    m_messages->m_grade = 0;
    m_messages->m_ordersCompleted = 0;
    m_messages->m_itemsDelivered = 0;
    m_messages->m_highestStreak = 0;
}

void CustomerSystem::writeEndScreenText(const std::string& object, const std::string& text) {
    // References take the form "scene=object", like the animation references.
    const std::string reference = std::string(endScreenScene) + "=" + object;
    HandlePointer* entity = nullptr;
    try {
        entity = m_archetypes->getSceneObject<HandlePointer>(reference);
    } catch (const std::exception& error) {
        // The other results are still worth showing.
        logError.log("The end screen has no ", reference, ": ", error.what());
        return;
    }
    // A missing handle or an entity without a TextComponent leaves that text unchanged without
    // logging.
    if (entity == nullptr || !*entity || !(*entity)->m_id) return;
    if (const std::optional<TextComponent*> shown = table<TextComponent>().get(*(*entity)->m_id)) {
        (*shown)->m_text = text;
        (*shown)->m_dirty = true;
    }
}
