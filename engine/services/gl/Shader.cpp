/*
 * Compares and hashes shader keys by file name and stage, and builds a shader by reading its file,
 * compiling it and logging the outcome.
 */
#include "engine/services/gl/Shader.h"

#include <GL/glew.h>

#include <optional>
#include <string>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"
#include "engine/services/gl/GLContext.h"

namespace GL {

bool operator==(const ShaderRead& a, const ShaderRead& b) {
    return a.m_filename == b.m_filename && a.m_shaderType == b.m_shaderType;
}

std::uint64_t hashShaderRead(const ShaderRead& key) {
    std::uint64_t seed = fnv1a(key.m_filename);
    hashCombine(seed, fnv1aOf(key.m_shaderType));
    return seed;
}

Shader::Shader(const ShaderRead& key) : m_type(key.m_shaderType) {
    const std::optional<std::string> file = readWholeFile(key.m_filename);
    if (!file) {
        logError.log("Couldn't open shader file ", key.m_filename);
    }
    // An unreadable file is still compiled, as empty source, so the cache keeps an entry for the
    // key either way.
    const std::string source = file.value_or(std::string());

    m_id = glCreateShader(key.m_shaderType);
    const char* text = source.c_str();
    glShaderSource(m_id, 1, &text, nullptr);
    glCompileShader(m_id);
    GLint status = GL_FALSE;
    glGetShaderiv(m_id, GL_COMPILE_STATUS, &status);
    m_compiled = status == GL_TRUE;
    if (m_compiled) {
        logMessage.log("Created shader ", key.m_filename);
        return;
    }
    char info[1024] = {};
    // The message is cut to fit the 1024-byte buffer.
    glGetShaderInfoLog(m_id, sizeof(info), nullptr, info);
    logCritical.log("Couldn't create shader: ", info);
}

Shader::~Shader() { releaseGL(); }

void Shader::releaseGL() {
    // The id is zeroed even with no context, so a later call or the destructor does not delete it
    // again.
    if (m_id != 0 && hasContext()) glDeleteShader(m_id);
    m_id = 0;
}

}  // namespace GL
