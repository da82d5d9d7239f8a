/*
 * Reads the debug shortcuts during the Update phase and turns them into changes on the shared
 * timing, player, button and score systems. The constructor checks that those four systems are
 * present and keeps them. run only forwards the Update phase to update, which requires Control to
 * be held and then acts on the first letter that was newly pressed.
 */
#include "game/CheatSystem.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "engine/services/input/ButtonSystem.h"
#include "engine/services/input/InputState.h"
#include "engine/services/time/TimingSystem.h"
#include "game/PlayerControllerSystem.h"
#include "game/ScoreSystem.h"

namespace {

// A key counts only on the frame it goes down. A key already held on the frame before gives false,
// so holding Ctrl+T toggles the countdown once rather than every frame.
bool pressed(int key) { return keysDown[key] != 0 && keysDownLastFrame[key] == 0; }

template <class T>
std::shared_ptr<T> required(std::shared_ptr<T> pointer, const char* what) {
    // Failing here, at construction, lets update use the four systems without checking them for
    // null.
    if (!pointer) throw std::invalid_argument(std::string("The debug keys need the ") + what);
    return pointer;
}

}  // namespace

CheatSystem::CheatSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<ArchetypeManager>,
                         std::shared_ptr<Core::TimingSystem> timing, std::shared_ptr<PlayerControllerSystem> player,
                         std::shared_ptr<ButtonSystem> buttons, std::shared_ptr<ScoreSystem> score,
                         std::shared_ptr<ThermometerDisplayUiSystem>)
    : Core::System<>(std::move(entities)),
      m_timing(required(std::move(timing), "timing system")),
      m_player(required(std::move(player), "player controller")),
      m_buttons(required(std::move(buttons), "button system")),
      m_score(required(std::move(score), "score system")) {}

Core::SystemStatus CheatSystem::run(Core::Phase phase) {
    if (phase == Core::Phases::Update) update();
    return Core::SystemStatus::Continue;
}

void CheatSystem::update() {
    if (!inputsEnabled || keysDown[keyLeftControl] == 0) return;
    if (pressed(keyT)) {
        m_timing->running = !m_timing->running;
    } else if (pressed(keyI)) {
        m_player->invincible = !m_player->invincible;
    } else if (pressed(keyE)) {
        // Only a countdown in progress can be cut short: once it has run out (or was never
        // armed) its action is stale, and firing it on the menus would load the end screen
        // over them.
        if (m_timing->active) m_buttons->invokeAction(m_timing->action);
    } else if (pressed(keyN)) {
        m_score->score += bonusPoints;
    }
}
