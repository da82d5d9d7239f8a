/*
 * Builds GL textures from either key kind and gives the keys their equality and hash. A file key
 * is decoded to RGBA bytes and uploaded as a 2D texture. A data key's registered buffer is checked
 * against its size and uploaded as a 2D array texture. Both then get the key's sampling and
 * mipmaps. The WithoutGL constructor fills the same size fields without touching GL, and releaseGL
 * deletes the texture only while a context exists.
 */
#include "engine/services/gl/Texture.h"

#include <GL/glew.h>
#include <stb_image.h>

#include <iostream>

#include "engine/core/Logger.h"
#include "engine/services/gl/GLContext.h"

namespace GL {

namespace {

template <typename Sampling>
bool sameSampling(const Sampling& a, const Sampling& b) {
    // The border colour is compared one component at a time, so equality covers every sampling
    // field.
    return a.m_wrapS == b.m_wrapS && a.m_wrapT == b.m_wrapT && a.m_minFilter == b.m_minFilter &&
           a.m_magFilter == b.m_magFilter && a.m_borderColor.x == b.m_borderColor.x &&
           a.m_borderColor.y == b.m_borderColor.y && a.m_borderColor.z == b.m_borderColor.z &&
           a.m_borderColor.w == b.m_borderColor.w;
}

template <typename Sampling>
void combineSampling(std::uint64_t& seed, const Sampling& key) {
    // Only wrap and filter modes feed the hash; keys that differ only in border colour hash alike
    // and are told apart by operator==.
    hashCombine(seed, fnv1aOf(key.m_wrapS));
    hashCombine(seed, fnv1aOf(key.m_wrapT));
    hashCombine(seed, fnv1aOf(key.m_minFilter));
    hashCombine(seed, fnv1aOf(key.m_magFilter));
}

// The magnification filter only knows nearest and linear; anything else (such as the
// mipmapped default meant for minification) means linear.
template <typename Sampling>
void applySampling(GLenum target, const Sampling& key) {
    glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(key.m_wrapS));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(key.m_wrapT));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(key.m_minFilter));
    const GLenum magnification = (key.m_magFilter == GL_NEAREST || key.m_magFilter == GL_LINEAR) ? key.m_magFilter : GL_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magnification));
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, &key.m_borderColor.x);
    // Mipmaps are made after the upload, for the mipmapped minification default; the texture is
    // then unbound.
    glGenerateMipmap(target);
    glBindTexture(target, 0);
}

}  // namespace

bool operator==(const TextureRead& a, const TextureRead& b) {
    return a.m_filename == b.m_filename && sameSampling(a, b);
}

bool operator==(const TextureDataKey& a, const TextureDataKey& b) {
    // Data keys match by the buffer's id and sampling; width, height, formats and layers are not
    // compared.
    return a.m_data.id() == b.m_data.id() && sameSampling(a, b);
}

std::uint64_t hashTextureKey(const TextureKey& key) {
    if (const auto* file = std::get_if<TextureRead>(&key)) {
        // Each branch seeds from its identity, the filename's hash or the buffer id's hash, then
        // mixes in the sampling.
        std::uint64_t seed = fnv1a(file->m_filename);
        combineSampling(seed, *file);
        return seed;
    }
    const auto& data = std::get<TextureDataKey>(key);
    std::uint64_t seed = fnv1aOf(data.m_data.id());
    combineSampling(seed, data);
    return seed;
}

namespace {

void checkTextureData(const TextureDataKey& data, const std::vector<unsigned char>& pixels) {
    // Counts one byte per texel per layer: 256 x 256 x 4 layers needs 262144 bytes.
    const std::size_t needed = static_cast<std::size_t>(data.m_width) * static_cast<std::size_t>(data.m_height) *
                               static_cast<std::size_t>(data.m_layers);
    if (data.m_width < 0 || data.m_height < 0 || data.m_layers < 0 || pixels.size() < needed) {
        throw std::runtime_error("Texture data holds " + std::to_string(pixels.size()) + " bytes, fewer than its " +
                                 std::to_string(data.m_width) + " x " + std::to_string(data.m_height) + " x " +
                                 std::to_string(data.m_layers) + " texels");
    }
}

}  // namespace

Texture::Texture(const TextureKey& key) {
    if (const auto* file = std::get_if<TextureRead>(&key)) {
        m_target = GL_TEXTURE_2D;
        int channels = 0;
        // Forced to 4 channels so the upload below is always RGBA with unsigned bytes.
        unsigned char* pixels = stbi_load(file->m_filename.c_str(), &m_width, &m_height, &channels, 4);
        if (pixels == nullptr) {
            // Drawn as an empty texture so the game goes on; the log says which file failed.
            m_width = 0;
            m_height = 0;
            logError.log("Couldn't read image ", file->m_filename, ": ", stbi_failure_reason() ? stbi_failure_reason() : "unknown reason");
        }
        // On failure pixels is null and the size is 0 x 0, so a texture object is still made and
        // the handle stays usable.
        glGenTextures(1, &m_id);
        glBindTexture(GL_TEXTURE_2D, m_id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        applySampling(GL_TEXTURE_2D, *file);
        stbi_image_free(pixels);
        return;
    }

    const auto& data = std::get<TextureDataKey>(key);
    m_width = data.m_width;
    m_height = data.m_height;
    const std::vector<unsigned char>& pixels = data.m_data.get().m_pixels;
    checkTextureData(data, pixels);
    // Alignment 1 because single-byte rows need not be multiples of 4 bytes; the row length set
    // below equals the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_id);
    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    std::cout << maxLayers << '\n';
    glPixelStorei(GL_UNPACK_ROW_LENGTH, data.m_width);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, static_cast<GLint>(data.m_internalFormat), data.m_width, data.m_height,
                 data.m_layers, 0, data.m_format, GL_UNSIGNED_BYTE, pixels.data());
    m_target = GL_TEXTURE_2D_ARRAY;
    applySampling(GL_TEXTURE_2D_ARRAY, data);
    // Put back to 0 so later uploads read their rows tightly from their own width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

Texture::Texture(const TextureKey& key, WithoutGL) {
    if (const auto* file = std::get_if<TextureRead>(&key)) {
        int channels = 0;
        // stbi_info reads only the image header; an unreadable file gives 0 x 0, as the GL path
        // does.
        if (stbi_info(file->m_filename.c_str(), &m_width, &m_height, &channels) == 0) {
            m_width = 0;
            m_height = 0;
        }
        return;
    }
    const auto& data = std::get<TextureDataKey>(key);
    // The same check as the GL path, so a short buffer throws with or without a context.
    checkTextureData(data, data.m_data.get().m_pixels);
    m_target = GL_TEXTURE_2D_ARRAY;
    m_width = data.m_width;
    m_height = data.m_height;
}

Texture::~Texture() { releaseGL(); }

void Texture::releaseGL() {
    // With no context the delete is skipped; the id is cleared either way, so the destructor does
    // nothing more.
    if (m_id != 0 && hasContext()) glDeleteTextures(1, &m_id);
    m_id = 0;
}

}  // namespace GL
