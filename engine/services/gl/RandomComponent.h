// A random 32-bit value of an entity, drawn when the component is made; the renderer
// hands it unchanged to the shaders (instance attribute 6) so sprites can vary.
#pragma once

#include <cstdint>

struct RandomComponent {
    RandomComponent();
    explicit RandomComponent(std::uint32_t value) : m_value(value) {}

    std::uint32_t m_value = 0;
};
