/*
 * Keeps one text entity showing the level's remaining time. update() finds or remakes that entity,
 * textFor() builds the string from the timing system's active flag and remaining seconds, and the
 * text component is written only when the string changes.
 */
#include "app/GameTimerDisplayUiSystem.h"

#include <cmath>
#include <utility>

GameTimerDisplayUiSystem::GameTimerDisplayUiSystem(std::shared_ptr<Core::EntityManager> entities,
                                                   std::shared_ptr<ArchetypeManager> archetypes,
                                                   std::shared_ptr<Core::TimingSystem> timing)
    : Core::System<TextComponent>(std::move(entities)),
      m_archetypes(std::move(archetypes)),
      m_timing(std::move(timing)) {}

Core::SystemStatus GameTimerDisplayUiSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

std::string GameTimerDisplayUiSystem::textFor(bool active, float remaining) {
    if (!active) return {};
    // Truncated toward zero, as the countdown shows whole seconds still to go.
    const long long seconds = static_cast<long long>(std::trunc(remaining));
    return "Time Remaining:\n " + std::to_string(seconds);
}

void GameTimerDisplayUiSystem::update() {
    // The handle is fetched again when it was never fetched, is empty, or its entity is gone, so a
    // removed timer text comes back on the next update.
    if (!timerText || !*timerText || !(*timerText)->m_id) {
        timerText = m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(textArchetype);
    }
    text = textFor(m_timing->active, m_timing->remaining);
    const std::optional<Core::EntityId> entity = (*timerText)->m_id;
    if (!entity) return;
    const std::optional<TextComponent*> component = table<TextComponent>().get(*entity);
    // An unchanged string leaves the component and its dirty flag alone.
    if (!component || (*component)->m_text == text) return;
    (*component)->m_text = text;
    (*component)->m_dirty = true;
}
