// One frame of a customer's walk along its seat's path: toward the seat (the points first
// to last) or away from it (last to first). A walker turns to face the point it heads for
// (its horizontal scale is negative while it moves right), moves at most `speed` x 0.5 units
// toward it, and takes the next point once within 0.05 units of the one it reached. The
// wave manager passes the game clock's step x 1.7, so customers walk 0.85 units a second.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Transform.h"

// `index` is the next point to reach. False once every point has been reached (index is
// then the number of points).
bool StepAlongPath(Transform& transform, const std::vector<glm::vec2>& path, std::int32_t& index, float speed);

// `index` starts at the number of points (where StepAlongPath ends). False once the first
// point has been reached (index is then -1).
bool StepBackAlongPath(Transform& transform, const std::vector<glm::vec2>& path, std::int32_t& index, float speed);
