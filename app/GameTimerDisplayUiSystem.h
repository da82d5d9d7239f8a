// The level's remaining time on screen. The system keeps one text entity of its own, made
// from the archetype "TimerTextEntity" on its first update and made again whenever it is
// gone; it belongs to no scene. Each frame the text is "Time Remaining:\n " and the whole
// seconds left on the scene countdown, or empty while no countdown is armed (the menus).
// The text is only marked for layout when the shown number changes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/System.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/text/TextComponent.h"
#include "engine/services/time/TimingSystem.h"

class GameTimerDisplayUiSystem : public Core::System<TextComponent> {
public:
    static constexpr const char* textArchetype = "TimerTextEntity";

    GameTimerDisplayUiSystem(std::shared_ptr<Core::EntityManager> entities,
                             std::shared_ptr<ArchetypeManager> archetypes,
                             std::shared_ptr<Core::TimingSystem> timing);

    // Phase 3 runs update(); always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "GameTimerDisplayUiSystem"; }

    void update();

    // The text for a countdown: empty when none is armed.
    static std::string textFor(bool active, float remaining);

    std::optional<std::shared_ptr<Core::EntityHandle>> timerText;
    std::string text;

private:
    std::shared_ptr<ArchetypeManager> m_archetypes;
    std::shared_ptr<Core::TimingSystem> m_timing;
};
