// The 56-byte record each drawn sprite (or glyph) becomes, as the shaders read it:
// location 3 (x, y, rotation), 4 the UV rectangle, 5 scale, 6 the random value
// (an integer attribute), 7 colour. Glyphs carry their atlas layer in the whole part of u.
#pragma once

#include <cstdint>

namespace GL {

struct InstanceData {
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    std::uint32_t random = 0;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};
static_assert(sizeof(InstanceData) == 56, "the instance buffer layout is 56 bytes a record");

}  // namespace GL

// The record is also known by its plain name.
using InstanceData = GL::InstanceData;
