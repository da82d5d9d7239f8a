// The cell of a texture atlas an entity shows: the corners of cell (0, 0), the gap
// between cells, and the column and row of the cell drawn.
#pragma once

#include <glm/vec2.hpp>
#include <glm/ext/vector_uint2_sized.hpp>

struct SubTexture {
    glm::vec2 m_uv1{0.0f, 0.0f};
    glm::vec2 m_uv2{0.0f, 0.0f};
    glm::vec2 m_padding{0.0f, 0.0f};
    glm::u16vec2 index{0, 0};
};
