#include "engine/services/gl/WindowSupport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>

#include "engine/core/Logger.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/Shader.h"
#include "engine/services/gl/Texture.h"

namespace GL {

namespace {

constexpr const char* iconifyNeedsWindowManager = "Iconification of full screen windows requires a WM";

}  // namespace

void glfwErrorCallback(int code, const char* description) {
    const std::string text = description != nullptr ? description : "";
    if (text.find(iconifyNeedsWindowManager) != std::string::npos) {
        logWarn.log("Window system: ", text);
        return;
    }
    logError.log("Error in glfw: [", code, "] - ", text);
}

void windowSizeCallback(GLFWwindow*, int width, int height) { glViewport(0, 0, width, height); }

void releaseAllGLObjects() {
    ResourceCache<Texture, TextureKey>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    ResourceCache<Program, ProgramKey>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    ResourceCache<Shader, ShaderRead>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    releaseAllMeshPackagesGL();
}

}  // namespace GL
