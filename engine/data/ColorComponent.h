// An entity's colour (red, green, blue, alpha, nominally 0 to 1): the renderer multiplies
// the sprite by it, fades and focus effects change it. Record "C: Color". It is a glm::vec4,
// so colour arithmetic works on it directly; a default-made one is opaque white.
#pragma once

#include <glm/vec4.hpp>

struct ColorComponent : glm::vec4 {
    ColorComponent() : glm::vec4(1.0f, 1.0f, 1.0f, 1.0f) {}
    ColorComponent(const glm::vec4& colour) : glm::vec4(colour) {}
};
