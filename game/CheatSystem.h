// The testers' shortcuts during play, each a letter pressed while the left Control key is
// held, read from the raw key states (the action bindings play no part): Ctrl+T stops or
// resumes the level countdown, Ctrl+I makes the player invincible or vulnerable again,
// Ctrl+E ends the level at once by firing the countdown's action, and Ctrl+N adds 50
// points. One shortcut acts per frame, the first of T, I, E, N that was pressed; none acts
// while keyboard input is switched off.
#pragma once

#include <memory>

#include "engine/core/System.h"

class ArchetypeManager;
class ButtonSystem;
class PlayerControllerSystem;
class ScoreSystem;
class ThermometerDisplayUiSystem;

namespace Core {
class TimingSystem;
}

class CheatSystem : public Core::System<> {
public:
    static constexpr int keyLeftControl = 341;
    static constexpr int keyT = 84;
    static constexpr int keyI = 73;
    static constexpr int keyE = 69;
    static constexpr int keyN = 78;
    static constexpr float bonusPoints = 50.0f;

    // The timing, player, button and score systems may not be null. The archetype manager
    // and the thermometer come with the roster's call but no shortcut needs them, so they
    // may be null and are not kept.
    CheatSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager> archetypes,
                std::shared_ptr<Core::TimingSystem> timing, std::shared_ptr<PlayerControllerSystem> player,
                std::shared_ptr<ButtonSystem> buttons, std::shared_ptr<ScoreSystem> score,
                std::shared_ptr<ThermometerDisplayUiSystem> thermometer);

    // Phase 3 reads the keys; always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Cheat System"; }

    void update();

private:
    std::shared_ptr<Core::TimingSystem> m_timing;
    std::shared_ptr<PlayerControllerSystem> m_player;
    std::shared_ptr<ButtonSystem> m_buttons;
    std::shared_ptr<ScoreSystem> m_score;
};
