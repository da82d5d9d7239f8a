// The record of timed deletion and the call that registers it.
//   "C: DeleteObjectComponent"  optional "Timer" (number, seconds, into both `timer` and
//                               `remaining`) and "Fade" (bool). A value that is not an
//                               object, or an object without the keys, gives every member
//                               0 or false. A "Fade" that is not a bool, or a "Timer" that
//                               is not a number (true and false count as 1 and 0), is the
//                               JSON library's type_error 302.
#pragma once

#include "game/DeleteObjectComponent.h"

#include <nlohmann/json.hpp>

class ArchetypeManager;

namespace Core {
class EntityManager;
}

DeleteObjectComponent readDeleteObjectComponent(const nlohmann::json& data);

// Registers "C: DeleteObjectComponent"; the make is a copy of the read value.
void registerTimedDeletionRecords(ArchetypeManager& archetypes);

// Creates, where missing, the dense container of the component.
void addTimedDeletionContainers(Core::EntityManager& entities);
