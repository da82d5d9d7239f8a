// Text layout, kept apart from drawing so it runs without a window: where each byte of
// a text goes relative to its anchor, and the glyph instances a laid-out text becomes.
#pragma once

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/services/gl/InstanceData.h"
#include "engine/services/text/Font.h"
#include "engine/services/text/TextComponent.h"

// One offset per byte of `text`, in cell heights before scaling: x runs along the line
// (kerning and advances included), y is 0 for the first line and falls by 1 per "\n".
// Each line is shifted by its own width for the x justification, the whole block by its
// line count for the y justification. "\n" bytes keep an entry but draw nothing.
std::vector<glm::vec2> layOutText(const Font& font, const std::string& text, Justification xJustification,
                                  Justification yJustification);

// Lays the text out again when it is dirty, and clears the flag.
void updateTextLayout(TextComponent& text);

// Appends one instance per laid-out byte that is not "\n", in text order. `anchor` is
// the entity's world position; the offsets are scaled by m_size.x and turned by
// m_rotation about the anchor. The glyph's atlas layer is the whole-number part of u.
void appendGlyphInstances(const TextComponent& text, const Font& font, glm::vec2 anchor,
                          std::vector<InstanceData>& instances);
