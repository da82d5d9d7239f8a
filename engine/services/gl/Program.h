// One linked shader program, made from a vertex and a fragment shader and cached by
// `GL::ProgramKey`. The shaders are held only while linking. A program that fails to
// link is cached all the same, with the linker's message in the log.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/Shader.h"

namespace GL {

// The "Program" record: the names of two "Shader" archetypes.
struct ProgramRead {
    std::string m_vertexShader;
    std::string m_fragmentShader;
};

struct ProgramKey {
    ShaderRead m_vertex;
    ShaderRead m_fragment;
};

bool operator==(const ProgramKey& a, const ProgramKey& b);
inline bool operator!=(const ProgramKey& a, const ProgramKey& b) { return !(a == b); }
std::uint64_t hashProgramKey(const ProgramKey& key);

class Program {
public:
    explicit Program(const ProgramKey& key);
    // The stand-in: holds its shaders for a moment as linking does, counts as linked,
    // makes no GL object.
    Program(const ProgramKey& key, WithoutGL);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void releaseGL();
    bool linked() const { return m_linked; }

    unsigned int m_id = 0;

private:
    bool m_linked = false;
};

using ProgramHandle = ResourceHandle<Program, ProgramKey>;

}  // namespace GL

namespace std {
template <>
struct hash<GL::ProgramKey> {
    size_t operator()(const GL::ProgramKey& key) const { return static_cast<size_t>(GL::hashProgramKey(key)); }
};
}  // namespace std
