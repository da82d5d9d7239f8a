/*
 * Computes per-byte glyph offsets, caches them in a component while it is dirty, and turns the
 * cached offsets into draw instances. updateTextLayout has to run before appendGlyphInstances, or
 * the instances use stale or empty positions.
 */
#include "engine/services/text/TextLayout.h"

#include <cmath>

namespace {

// For x the extent is the line width; for y it is `line`, which is 0 or negative. Example: two
// "\n" bytes give line -2, and Center adds 1, putting the three lines at y 1, 0 and -1.
float justifiedShift(Justification justification, float extent) {
    switch (justification) {
    case Justification::Negative: return -extent;
    case Justification::Center: return -extent / 2.0f;
    case Justification::Positive: return 0.0f;
    }
    // Only a value outside the three enumerators reaches this line.
    return 0.0f;
}

void shiftLine(std::vector<glm::vec2>& positions, std::size_t first, std::size_t end, float shift) {
    for (std::size_t i = first; i < end; ++i) positions[i].x += shift;
}

}  // namespace

std::vector<glm::vec2> layOutText(const Font& font, const std::string& text, Justification xJustification,
                                  Justification yJustification) {
    std::vector<glm::vec2> positions(text.size(), glm::vec2(0.0f));
    float pen = 0.0f;
    float line = 0.0f;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            line -= 1.0f;
            shiftLine(positions, lineStart, i, justifiedShift(xJustification, pen));
            pen = 0.0f;
            lineStart = i;
            continue;
        }
        const FontGlyph& glyph = font.m_glyphs[byte];
        // The glyph's centre is the pen plus half a cell (u1 - u0 is 1) plus the bearing, scaled
        // by m_aspect. With aspect 0.5 and bearing 0.1 this is pen + 0.3.
        positions[i] = glm::vec2(pen + ((glyph.u1 - glyph.u0) / 2.0f + glyph.bearing) * font.m_aspect, line);
        // The last byte is kerned against '\0'.
        const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : '\0');
        // The pen moves by the pair's kerning, scaled from font units by m_kernScale, plus the
        // advance, turned from cell widths by m_aspect.
        pen += static_cast<float>(font.kerning(byte, next)) * font.m_kernScale + font.m_aspect * glyph.advance;
    }
    // The last line is shifted here, so the text needs no trailing "\n".
    shiftLine(positions, lineStart, text.size(), justifiedShift(xJustification, pen));
    for (glm::vec2& position : positions) position.y += justifiedShift(yJustification, line);
    return positions;
}

void updateTextLayout(TextComponent& text) {
    // A clean component keeps its cached positions, however its font or text may have changed.
    if (!text.m_dirty) return;
    text.m_glyphPositions = layOutText(text.m_font.get(), text.m_text, text.m_xJustification, text.m_yJustification);
    text.m_dirty = false;
}

void appendGlyphInstances(const TextComponent& text, const Font& font, glm::vec2 anchor,
                          std::vector<InstanceData>& instances) {
    const float cosine = std::cos(text.m_rotation);
    const float sine = std::sin(text.m_rotation);
    // Taking the smaller size guards against a text that was edited without setting m_dirty.
    const std::size_t count = std::min(text.m_glyphPositions.size(), text.m_text.size());
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(text.m_text[i]);
        if (byte == '\n') continue;
        const FontGlyph& glyph = font.m_glyphs[byte];
        // Both axes are scaled by m_size.x; m_size.y only sets glyph height.
        const glm::vec2 offset = text.m_size.x * text.m_glyphPositions[i];
        InstanceData instance{};
        instance.x = anchor.x + cosine * offset.x - sine * offset.y;
        instance.y = anchor.y + sine * offset.x + cosine * offset.y;
        instance.rotation = text.m_rotation;
        // Adding the byte selects its layer: byte 65 spans u 65 to 66.
        instance.u0 = glyph.u0 + byte;
        instance.v0 = glyph.v0;
        instance.u1 = glyph.u1 + byte;
        instance.v1 = glyph.v1;
        instance.scaleX = (glyph.u1 - glyph.u0) * text.m_size.x * font.m_aspect;
        instance.scaleY = text.m_size.y;
        instance.random = 0;
        instance.r = text.m_color.r;
        instance.g = text.m_color.g;
        instance.b = text.m_color.b;
        instance.a = text.m_color.a;
        instances.push_back(instance);
    }
}
