// One compiled shader, made from a shader source file and cached by `GL::ShaderRead`
// (path and stage). A shader that fails to compile is cached all the same, with the
// compiler's message in the log; the GL object is deleted when the last handle goes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/StandInResources.h"

namespace GL {

constexpr unsigned int glVertexShader = 35633;    // GL_VERTEX_SHADER
constexpr unsigned int glFragmentShader = 35632;  // GL_FRAGMENT_SHADER

// The "Shader" record and the shader cache's key.
struct ShaderRead {
    std::string m_filename;
    unsigned int m_shaderType = glVertexShader;
};

bool operator==(const ShaderRead& a, const ShaderRead& b);
inline bool operator!=(const ShaderRead& a, const ShaderRead& b) { return !(a == b); }
std::uint64_t hashShaderRead(const ShaderRead& key);

class Shader {
public:
    explicit Shader(const ShaderRead& key);
    // The stand-in: counts as compiled, reads no file, makes no GL object.
    Shader(const ShaderRead& key, WithoutGL) : m_type(key.m_shaderType), m_compiled(true) {}
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void releaseGL();
    bool compiled() const { return m_compiled; }

    unsigned int m_type = 0;
    unsigned int m_id = 0;

private:
    bool m_compiled = false;
};

using ShaderHandle = ResourceHandle<Shader, ShaderRead>;

}  // namespace GL

namespace std {
template <>
struct hash<GL::ShaderRead> {
    size_t operator()(const GL::ShaderRead& key) const { return static_cast<size_t>(GL::hashShaderRead(key)); }
};
}  // namespace std
