/*
 * Collision messages queue here. post adds a message only when no queued message names the same
 * two entities in either order. Inside a PostBurst, that test uses a hash set of pairs built for
 * the burst instead of a scan of the queue. run, at each frame start, drops messages whose pending
 * flags are both cleared, unless channel 0's delta time is zero. getMessagesFor hands out pointers
 * into the queue, which stay valid only until the queue next changes.
 */
#include "engine/core/MessageSystem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/core/TimeChannels.h"

MessageSystem::MessageSystem(std::shared_ptr<Core::EntityManager> manager) : Core::System<>(std::move(manager)) {}

Core::SystemStatus MessageSystem::run(Core::Phase phase) {
    if (phase != Core::Phases::FrameStart) {
        return Core::SystemStatus::Continue;
    }
    // While the game clock stands still the game is paused: messages handled
    // meanwhile stay queued until it runs again.
    if (static_cast<float>(getDeltaTime(0)) == 0.0f) {
        return Core::SystemStatus::Continue;
    }
    const auto handled = [](const Message& message) { return !message.pendingA && !message.pendingB; };
    // Erase-remove keeps the surviving messages oldest first, and it invalidates any pointer that
    // getMessagesFor gave out.
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(), handled), m_messages.end());
    return Core::SystemStatus::Continue;
}

namespace {

// Smaller id first, so posts for (5, 3) and (3, 5) both use the key (3, 5).
std::pair<Core::EntityId, Core::EntityId> unorderedPair(Core::EntityId a, Core::EntityId b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// First greater than second, which unorderedPair never returns, so no real pair can be taken for
// an empty slot.
constexpr std::pair<Core::EntityId, Core::EntityId> freeSlot{1, 0};

std::size_t slotOf(const std::pair<Core::EntityId, Core::EntityId>& pair, std::size_t mask) {
    // Both ids mixed into every bit, so the low bits the mask keeps spread neighbouring ids.
    std::uint64_t hash = pair.first * 0x9E3779B97F4A7C15ULL ^ pair.second;
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ULL;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBULL;
    // The table size is a power of two, so masking with size - 1 keeps a valid slot index.
    return static_cast<std::size_t>(hash ^ (hash >> 31)) & mask;
}

}  // namespace

MessageSystem::PostBurst::PostBurst(MessageSystem& messages) : m_messages(messages) {
    if (m_messages.m_burstOpen) {
        // Inside a burst that left the queued pairs out, this one's posts need them.
        if (!m_messages.m_burstHasQueued) m_messages.addQueuedPairs();
        return;
    }
    // The table is at least twice the queue: 40 queued messages give 64, then 128. The std::max
    // below also keeps the table from shrinking.
    std::size_t capacity = 64;
    while (capacity < m_messages.m_messages.size() * 2) capacity *= 2;
    m_messages.m_burstPairs.assign(std::max(capacity, m_messages.m_burstPairs.size()), freeSlot);
    m_messages.m_burstPairCount = 0;
    m_messages.addQueuedPairs();
    m_messages.m_burstOpen = true;
    m_opened = true;
}

MessageSystem::PostBurst::PostBurst(MessageSystem& messages, NoQueuedPairs) : m_messages(messages) {
    if (m_messages.m_burstOpen) return;
    // Sized for as many posts as the previous burst saw: filling a table sized for the whole
    // queue would cost what the pass over it does.
    std::size_t capacity = 64;
    while (capacity < m_messages.m_burstPairCount * 2) capacity *= 2;
    m_messages.m_burstPairs.assign(capacity, freeSlot);
    m_messages.m_burstPairCount = 0;
    m_messages.m_burstHasQueued = false;
    m_messages.m_burstOpen = true;
    m_opened = true;
}

MessageSystem::PostBurst::~PostBurst() {
    if (!m_opened) return;
    // A nested burst has m_opened false and leaves the flag to its outer burst.
    m_messages.m_burstOpen = false;
}

void MessageSystem::addQueuedPairs() {
    for (const Message& queued : m_messages) {
        addBurstPair(unorderedPair(queued.entityA, queued.entityB));
    }
    m_burstHasQueued = true;
}

bool MessageSystem::addBurstPair(const Pair& pair) {
    // The set stays at most half full. With 32 pairs in 64 slots, (32 + 1) * 2 = 66 > 64, so the
    // table doubles first. An empty table grows to 64.
    if ((m_burstPairCount + 1) * 2 > m_burstPairs.size()) growBurstPairs();
    const std::size_t mask = m_burstPairs.size() - 1;
    // Linear probing always ends, because the half-full rule guarantees a free slot.
    for (std::size_t slot = slotOf(pair, mask);; slot = (slot + 1) & mask) {
        if (m_burstPairs[slot] == pair) return false;
        if (m_burstPairs[slot] == freeSlot) {
            m_burstPairs[slot] = pair;
            ++m_burstPairCount;
            return true;
        }
    }
}

void MessageSystem::growBurstPairs() {
    std::vector<Pair> old(std::max<std::size_t>(64, m_burstPairs.size() * 2), freeSlot);
    old.swap(m_burstPairs);
    const std::size_t mask = m_burstPairs.size() - 1;
    for (const Pair& pair : old) {
        if (pair == freeSlot) continue;
        std::size_t slot = slotOf(pair, mask);
        while (m_burstPairs[slot] != freeSlot) slot = (slot + 1) & mask;
        m_burstPairs[slot] = pair;
    }
}

void MessageSystem::post(Message message) {
    if (m_burstOpen) {
        // A pair already in the set is dropped, and the message queued earlier is kept unchanged.
        if (addBurstPair(unorderedPair(message.entityA, message.entityB))) {
            m_messages.push_back(std::move(message));
        }
        return;
    }
    // Outside a burst, each post scans the whole queue.
    const auto samePair = [&message](const Message& queued) {
        return (queued.entityA == message.entityA && queued.entityB == message.entityB) ||
               (queued.entityA == message.entityB && queued.entityB == message.entityA);
    };
    if (std::any_of(m_messages.begin(), m_messages.end(), samePair)) {
        return;
    }
    m_messages.push_back(std::move(message));
}

std::vector<Message*> MessageSystem::getMessagesFor(Core::EntityId id) {
    std::vector<Message*> found;
    for (Message& message : m_messages) {
        if (message.entityA == id || message.entityB == id) {
            found.push_back(&message);
        }
    }
    return found;
}
