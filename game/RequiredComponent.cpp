/*
 * Builds and throws the data error for a component that an entity's archetype should have given
 * it.
 */
#include "game/RequiredComponent.h"

#include <stdexcept>

void missingRequiredComponent(const std::string& what, Core::EntityId entity, const char* component) {
    throw std::runtime_error(what + " (entity " + std::to_string(entity) + ") has no " + component +
                             ": its archetype must give it");
}
