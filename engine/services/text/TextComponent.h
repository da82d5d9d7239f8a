// A piece of text an entity shows: one glyph per byte of `m_text`, laid out around the
// entity's position. Whoever changes `m_text` or a justification sets `m_dirty`, and the
// text system lays the text out again before its next draw.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/services/gl/Material.h"
#include "engine/services/text/Font.h"

// Which side of the anchor the text lies on: Negative ends at it (left or below),
// Positive starts at it, Center straddles it.
enum class Justification : int { Negative = 0, Positive = 1, Center = 2 };

// The justification a data string names; nothing for any other string.
std::optional<Justification> justificationFromName(const std::string& name);

// No default constructor: a text is only drawn with its font and material, which only the
// "C: Text" make (through the text system) gives, so containers never make one on their own.
struct TextComponent {
    TextComponent(FontHandle font, ResourceHandle<GL::Material, GL::MaterialKey> material);
    // A copy keeps the font and material and starts with no layout: the copy is laid out
    // afresh before it is first drawn.
    TextComponent(const TextComponent& other);
    TextComponent& operator=(const TextComponent& other) = default;
    TextComponent(TextComponent&&) = default;
    TextComponent& operator=(TextComponent&&) = default;
    ~TextComponent() = default;

    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    // Offset of each byte of the text from the anchor, in cell heights before scaling.
    std::vector<glm::vec2> m_glyphPositions;
    std::string m_text;
    FontHandle m_font;
    glm::vec2 m_size{1.0f, 1.0f};
    Justification m_xJustification = Justification::Center;
    Justification m_yJustification = Justification::Center;
    ResourceHandle<GL::Material, GL::MaterialKey> m_material;
    bool m_dirty = true;
    // Radians; the text turns about its anchor.
    float m_rotation = 0.0f;
};

// The read record of "C: Text".
struct TextComponentRead {
    std::string m_text;
    std::string m_font;
    int m_layer = 0;
    glm::vec2 m_size{1.0f, 1.0f};
    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_rotation = 0.0f;
    Justification m_xJustification = Justification::Center;
    Justification m_yJustification = Justification::Center;
};
