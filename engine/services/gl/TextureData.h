// Pixel buffers held in memory (the font atlases), shared through their own cache keyed
// by a running number: every registration makes a new entry, and a buffer lives as long
// as the font that registered it or any texture key that names it.
#pragma once

#include <vector>

#include "engine/services/gl/ResourceCache.h"

namespace GL {

struct TextureData {
    std::vector<unsigned char> m_pixels;
};

using TextureDataHandle = ResourceHandle<TextureData, unsigned long long>;

// Registers the bytes under the next running number and returns the one reference to them.
TextureDataHandle registerTextureData(std::vector<unsigned char> pixels);

}  // namespace GL
