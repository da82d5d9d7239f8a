/*
 * Registers pixel buffers in their resource cache under a counter that is incremented on each
 * call, so no two registrations share a key.
 */
#include "engine/services/gl/TextureData.h"

#include <memory>
#include <utility>

namespace GL {

TextureDataHandle registerTextureData(std::vector<unsigned char> pixels) {
    static unsigned long long runningNumber = 0;
    auto data = std::make_unique<TextureData>();
    data->m_pixels = std::move(pixels);
    return TextureDataHandle::insert(++runningNumber, std::move(data));
}

}  // namespace GL
