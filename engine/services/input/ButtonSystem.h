// The map of named actions (everything a menu button, a scene countdown or a debug key
// can do, registered by name at start-up) and the per-frame update of the Button
// components: hover sound, and the click, held and release callbacks from the left
// mouse button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/System.h"
#include "engine/core/Types.h"

class SoundSystem;
struct Button;

// Every action takes the id of the entity that fired it (0 when no entity did).
using ActionFunction = std::function<void(Core::EntityId)>;

class ButtonSystem : public Core::System<> {
public:
    ButtonSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<SoundSystem> soundSystem);

    // The first registration of a name stays; later ones are dropped.
    void registerAction(std::string name, ActionFunction function);
    // Calls the named action with entity 0; false, and nothing else, for an unknown name.
    bool invokeAction(const char* name);
    bool invokeAction(const std::string& name) { return invokeAction(name.c_str()); }
    // The stored action, or null for an unknown name.
    const ActionFunction* findAction(const std::string& name) const;

    // Phase 0 creates the "ButtonGroup" channel group; phase 3 runs update(). Always Continue.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "ButtonSystem"; }

    // Visits the buttons in container order until one takes a mouse path (clicked,
    // held or released over it); the rest only have their one-frame flags cleared.
    void update();

    std::unordered_map<std::string, ActionFunction> actions;

private:
    // True when the button took a mouse path, which ends this frame's visits.
    bool visitButton(Core::EntityId entity, Button& button);

    std::shared_ptr<SoundSystem> m_soundSystem;
};
