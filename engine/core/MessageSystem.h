// The collision message queue between physics and the game rules, and the level
// results carried from the game rules to the end screen. Handled messages are
// dropped at the start of the next frame unless the game clock stands still.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Message.h"
#include "engine/core/System.h"

class MessageSystem : public Core::System<> {
public:
    explicit MessageSystem(std::shared_ptr<Core::EntityManager> manager);

    // Phase 2: removes every handled message, unless channel 0's delta time is zero.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Message System"; }

    // Appends the message unless one naming the same two entities, in either
    // order, is already queued; the queued one is then kept as it is.
    void post(Message message);

    // The queued messages naming the entity, in queue order, handled or not. The
    // pointers are valid until the queue next changes.
    std::vector<Message*> getMessagesFor(Core::EntityId id);

    // Level results, read and written directly by the game rules and the end screen.
    std::int32_t m_grade = 0;  // the character code of the grade letter
    std::int32_t m_ordersCompleted = 0;
    std::int32_t m_itemsDelivered = 0;
    std::int32_t m_highestStreak = 0;

    // Oldest first. Public: the physics system walks it to expire contacts.
    std::vector<Message> m_messages;
};
