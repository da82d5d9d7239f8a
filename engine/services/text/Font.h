// A TrueType font rasterised into a glyph atlas: every byte value 0 to 255 has its own
// layer of one cell size, so the renderer picks a glyph by layer and never packs rects.
// Fonts are shared through the font cache, keyed by file path.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <stb_truetype.h>

#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/TextureData.h"

struct FontGlyph {
    // Always the whole cell; kept so that layout and drawing read the glyph's extent
    // from one place.
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 1.0f;
    float v1 = 1.0f;
    // In cell widths.
    float advance = 0.0f;
    float bearing = 0.0f;
};

class Font {
public:
    // The pixel height every glyph is rasterised at, from the highest ascender to the
    // lowest descender.
    static constexpr float rasterHeight = 400.0f;
    static constexpr int glyphCount = 256;

    // Reads and rasterises the file. Throws std::runtime_error "Font could not be read"
    // (and logs it with the path) when the file is missing, empty, not a TrueType font,
    // or cut short or damaged so that its tables point outside it.
    explicit Font(const std::string& path);
    // The stand-in of a font where no file should be read (see StandInFonts.h): one
    // empty glyph cell, no glyph has width or kerning.
    struct WithoutFile {};
    explicit Font(WithoutFile);

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The kerning between two byte values, in font units (stb_truetype's kerning advance).
    int kerning(unsigned char left, unsigned char right) const;

    // The 8-bit coverage of layer `layer`, `m_cellWidth` x `m_cellHeight`, rows top down.
    const unsigned char* layerPixels(int layer) const;

    std::array<FontGlyph, glyphCount> m_glyphs{};
    int m_ascent = 0;
    int m_descent = 0;
    int m_lineGap = 0;
    // stb_truetype keeps pointers into these bytes, hence the font is not copyable.
    std::string m_fileData;
    stbtt_fontinfo m_fontInfo{};
    float m_aspect = 1.0f;
    float m_scale = 1.0f;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    float m_kernScale = 0.0f;
    GL::TextureDataHandle m_atlasData;
};

using FontHandle = ResourceHandle<Font, std::string>;
