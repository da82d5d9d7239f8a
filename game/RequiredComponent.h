// Components that data must give an entity ("the archetype must give it"): a missing one
// is a data error that names the entity and the component, where the container alone would
// only say "Couldn't Find Component".
#pragma once

#include <string>

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

// Throws std::runtime_error "<what> (entity <id>) has no <component>: its archetype must
// give it". `what` says which entity it is, for example the archetype it was made from.
[[noreturn]] void missingRequiredComponent(const std::string& what, Core::EntityId entity, const char* component);

template <class T>
T& requireComponent(Core::ComponentContainer<T>& container, Core::EntityId entity, const char* component,
                    const std::string& what) {
    if (const auto found = container.get(entity)) return **found;
    missingRequiredComponent(what, entity, component);
}

template <class T>
T& requireComponent(Core::EntityManager& entities, Core::EntityId entity, const char* component,
                    const std::string& what) {
    return requireComponent(*entities.getTable<T>(), entity, component, what);
}
