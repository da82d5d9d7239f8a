#include "engine/services/text/StandInFonts.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/services/text/Font.h"

Font::Font(WithoutFile) : m_cellWidth(1), m_cellHeight(1) {
    // A layer per byte value, as the atlas of a real font: the text material's texture
    // key names this buffer, so each font keeps a material of its own.
    m_atlasData = GL::registerTextureData(std::vector<unsigned char>(glyphCount, 0));
}

void useStandInFonts(bool on) {
    auto& cache = FontHandle::Cache::instance();
    if (on) {
        cache.setBuilder([](const std::string&) { return std::make_unique<Font>(Font::WithoutFile{}); });
    } else {
        cache.resetBuilder();
    }
}
