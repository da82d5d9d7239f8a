/*
 * Holds the named-action map and, in the update phase, walks the Button components to turn hover
 * and left-mouse edges into sounds, one-frame flags and action calls. The first button that takes
 * a mouse path ends the visits for the frame, and later buttons only have their flags cleared.
 * Every sound call is skipped when no sound system was given.
 */
#include "engine/services/input/ButtonSystem.h"

#include "engine/core/Logger.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/InputState.h"
#include "engine/services/physics/HoverComponent.h"
#include "engine/services/sound/SoundSystem.h"

ButtonSystem::ButtonSystem(std::shared_ptr<Core::EntityManager> entityManager,
                           std::shared_ptr<SoundSystem> soundSystem)
    : Core::System<>(std::move(entityManager)), m_soundSystem(std::move(soundSystem))
{
}

void ButtonSystem::registerAction(std::string name, ActionFunction function)
{
    actions.emplace(std::move(name), std::move(function));
}

bool ButtonSystem::invokeAction(const char* name)
{
    if (name == nullptr)
        return false;
    auto found = actions.find(name);
    if (found == actions.end())
        return false;
    // A copy, so an action that registers actions (and rehashes the map) stays alive
    // while it runs.
    ActionFunction action = found->second;
    action(0);
    return true;
}

const ActionFunction* ButtonSystem::findAction(const std::string& name) const
{
    auto found = actions.find(name);
    // The pointer is into the map's own element; makeButton copies the callable at once rather
    // than keeping it.
    return found == actions.end() ? nullptr : &found->second;
}

Core::SystemStatus ButtonSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Initialize) {
        if (m_soundSystem)
            m_soundSystem->createChannelGroup("ButtonGroup");
    } else if (phase == Core::Phases::Update) {
        update();
    }
    return Core::SystemStatus::Continue;
}

void ButtonSystem::update()
{
    bool mousePathTaken = false;
    m_entityManager->getTable<Button>()->forEach([&](Core::EntityId entity, Button& button) {
        if (mousePathTaken) {
            // The flags last one frame whatever happened to an earlier button: a stale
            // `pressed` would click an option button a second time.
            button.pressed = false;
            button.held = false;
            button.released = false;
            return false;
        }
        // Example: with three buttons where the second is clicked, the first visit returns false,
        // the second true, and the third takes the cleared-flags branch.
        mousePathTaken = visitButton(entity, button);
        return false;
    });
}

bool ButtonSystem::visitButton(Core::EntityId entity, Button& button)
{
    // Cleared before any early return, so a button that lost its hover or has no HoverComponent
    // never keeps last frame's flags.
    button.pressed = false;
    button.held = false;
    button.released = false;

    auto hoverTable = m_entityManager->findTable(Core::typeHashOf<HoverComponent>());
    // A button with no HoverComponent, or no such container at all, never plays a sound or fires.
    if (!hoverTable)
        return false;
    auto hover = std::static_pointer_cast<Core::ComponentContainer<HoverComponent>>(hoverTable)->get(entity);
    if (!hover)
        return false;

    if (!(*hover)->hovered) {
        // Leaving the hover rearms the latch, so the hover sound plays again on the next entry.
        button.hoverLatch = false;
        return false;
    }
    if (!button.hoverLatch) {
        button.hoverLatch = true;
        if (m_soundSystem)
            m_soundSystem->playSound("ButtonHover", "ButtonGroup");
    }

    if (!inputsEnabled)
        return false;
    // Index 0 of the mouse arrays against last frame: down now and not before is a click, down
    // both times a hold, up now after down a release.
    const bool now = mouseButtonsDown[0] != 0;
    const bool before = mouseButtonsDownLastFrame[0] != 0;
    // The flag is set and the callable copied before the call: an action may unload
    // the scene and destroy this very component.
    std::optional<ActionFunction> action;
    if (now && !before) {
        if (m_soundSystem)
            m_soundSystem->playSound("ButtonPress", "PickupGroup");
        button.pressed = true;
        action = button.onClick;
    } else if (now && before) {
        button.held = true;
        action = button.clickUpdate;
    } else if (!now && before) {
        button.released = true;
        action = button.onRelease;
    } else {
        // Up in both frames is no mouse path, so the next button is visited.
        return false;
    }
    if (action && *action)
        (*action)(entity);
    // True even when the matching callback is empty, so a button without actions still ends the
    // frame's visits.
    return true;
}
