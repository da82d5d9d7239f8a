/*
 * Runs the editor customers each Update over the alive entities that carry a CustomerComponent. It
 * places each customer's first orders once, adds a batch and activates every customer on G, runs
 * the happiness timers of active customers down, and turns player contacts into drop-offs. Each
 * order item gets a child icon, and the icons are kept in a centred row by shifting x. After the
 * loop, whether any order is still open decides loading or unloading of the you-win scene, and
 * youWinLoaded records which was done last.
 */
#include "editor/EarlyCustomerRules.h"

#include <cstdlib>
#include <exception>

#include "editor/EditorInput.h"
#include "engine/core/Logger.h"
#include "engine/core/MessageSystem.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/sound/SoundSystem.h"
#include "game/GameRules.h"
#include "game/PlayerComponent.h"

namespace Editor {

namespace {

// The same name is used to load the you-win scene and to unload it.
constexpr const char* youWinScene = "youWinScene.json";

// Adds to the x of a child's Transform, with the sum taken in double and stored as float. A null
// handle, a handle without an id, or a missing Transform leaves it unchanged.
void shiftX(Core::ComponentContainer<Transform>& transforms, const std::shared_ptr<Core::EntityHandle>& child,
            double by) {
    if (!child || !child->m_id) return;
    if (const auto transform = transforms.get(*child->m_id)) {
        (*transform)->m_pos.x = static_cast<float>(static_cast<double>((*transform)->m_pos.x) + by);
    }
}

}  // namespace

FoodType randomOrderFood(int draw) {
    // The low 15 bits map to [0, 1). Scaling by 3, adding 1 and truncating gives 1 to 3: draw 0
    // gives 1, 16384 gives 2.5 and so 2, and 32767 gives 3.9999 and so 3. Higher bits are dropped,
    // so 32768 acts as 0.
    const float unit = static_cast<float>(draw & 0x7FFF) * (1.0f / 32768.0f);
    return static_cast<FoodType>(static_cast<int>(unit * 3.0f + 1.0f));
}

CustomerSystem::CustomerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                               std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound)
    : Core::System<CustomerComponent>(std::move(entities)),
      m_draw([] { return std::rand(); }),
      m_messages(std::move(messages)),
      m_archetypes(std::move(archetypes)),
      m_sound(std::move(sound)) {}

Core::SystemStatus CustomerSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Initialize) {
        try {
            m_archetypes->loadArchetypeFile("Data/youWinArchetypes.json");
        } catch (const std::exception& error) {
            logError.log("The you-win archetypes could not be read: ", error.what());
        }
    }
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void CustomerSystem::update() {
    Core::EntityManager& entities = *entityManager();
    auto& customers = table<CustomerComponent>();
    auto& players = *entities.getTable<PlayerComponent>();
    // The G key is read once per frame, so every customer sees the same answer.
    const bool gPressed = gameKeysEnabled() && keyPressedThisFrame(keyG);
    bool anyCustomer = false;
    bool anyOpenOrder = false;
    for (Core::EntityId id : Core::EntityManager::AliveIterator(entities)) {
        const auto found = customers.get(id);
        if (!found) continue;
        anyCustomer = true;
        // Three batches of orderSize items each: an orderSize of 2 gives 6 items on first sight.
        if (!(*found)->ordersPlaced) {
            (*found)->ordersPlaced = true;
            for (int batch = 0; batch < 3; ++batch) addRandomOrders(id);
        }
        // Looked up again: the icons made above may have grown the container.
        CustomerComponent& current = customers.getRef(id);
        // An order counts as open when it is non-empty and its last item is not Empty. This is
        // tested before the G batch, so orders added by G count from the next frame.
        if (!current.order.empty() && current.order.back() != FoodType::Empty) anyOpenOrder = true;
        if (gPressed) {
            current.isActive = true;
            addRandomOrders(id);
        }
        // Looked up again, because the G batch may also have grown the container.
        CustomerComponent& now = customers.getRef(id);
        if (!now.isActive) continue;
        // A timer of exactly 0 is left alone. Any other value, negative ones included, falls by
        // patienceScalar times getDeltaTime(0): 30 with scalar 1 and a delta of 0.016 gives
        // 29.984.
        if (now.happinessTimer != 0.0f) {
            now.happinessTimer = static_cast<float>(static_cast<double>(now.happinessTimer) -
                                                    static_cast<double>(now.patienceScalar) * getDeltaTime(0));
        }
        for (Message* message : m_messages->getMessagesFor(id)) {
            // Only kind-0 messages are handled. The other entity is whichever side is not this
            // customer, and it must be a player.
            if (message->kind != 0) continue;
            const Core::EntityId other = message->entityA == id ? message->entityB : message->entityA;
            if (!players.has(other)) continue;
            dropOff(other, id);
            // Both pending flags are cleared whether or not dropOff actually took a food.
            message->pendingA = false;
            message->pendingB = false;
        }
    }

    // The scene is shown at most once per state change: only when at least one customer exists and
    // none has an open order. A frame with no customers at all hides it again.
    if (!youWinLoaded && anyCustomer && !anyOpenOrder) {
        youWinLoaded = true;
        try {
            m_archetypes->loadScene(m_archetypes, "Data/youWinScene.json", youWinScene, false);
        } catch (const std::exception& error) {
            logError.log("The you-win scene could not be loaded: ", error.what());
        }
    } else if (youWinLoaded && !(anyCustomer && !anyOpenOrder)) {
        youWinLoaded = false;
        m_archetypes->unloadScene(youWinScene);
    }
}

