/*
 * Turns the "C: DeleteObjectComponent" record into a component and registers it. The type registry
 * gets the component's four members by name and offset. readDeleteObjectComponent is the record's
 * read step, and the registered make copies its result. addTimedDeletionContainers creates the
 * table the components live in.
 */
#include "game/DeleteObjectRecords.h"

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

#include <cstddef>
#include <string>
#include <variant>

namespace {

// Placed here, with the record the program always registers, so the linker keeps it.
[[maybe_unused]] const bool deleteObjectRegistered = registerTypeMetaData<DeleteObjectComponent>(
    "DeleteObjectComponent", {memberMetaData<float>("timer", offsetof(DeleteObjectComponent, timer)),
                              memberMetaData<float>("remaining", offsetof(DeleteObjectComponent, remaining)),
                              memberMetaData<bool>("active", offsetof(DeleteObjectComponent, active)),
                              memberMetaData<bool>("fade", offsetof(DeleteObjectComponent, fade))});

} // namespace

DeleteObjectComponent readDeleteObjectComponent(const nlohmann::json& data)
{
    // A value that is not an object returns these defaults. With timer 0, DeleteObjectSystem skips
    // the entity.
    DeleteObjectComponent component;
    if (!data.is_object()) {
        return component;
    }
    if (data.contains("Timer")) {
        component.timer = data["Timer"].get<float>();
        // remaining starts full, so a fade begins opaque: "Timer": 2 gives timer 2 and remaining
        // 2, and fadeAlpha gives 2 / 2 = 1. active stays false until code switches it on.
        component.remaining = component.timer;
    }
    if (data.contains("Fade")) {
        component.fade = data["Fade"].get<bool>();
    }
    return component;
}

void registerTimedDeletionRecords(ArchetypeManager& archetypes)
{
    // The read uses only the JSON value; it ignores the manager, the name and the empty context.
    archetypes.registerType("C: DeleteObjectComponent",
                            archetypeInfoBuilder<DeleteObjectComponent, DeleteObjectComponent>(
                                [](const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                   std::monostate&) { return readDeleteObjectComponent(data); },
                                writeNothing<DeleteObjectComponent>, makeCopy<DeleteObjectComponent>));
}

void addTimedDeletionContainers(Core::EntityManager& entities)
{
    entities.getOrCreateTable<Core::ComponentTable<DeleteObjectComponent>>();
}
