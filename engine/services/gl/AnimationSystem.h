// Sprite animation: each frame of the game clock, every playing AnimationComponent walks
// its frame list and writes the cell of the frame it reaches into the entity's SubTexture
// index, from which the renderer takes the sprite's UV rectangle.
#pragma once

#include <memory>

#include <glm/ext/vector_uint2_sized.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/SubTexture.h"
#include "engine/core/System.h"
#include "engine/data/AnimationComponent.h"

// Advances one animation by `delta` seconds of game clock (scaled by its speed). `cell`
// is the SubTexture index to write, or null when the entity has none. Guards against
// data that would otherwise read past the list or never finish: an empty or missing list
// does nothing, a current frame past the end wraps into the list, and a lap of frames
// whose durations use no time up in all (zero, negative, adding up to 0 or less, or too
// small to count) ends the update instead of spinning; whole laps of a long step are
// skipped in one go. Returns true when the current frame had to be wrapped.
bool advanceAnimation(AnimationComponent& animation, double delta, glm::u16vec2* cell);

// The phase-3 step over every AnimationComponent, with the delta of channel 0, which
// stands still while the game is paused. Always returns Continue.
Core::SystemStatus animationSystemFunc(std::shared_ptr<Core::EntityManager> entities);
