// Textures: made from an image file (`GL::TextureRead`) or from a pixel buffer in memory
// (`GL::TextureDataKey`, a 2D array texture such as a font atlas), cached by
// `GL::TextureKey`. The GL texture is deleted when the last handle goes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include <glm/vec4.hpp>

#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/StandInResources.h"
#include "engine/services/gl/TextureData.h"

namespace GL {

// OpenGL enumerants, spelled out so this header needs no GL header.
constexpr unsigned int glRepeat = 10497;              // GL_REPEAT
constexpr unsigned int glLinear = 9729;               // GL_LINEAR
constexpr unsigned int glNearest = 9728;              // GL_NEAREST
constexpr unsigned int glLinearMipmapLinear = 9987;   // GL_LINEAR_MIPMAP_LINEAR
constexpr unsigned int glTexture2D = 3553;            // GL_TEXTURE_2D
constexpr unsigned int glTexture2DArray = 35866;      // GL_TEXTURE_2D_ARRAY
constexpr unsigned int glRed = 6403;                  // GL_RED
constexpr unsigned int glR8 = 33321;                  // GL_R8

// The "Texture" record and the key of a texture made from an image file.
struct TextureRead {
    std::string m_filename;
    unsigned int m_wrapS = glRepeat;
    unsigned int m_wrapT = glRepeat;
    unsigned int m_minFilter = glLinearMipmapLinear;
    unsigned int m_magFilter = glLinearMipmapLinear;
    glm::vec4 m_borderColor{0.0f, 0.0f, 0.0f, 1.0f};
};

// The key of a texture made from a registered pixel buffer. Size, formats, layer count
// and the array flag take no part in its identity: the buffer and the sampling do.
struct TextureDataKey {
    TextureDataHandle m_data;
    int m_width = 0;
    int m_height = 0;
    unsigned int m_format = glRed;
    unsigned int m_internalFormat = glR8;
    int m_layers = 1;
    bool m_array = true;
    unsigned int m_wrapS = glRepeat;
    unsigned int m_wrapT = glRepeat;
    unsigned int m_minFilter = glLinearMipmapLinear;
    unsigned int m_magFilter = glLinearMipmapLinear;
    glm::vec4 m_borderColor{0.0f, 0.0f, 0.0f, 1.0f};
};

using TextureKey = std::variant<TextureRead, TextureDataKey>;

bool operator==(const TextureRead& a, const TextureRead& b);
bool operator==(const TextureDataKey& a, const TextureDataKey& b);
inline bool operator!=(const TextureRead& a, const TextureRead& b) { return !(a == b); }
inline bool operator!=(const TextureDataKey& a, const TextureDataKey& b) { return !(a == b); }

std::uint64_t hashTextureKey(const TextureKey& key);

class Texture {
public:
    explicit Texture(const TextureKey& key);
    // The stand-in: the size the texture would have, no GL object.
    Texture(const TextureKey& key, WithoutGL);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Deletes the GL texture now (while the context still exists); later releases skip it.
    void releaseGL();

    unsigned int m_id = 0;
    unsigned int m_target = glTexture2D;
    int m_width = 0;
    int m_height = 0;
};

using TextureHandle = ResourceHandle<Texture, TextureKey>;

}  // namespace GL

namespace std {
template <>
struct hash<GL::TextureKey> {
    size_t operator()(const GL::TextureKey& key) const { return static_cast<size_t>(GL::hashTextureKey(key)); }
};
}  // namespace std
