// One collision between two entities, as the physics system posts it to the
// MessageSystem. It is handled once both pending flags are cleared: by the game rule
// that answers it, or by the physics when the pair no longer touches. Whether a rule
// has acted on it is kept apart from that, per side: a projectile's contact is posted
// and withdrawn in the same step, before any rule has read it, and must still count.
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
    // Set by the rule that answers for that side's entity once it has acted on the
    // contact, so that a contact kept queued (while the game is paused) is acted on once.
    bool actedOnA = false;
    bool actedOnB = false;
};
