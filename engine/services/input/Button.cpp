/*
 * Turns a "C: Button" record into a Button component in two steps: readButton keeps the action
 * names as strings, and makeButton later looks each one up in the button system and stores a copy
 * of the callable. A name that cannot be resolved gives an empty callback and a warning rather
 * than an error, so a record with an unknown action still makes a button that does nothing.
 */
#include "engine/services/input/Button.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

namespace {

// An absent key, or data that is not an object, gives no name; a present key whose value is not a
// string throws from get.
std::optional<std::string> optionalName(const nlohmann::json& data, const char* key)
{
    if (!data.is_object() || !data.contains(key))
        return std::nullopt;
    return data.at(key).get<std::string>();
}

std::optional<ActionFunction> copyAction(const std::optional<std::string>& name, const ButtonSystem* buttonSystem,
                                         const char* key)
{
    if (!name)
        return std::nullopt;
    // Without a button system every named action is reported as unregistered.
    const ActionFunction* action = buttonSystem != nullptr ? buttonSystem->findAction(*name) : nullptr;
    if (action == nullptr) {
        logWarn.log("Button ", key, " names the action \"", *name, "\", which is not registered; it does nothing");
        return std::nullopt;
    }
    return *action;
}

}  // namespace

// The manager, the record name and the button system are not consulted while reading.
ButtonRead readButton(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::shared_ptr<ButtonSystem>&)
{
    ButtonRead read;
    read.onClick = optionalName(data, "OnClick");
    read.clickUpdate = optionalName(data, "ClickUpdate");
    read.onRelease = optionalName(data, "OnRelease");
    if (data.is_object() && data.contains("Layer"))
        read.layer = readJsonInteger<std::int32_t>(data.at("Layer"), "a button layer");
    return read;
}

Button makeButton(const ButtonRead& read, ArchetypeManager&, std::shared_ptr<ButtonSystem>& buttonSystem,
                  std::monostate&)
{
    Button button;
    button.onClick = copyAction(read.onClick, buttonSystem.get(), "\"OnClick\"");
    button.clickUpdate = copyAction(read.clickUpdate, buttonSystem.get(), "\"ClickUpdate\"");
    button.onRelease = copyAction(read.onRelease, buttonSystem.get(), "\"OnRelease\"");
    return button;
}

void registerButtonRecords(ArchetypeManager& manager, std::shared_ptr<ButtonSystem> buttonSystem)
{
    manager.registerType("C: Button", archetypeInfoBuilder<ButtonRead, Button, std::shared_ptr<ButtonSystem>, std::monostate>(
                                          readButton, writeNothing<ButtonRead, std::shared_ptr<ButtonSystem>>,
                                          makeButton, std::move(buttonSystem)));
}
