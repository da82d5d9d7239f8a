// The six actions' per-frame states and the movement vector, combined once a frame
// from the bound keys, mouse buttons and the first gamepad. Menus and gameplay read
// m_actionStates and m_move directly; a single trigger is state 2, a hold state 3.
// Every press counts, in order: when an action is released and pressed again within one
// frame, the release shows in this frame and the new press in the next (a press shown
// is never skipped for a later one). A menu that acts on a press takes it (takePress),
// so the gameplay does not act on the same press in that frame.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/services/input/ControlInput.h"
#include "engine/services/input/Gamepad.h"
#include "engine/services/input/InputState.h"

// The values of ControlsState::m_actionStates.
namespace ActionState {
constexpr std::int32_t ReleasedThisFrame = 0;
constexpr std::int32_t Up = 1;
constexpr std::int32_t PressedThisFrame = 2;
constexpr std::int32_t Held = 3;
}  // namespace ActionState

// The keyboard and mouse as the bindings see them; the global state by default.
struct KeyboardMouseInput {
    const std::array<unsigned char, keyCount>& keys;
    const std::array<unsigned char, mouseButtonCount>& mouseButtons;
    bool enabled;
    // The presses and releases since the previous update, oldest first, when known. A key or
    // button they name is up or down as its last event says; the arrays give the others.
    const std::vector<InputEvent>* events = nullptr;
};

KeyboardMouseInput globalKeyboardMouseInput();

// The 17 bindings used when the settings file cannot be read.
ControlBindings defaultBindings();

class ControlsState {
public:
    explicit ControlsState(const ControlBindings& bindings);

    ControlBindings getBindings() const { return m_bindings; }
    std::int32_t state(ControlAction action) const { return m_actionStates[static_cast<std::size_t>(action)]; }

    // One frame's step from the given raw input; without a gamepad no gamepad binding
    // counts. Gamepad bindings count whether keyboard and mouse are enabled or not.
    void update(const KeyboardMouseInput& keyboardMouse, const std::optional<GamepadState>& gamepad);

    // The action's press of this frame has been acted on: for the rest of the frame the
    // action reads as held. Nothing happens when it was not pressed this frame.
    void takePress(ControlAction action);

    ControlBindings m_bindings;
    std::array<std::int32_t, controlActionCount> m_actionStates{};
    glm::vec2 m_move{0.0f, 0.0f};
    float m_stickScale = 0.8f;
    float m_deadZone = 0.1f;

private:
    using ActionLevels = std::array<bool, controlActionCount>;
    // Down or up per keyboard or mouse code that has events this frame, as far as they were replayed.
    struct ReplayedLevel {
        InputEvent::Device device;
        int code;
        bool down;
    };

    bool isDown(const ControlInput& input, const KeyboardMouseInput& keyboardMouse,
                const std::optional<GamepadState>& gamepad, const std::vector<ReplayedLevel>& replayed) const;
    ActionLevels actionLevels(const KeyboardMouseInput& keyboardMouse, const std::optional<GamepadState>& gamepad,
                              const std::vector<ReplayedLevel>& replayed) const;
    // Queues a change of each action whose level differs from where its queue leaves it.
    void queueChanges(const ActionLevels& levels);
    void updateMove(const std::optional<GamepadState>& gamepad);

    // Per action, the level changes not shown yet, oldest first: true a press, false a
    // release. They alternate, the first one changing the level m_actionStates shows.
    std::array<std::deque<bool>, controlActionCount> m_unshownChanges;
};

// The per-frame system function (phase 3, after the input manager and the window's
// event poll, before every reader of the actions): global input and the first gamepad.
Core::SystemStatus updateControls(ControlsState* controls);
