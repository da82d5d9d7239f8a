#include "engine/services/text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"

namespace {

[[noreturn]] void unreadableFont(const std::string& path) {
    logError.log("Font could not be read: ", path);
    throw std::runtime_error("Font could not be read");
}

struct GlyphBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

}  // namespace

Font::Font(const std::string& path) : m_fileData(readWholeFile(path).value_or(std::string())) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_fileData.data());
    const int offset = m_fileData.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&m_fontInfo, bytes, offset)) {
        unreadableFont(path);
    }

    stbtt_GetFontVMetrics(&m_fontInfo, &m_ascent, &m_descent, &m_lineGap);
    if (m_ascent - m_descent <= 0) unreadableFont(path);
    m_scale = rasterHeight / static_cast<float>(m_ascent - m_descent);

    // The baseline sits on row `top` of every layer; `bottom` is how far below it the
    // lowest descender reaches (normally negative).
    const int top = static_cast<int>(static_cast<float>(m_ascent) * m_scale) + 1;
    const int bottom = static_cast<int>(static_cast<float>(m_descent) * m_scale) + 1;
    std::cout << top << "\n" << bottom << "\n";

    std::array<GlyphBox, glyphCount> boxes{};
    std::array<int, glyphCount> advances{};
    std::array<int, glyphCount> bearings{};
    int tallest = 0;
    for (int c = 0; c < glyphCount; ++c) {
        const int glyph = stbtt_FindGlyphIndex(&m_fontInfo, c);
        stbtt_GetGlyphHMetrics(&m_fontInfo, glyph, &advances[c], &bearings[c]);
        GlyphBox& box = boxes[c];
        stbtt_GetGlyphBitmapBox(&m_fontInfo, glyph, m_scale, m_scale, &box.x0, &box.y0, &box.x1, &box.y1);
        m_cellWidth = std::max(m_cellWidth, std::abs(box.x1 - box.x0));
        tallest = std::max(tallest, std::abs(box.y1 - box.y0));
    }
    m_cellHeight = tallest - bottom;
    if (m_cellWidth <= 0 || m_cellHeight <= 0) unreadableFont(path);
    m_aspect = static_cast<float>(m_cellWidth) / static_cast<float>(m_cellHeight);

    const std::size_t layerSize = static_cast<std::size_t>(m_cellWidth) * static_cast<std::size_t>(m_cellHeight);
    std::vector<unsigned char> atlas(layerSize * glyphCount, 0);
    std::vector<unsigned char> bitmap;
    for (int c = 0; c < glyphCount; ++c) {
        const GlyphBox& box = boxes[c];
        const int width = box.x1 - box.x0;
        const int height = box.y1 - box.y0;
        if (width > 0 && height > 0) {
            bitmap.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            stbtt_MakeGlyphBitmap(&m_fontInfo, bitmap.data(), width, height, width, m_scale, m_scale,
                                  stbtt_FindGlyphIndex(&m_fontInfo, c));
            unsigned char* layer = atlas.data() + layerSize * static_cast<std::size_t>(c);
            for (int row = 0; row < height; ++row) {
                const int targetRow = top + box.y0 + row;
                if (targetRow < 0 || targetRow >= m_cellHeight) continue;
                std::copy_n(bitmap.data() + static_cast<std::size_t>(row) * width, width,
                            layer + static_cast<std::size_t>(targetRow) * m_cellWidth);
            }
        }
        const float toCells = m_scale / static_cast<float>(m_cellWidth);
        m_glyphs[c] = FontGlyph{0.0f, 0.0f, 1.0f, 1.0f, static_cast<float>(advances[c]) * toCells,
                                static_cast<float>(bearings[c]) * toCells};
    }
    m_kernScale = m_scale / static_cast<float>(m_cellWidth);
    m_atlasData = GL::registerTextureData(std::move(atlas));
}

int Font::kerning(unsigned char left, unsigned char right) const {
    return stbtt_GetCodepointKernAdvance(&m_fontInfo, left, right);
}

const unsigned char* Font::layerPixels(int layer) const {
    const std::size_t layerSize = static_cast<std::size_t>(m_cellWidth) * static_cast<std::size_t>(m_cellHeight);
    return m_atlasData.get().m_pixels.data() + layerSize * static_cast<std::size_t>(layer);
}
