/*
 * Opens the GLFW window with a 4.3 core context, loads GL through GLEW and routes GLFW errors to
 * the log. The context flag set at the end gates the resources' GL deletes. releaseAllGLObjects
 * deletes the GL objects of every cached texture, program, shader and mesh package while the
 * context still exists.
 */
#include "engine/services/gl/WindowSupport.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <string>

#include "engine/core/Logger.h"
#include "engine/services/gl/GLContext.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/gl/ResourceCache.h"
#include "engine/services/gl/Shader.h"
#include "engine/services/gl/Texture.h"

namespace GL {

namespace {

// Matched as a substring of GLFW's error text; this one message is logged as a warning rather than
// an error.
constexpr const char* iconifyNeedsWindowManager = "Iconification of full screen windows requires a WM";

}  // namespace

GLFWwindow* openWindow(int width, int height, const char* title) {
    glfwSetErrorCallback(glfwErrorCallback);
    if (glfwInit() != GLFW_TRUE) {
        logError.log("Failed to initialize glfw");
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // Each failure after glfwInit terminates GLFW before returning null, so a later call starts
    // afresh.
    GLFWwindow* window = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (window == nullptr) {
        glfwTerminate();
        logError.log("Failed to create glfw window");
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    // Makes GLEW load entry points that a core profile would otherwise leave unloaded.
    glewExperimental = GL_TRUE;
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        logCritical.log("Failed to initialize glew");
        logCritical.log(reinterpret_cast<const char*>(glewGetErrorString(glewStatus)));
        // No usable context: close the window so nothing draws into it.
        glfwDestroyWindow(window);
        glfwTerminate();
        return nullptr;
    }
    // GLEW's loader can leave a harmless GL_INVALID_ENUM behind on core profiles.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Set only once GL is loaded and its errors cleared, so GL objects are deleted only while the
    // context is usable.
    setHasContext(true);
    glfwSetWindowSizeCallback(window, windowSizeCallback);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return window;
}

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
    // The cache entries and their handles stay; only the GL objects go, and a texture's id becomes
    // 0 so its destructor skips the delete.
    ResourceCache<Texture, TextureKey>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    ResourceCache<Program, ProgramKey>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    ResourceCache<Shader, ShaderRead>::instance().forEach([](ResourceId, auto& entry) { entry.resource->releaseGL(); });
    releaseAllMeshPackagesGL();
}

}  // namespace GL
