#include "engine/core/MessageSystem.h"

#include <algorithm>
#include <functional>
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
    m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(), handled), m_messages.end());
    return Core::SystemStatus::Continue;
}

namespace {

std::pair<Core::EntityId, Core::EntityId> unorderedPair(Core::EntityId a, Core::EntityId b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

}  // namespace

std::size_t MessageSystem::PairHash::operator()(const std::pair<Core::EntityId, Core::EntityId>& pair) const {
    const std::size_t first = std::hash<Core::EntityId>()(pair.first);
    const std::size_t second = std::hash<Core::EntityId>()(pair.second);
    return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

MessageSystem::PostBurst::PostBurst(MessageSystem& messages) : m_messages(messages) {
    if (m_messages.m_burstOpen) return;
    m_messages.m_burstPairs.clear();
    m_messages.m_burstPairs.reserve(m_messages.m_messages.size() * 2);
    for (const Message& queued : m_messages.m_messages) {
        m_messages.m_burstPairs.insert(unorderedPair(queued.entityA, queued.entityB));
    }
    m_messages.m_burstOpen = true;
    m_opened = true;
}

MessageSystem::PostBurst::~PostBurst() {
    if (!m_opened) return;
    m_messages.m_burstOpen = false;
    m_messages.m_burstPairs.clear();
}

void MessageSystem::post(Message message) {
    if (m_burstOpen) {
        if (m_burstPairs.insert(unorderedPair(message.entityA, message.entityB)).second) {
            m_messages.push_back(std::move(message));
        }
        return;
    }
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