void CustomerSystem::addRandomOrders(Core::EntityId customer) {
    // orderSize is copied before the loop because each addOrderItem grows the tables; zero or a
    // negative size adds nothing.
    const std::int32_t size = table<CustomerComponent>().getRef(customer).orderSize;
    for (std::int32_t item = 0; item < size; ++item) addOrderItem(customer, randomOrderFood(m_draw()));
}

void CustomerSystem::addOrderItem(Core::EntityId customer, FoodType food) {
    Core::EntityManager& entities = *entityManager();
    // The food joins the order even when it has no icon archetype, so the icon row can be shorter
    // than the order.
    table<CustomerComponent>().getRef(customer).order.push_back(food);
    auto& children = *entities.getTable<ChildComponent>();
    if (!children.has(customer)) children.set(customer, ChildComponent{});
    const std::optional<std::string> icon = foodIconArchetype(food);
    if (!icon) return;
    auto handle = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(*icon);
    addChildHandle(entities, customer, handle);

    // Child j of n stands at its archetype's x + 0.3 (2j - n - 1): a centred row 0.6 apart.
    auto& transforms = *entities.getTable<Transform>();
    const auto& row = children.getRef(customer).m_entities;
    const double count = static_cast<double>(row.size());
    // The new icon moves by 0.3 n and then every icon moves by -0.3. With n = 2, the new icon ends
    // at +0.3 and the first icon moves from 0 to -0.3.
    shiftX(transforms, row.back(), iconSpacingHalf * count);
    for (const auto& child : row) shiftX(transforms, child, -iconSpacingHalf);
}

void CustomerSystem::dropOff(Core::EntityId player, Core::EntityId customer) {
    Core::EntityManager& entities = *entityManager();
    const auto inventory = entities.getTable<InventoryComponent>()->get(player);
    const auto found = table<CustomerComponent>().get(customer);
    // Nothing happens unless the other entity is a player with an inventory, the customer still
    // exists and space went down this frame.
    if (!entities.getTable<PlayerComponent>()->has(player) || !inventory || !found) return;
    if (!gameKeysEnabled() || !keyPressedThisFrame(keySpace)) return;
    std::vector<FoodType>& carried = (*inventory)->inventory;
    CustomerComponent& wanted = **found;
    // Only the food on top of the inventory can be handed over, and only when it equals the
    // order's last item.
    if (carried.empty() || wanted.order.empty() || wanted.order.back() == FoodType::Empty ||
        carried.back() != wanted.order.back()) {
        return;
    }
    auto& children = *entities.getTable<ChildComponent>();
    // The food leaves the inventory first, then the player's last icon is released.
    carried.pop_back();
    if (const auto icons = children.get(player); icons && !(*icons)->m_entities.empty()) {
        // Moved out first: releasing the handle destroys the icon, which reaches back here.
        auto icon = std::move((*icons)->m_entities.back());
        (*icons)->m_entities.pop_back();
        icon.reset();
    }
    wanted.order.pop_back();
    // Served means the order is empty after this item is removed.
    const bool served = wanted.order.empty();
    if (const auto icons = children.get(customer); icons && !(*icons)->m_entities.empty()) {
        auto icon = std::move((*icons)->m_entities.back());
        (*icons)->m_entities.pop_back();
        icon.reset();
    }
    if (const auto icons = children.get(customer)) {
        auto& transforms = *entities.getTable<Transform>();
        // The remaining icons move right by 0.3 to recentre the row: icons at -0.3 and +0.3 lose
        // the right one, and the left one moves to 0.
        for (const auto& child : (*icons)->m_entities) shiftX(transforms, child, iconSpacingHalf);
    }
    // The component is read again through getRef here rather than through wanted, after the icon
    // releases above.
    if (served) table<CustomerComponent>().getRef(customer).isActive = false;
    m_sound->playSound("dropoff", "DropGroup");
}

}  // namespace Editor
