// The start screen's motion: the title logo (TavoraLogo and a physics body) drops in from
// above its place, bounces there keeping half its speed each time and wobbles slowly; each
// MenuButtonBehavior button slides in from the left, slowing down exponentially. Both take
// their resting place from the scene position the first time they are seen, so a start
// screen loaded again starts afresh. The slide and the fall follow the game clock; the
// wobble follows the total time.
#pragma once

#include <memory>

#include "engine/core/EntityManager.h"
#include "engine/core/System.h"

// Phase 3; returns Continue. Only the first logo in container order moves. A logo without a
// Transform or a physics body, or a button without a Transform, is left alone.
Core::SystemStatus tavoraMenuAnimSystem(std::shared_ptr<Core::EntityManager> entities);
