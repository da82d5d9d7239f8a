// Where an entity stands relative to its parent, which entity that parent is, and
// which parts of the parent's transform it takes over. TransformSystem composes
// them into world values.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/Types.h"

struct Transform {
    glm::vec2 m_pos{0.0f, 0.0f};
    glm::vec2 m_scale{0.0f, 0.0f};
    float m_rotation = 0.0f;  // radians
};

// Deliberately not default-constructible: a parent link without a parent means nothing.
struct ParentComponent {
    ParentComponent(Core::EntityId entity) : m_entity(entity) {}

    Core::EntityId m_entity;
};

// Bit mask of what an entity takes from its parent. An entity without this
// component takes everything, and so does a default-made one.
struct DeriveComponent {
    static constexpr char Scale = 1;
    static constexpr char Position = 2;
    static constexpr char Rotation = 4;

    char m_derive = Scale | Position | Rotation;
};
