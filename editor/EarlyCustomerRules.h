// The editor build's customers: each orders three batches of random foods the first time
// it is seen, G activates every customer with one more batch, and an active customer
// touched by the player takes the matching food when the space bar goes down (the order's
// icons stand in a centred row, 0.6 apart). An active customer's happiness timer runs
// down. When no customer has an open order left the you-win scene is shown, and hidden
// again when orders come back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "editor/EditorComponents.h"
#include "engine/core/System.h"

class ArchetypeManager;
class MessageSystem;
class SoundSystem;

namespace Editor {

constexpr int keyG = 71;
constexpr double iconSpacingHalf = 0.3;

// A food of an order, 1 to 3, from a draw of the C library generator cut to 15 bits (the
// range the order formula was made for; glibc's generator gives 31).
FoodType randomOrderFood(int draw);

class CustomerSystem : public Core::System<CustomerComponent> {
public:
    CustomerSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<MessageSystem> messages,
                   std::shared_ptr<ArchetypeManager> archetypes, std::shared_ptr<SoundSystem> sound);

    // Phase 0 reads "Data/youWinArchetypes.json"; phase 3 updates. Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Editor Customer System"; }

    void update();
    void addRandomOrders(Core::EntityId customer);
    void addOrderItem(Core::EntityId customer, FoodType food);
    void dropOff(Core::EntityId player, Core::EntityId customer);

    bool youWinLoaded = false;
    // Where random draws come from; std::rand unless a test sets another.
    std::function<int()> m_draw;

private:
    std::shared_ptr<MessageSystem> m_messages;
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<SoundSystem> m_sound;
};

}  // namespace Editor
