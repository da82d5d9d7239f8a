#pragma once

// Small components the entity-store and system tests put in their tables.

#include <memory>
#include <vector>

#include "engine/core/EntityManager.h"

namespace CoreTestComponents {

struct Position {
    float m_x = 0.0f;
};

// Holds owning handles of other entities, as a parent's child list does.
struct Children {
    std::vector<std::shared_ptr<Core::EntityHandle>> m_entities;
};

}  // namespace CoreTestComponents
