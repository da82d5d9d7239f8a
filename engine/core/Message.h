// One collision between two entities, as the physics system posts it to the
// MessageSystem. It is handled once both pending flags are cleared.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Types.h"

struct Message {
    Core::EntityId entityA = 0;
    Core::EntityId entityB = 0;
    std::int32_t kind = 0;   // 0 for every collision the program posts
    std::int32_t typeA = 0;  // the first entity's physics entity type, or 0
    std::int32_t typeB = 0;
    std::string nameA;
    std::string nameB;
    bool pendingA = true;
    bool pendingB = true;
};
