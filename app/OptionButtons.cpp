/*
 * Drives the options screen's toggle buttons straight from the entity tables. The fullscreen and
 * mute functions read each button's pressed flag, switch the display or the sound, and copy the
 * current value into the ToggleButton. updateToggleButtons then walks from the button to its mark
 * child and on to the check child, and enables that graphic to match. The three system wrappers
 * dereference their shared pointers and return Continue. Running the toggle system after the other
 * two lets a value set in a frame appear in that same frame.
 */
#include "app/OptionButtons.h"

#include <optional>

#include "app/MenuComponents.h"
#include "engine/core/ComponentContainer.h"
#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/input/Button.h"
#include "engine/services/sound/SoundSystem.h"

namespace {

// An entity without a Button counts as not pressed.
bool buttonPressed(Core::EntityManager& entities, Core::EntityId entity) {
    const std::optional<Button*> button = entities.getTable<Button>()->get(entity);
    return button && (*button)->pressed;
}

// The first child of the entity that carries a Marker.
template <class Marker>
std::optional<Core::EntityId> childWith(Core::EntityManager& entities, Core::EntityId parent) {
    const std::optional<ChildComponent*> children = entities.getTable<ChildComponent>()->get(parent);
    if (!children) return std::nullopt;
    Core::ComponentContainer<Marker>& markers = *entities.getTable<Marker>();
    for (const std::shared_ptr<Core::EntityHandle>& child : (*children)->m_entities) {
        if (child && child->m_id && markers.has(*child->m_id)) return child->m_id;
    }
    return std::nullopt;
}

}  // namespace

DisplayMode displayModeOf(GL::GraphicsSystem& graphics) {
    // Both lambdas capture graphics by reference, so the DisplayMode must not outlive that
    // GraphicsSystem.
    return DisplayMode{[&graphics] { return graphics.isFullscreen(); },
                       [&graphics](bool on) { graphics.setFullscreen(on); }};
}

void updateFullscreenButtons(Core::EntityManager& entities, const DisplayMode& display) {
    Core::ComponentContainer<ToggleButton>& toggles = *entities.getTable<ToggleButton>();
    entities.getTable<FullscreenBehavior>()->forEach([&](Core::EntityId entity, FullscreenBehavior&) {
        // The mode is read back after the switch, so the toggle shows what the display reports,
        // not just the value that was asked for.
        if (buttonPressed(entities, entity)) display.setFullscreen(!display.isFullscreen());
        if (const std::optional<ToggleButton*> toggle = toggles.get(entity)) (*toggle)->state = display.isFullscreen();
        return false;
    });
}

void updateMuteButtons(Core::EntityManager& entities, bool& mute, SoundSystem& sound) {
    Core::ComponentContainer<ToggleButton>& toggles = *entities.getTable<ToggleButton>();
    entities.getTable<MuteBehavior>()->forEach([&](Core::EntityId entity, MuteBehavior&) {
        // The toggle's state is set before the press is handled. For example, an unmuted button
        // pressed this frame keeps state false now and shows true from the next frame.
        if (const std::optional<ToggleButton*> toggle = toggles.get(entity)) (*toggle)->state = mute;
        if (buttonPressed(entities, entity)) {
            if (mute) {
                sound.resume();
            } else {
                sound.suspend();
            }
            mute = !mute;
        }
        return false;
    });
}

void updateToggleButtons(Core::EntityManager& entities) {
    Core::ComponentContainer<GL::GraphicsComponent>& graphics = *entities.getTable<GL::GraphicsComponent>();
    entities.getTable<ToggleButton>()->forEach([&](Core::EntityId entity, ToggleButton& toggle) {
        // Once a value has been applied and has not changed, the graphic is left alone. This means
        // code elsewhere can change it without being overwritten every frame.
        if (toggle.applied && toggle.state == toggle.shown) return false;
        const std::optional<Core::EntityId> mark = childWith<ToggleButtonMark>(entities, entity);
        const std::optional<Core::EntityId> check = mark ? childWith<ToggleButtonCheck>(entities, *mark) : std::nullopt;
        const std::optional<GL::GraphicsComponent*> picture = check ? graphics.get(*check) : std::nullopt;
        // If the button, mark or check chain is incomplete, applied stays false and the lookup is
        // tried again on the next frame.
        if (!picture) return false;
        toggle.shown = toggle.state;
        toggle.applied = true;
        (*picture)->m_enabled = toggle.state;
        return false;
    });
}

Core::SystemStatus fullscreenButtonSystem(std::shared_ptr<Core::EntityManager> entities,
                                          std::shared_ptr<GL::GraphicsSystem> graphics) {
    updateFullscreenButtons(*entities, displayModeOf(*graphics));
    return Core::SystemStatus::Continue;
}

Core::SystemStatus muteButtonSystem(std::shared_ptr<Core::EntityManager> entities, bool* mute,
                                    std::shared_ptr<SoundSystem> sound) {
    updateMuteButtons(*entities, *mute, *sound);
    return Core::SystemStatus::Continue;
}

Core::SystemStatus toggleButtonSystem(std::shared_ptr<Core::EntityManager> entities) {
    updateToggleButtons(*entities);
    return Core::SystemStatus::Continue;
}
