// The collision message queue between physics and the game rules, and the level
// results carried from the game rules to the end screen. Handled messages are
// dropped at the start of the next frame unless the game clock stands still.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <utility>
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

    // A burst of posts (one physics step) finds queued pairs in a hash set made once
    // for the burst instead of searching the queue at every post. While a burst is
    // open nobody else may add, remove or re-pair queued messages (flags may change).
    class PostBurst {
    public:
        explicit PostBurst(MessageSystem& messages);
        // For a caller that never posts a pair queued before the burst opened (it looks
        // them up itself): the set then starts empty, without a pass over the queue, and
        // drops only a pair posted twice within the burst.
        struct NoQueuedPairs {};
        PostBurst(MessageSystem& messages, NoQueuedPairs);
        ~PostBurst();
        PostBurst(const PostBurst&) = delete;
        PostBurst& operator=(const PostBurst&) = delete;

    private:
        MessageSystem& m_messages;
        // False for a burst opened inside another: the outer one closes it.
        bool m_opened = false;
    };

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

private:
    using Pair = std::pair<Core::EntityId, Core::EntityId>;
    // Adds the pair (smaller id first) to the burst's set; false when it was there.
    bool addBurstPair(const Pair& pair);
    void growBurstPairs();

    // The queued pairs while a burst is open: open addressing over a power-of-two
    // table kept from burst to burst, so a burst allocates nothing once it has grown.
    // A free slot holds {1, 0}, which no pair (smaller id first) can be.
    std::vector<Pair> m_burstPairs;
    std::size_t m_burstPairCount = 0;
    bool m_burstOpen = false;
    // Whether the open burst's set holds the pairs queued when it opened.
    bool m_burstHasQueued = false;
    void addQueuedPairs();
};
