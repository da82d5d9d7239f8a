#include "engine/core/MessageSystem.h"

#include <algorithm>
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

void MessageSystem::post(Message message) {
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
