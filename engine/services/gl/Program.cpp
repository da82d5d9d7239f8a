#include "engine/services/gl/Program.h"

#include <GL/glew.h>

#include "engine/core/Logger.h"
#include "engine/services/gl/GLContext.h"

namespace GL {

bool operator==(const ProgramKey& a, const ProgramKey& b) {
    return a.m_vertex == b.m_vertex && a.m_fragment == b.m_fragment;
}

std::uint64_t hashProgramKey(const ProgramKey& key) {
    std::uint64_t seed = hashShaderRead(key.m_fragment);
    hashCombine(seed, hashShaderRead(key.m_vertex));
    return seed;
}

// The shaders are held only while linking: a shader nothing else holds leaves its cache
// once the program is linked.
Program::Program(const ProgramKey& key) {
    ShaderHandle fragment = ShaderHandle::acquire(key.m_fragment);
    ShaderHandle vertex = ShaderHandle::acquire(key.m_vertex);

    m_id = glCreateProgram();
    glAttachShader(m_id, vertex.get().m_id);
    glAttachShader(m_id, fragment.get().m_id);
    glLinkProgram(m_id);
    GLint status = GL_FALSE;
    glGetProgramiv(m_id, GL_LINK_STATUS, &status);
    m_linked = status == GL_TRUE;
    if (m_linked) {
        logMessage.log("Program made with shaders (", m_id, ")");
    } else {
        char info[1024] = {};
        glGetProgramInfoLog(m_id, sizeof(info), nullptr, info);
        logCritical.log("Couldn't create program: ", info);
    }
    // Detached so the shader objects can really go when their handles are released.
    glDetachShader(m_id, vertex.get().m_id);
    glDetachShader(m_id, fragment.get().m_id);
}

Program::Program(const ProgramKey& key, WithoutGL) : m_linked(true) {
    const ShaderHandle fragment = ShaderHandle::acquire(key.m_fragment);
    const ShaderHandle vertex = ShaderHandle::acquire(key.m_vertex);
}

Program::~Program() { releaseGL(); }

void Program::releaseGL() {
    if (m_id != 0 && hasContext()) glDeleteProgram(m_id);
    m_id = 0;
}

}  // namespace GL
