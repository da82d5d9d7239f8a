// A clickable menu button: up to three named actions copied from the button system's
// map when the component is made, and the one-frame flags its clicks leave behind.
// Kept in a sparse container; the record type is "C: Button":
//   "Button": {"OnClick": "PauseUnpause", "ClickUpdate": "...", "OnRelease": "...", "Layer": 0}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/services/input/ButtonSystem.h"

class ArchetypeManager;

struct Button {
    std::optional<ActionFunction> onClick;
    std::optional<ActionFunction> clickUpdate;
    std::optional<ActionFunction> onRelease;
    // Set in the frame the button was clicked (by the button system or the focus
    // navigation), held or released over; cleared on the button system's next update.
    bool pressed = false;
    bool held = false;
    bool released = false;
    // The hover sound has been played for the current hover.
    bool hoverLatch = false;
};

struct ButtonRead {
    std::optional<std::string> onClick;
    std::optional<std::string> clickUpdate;
    std::optional<std::string> onRelease;
    std::optional<std::int32_t> layer;  // read, not used
};

// Every key is optional; a value that is not an object reads as having no keys. A
// non-string action name raises the JSON library's type_error 302.
ButtonRead readButton(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                      std::shared_ptr<ButtonSystem>& buttonSystem);

// Copies the named actions out of the button system's map: the copies stay valid
// whatever happens to the map later, and an action registered after the make does
// not reach the button. A name the map does not hold leaves that callback empty and
// logs a warning.
Button makeButton(const ButtonRead& read, ArchetypeManager& manager, std::shared_ptr<ButtonSystem>& buttonSystem,
                  std::monostate& instance);

// Registers "C: Button" with the button system as its context. The Button container
// (sparse) is the entity manager's to create, before the button system is built.
void registerButtonRecords(ArchetypeManager& manager, std::shared_ptr<ButtonSystem> buttonSystem);
