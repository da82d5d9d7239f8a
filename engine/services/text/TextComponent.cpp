/*
 * Maps justification names from data and builds text components. A copy drops any layout and comes
 * out dirty, so updateTextLayout computes its positions again.
 */
#include "engine/services/text/TextComponent.h"

#include <utility>

// Matching is exact and case-sensitive: "center" gives nothing.
std::optional<Justification> justificationFromName(const std::string& name) {
    if (name == "Negative") return Justification::Negative;
    if (name == "Positive") return Justification::Positive;
    if (name == "Center") return Justification::Center;
    return std::nullopt;
}

TextComponent::TextComponent(FontHandle font, ResourceHandle<GL::Material, GL::MaterialKey> material)
    : m_font(std::move(font)), m_material(std::move(material)) {}

// m_glyphPositions is left empty here, whereas the defaulted copy assignment copies both it and
// m_dirty.
TextComponent::TextComponent(const TextComponent& other)
    : m_color(other.m_color),
      m_text(other.m_text),
      m_font(other.m_font),
      m_size(other.m_size),
      m_xJustification(other.m_xJustification),
      m_yJustification(other.m_yJustification),
      m_material(other.m_material),
      m_dirty(true),
      m_rotation(other.m_rotation) {}
