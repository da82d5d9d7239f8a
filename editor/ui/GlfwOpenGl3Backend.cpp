#include "editor/ui/GlfwOpenGl3Backend.h"

#include <stdexcept>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include "platform/WindowSystemErrors.h"

void GlfwOpenGl3Backend::init()
{
    m_window = m_windowSource ? m_windowSource() : nullptr;
    if (m_window == nullptr) {
        throw std::runtime_error("The editor needs the game window, which is not open");
    }
    ImGui_ImplGlfw_InitForOpenGL(m_window, true);
    ImGui_ImplOpenGL3_Init();
    m_initialised = true;
}

void GlfwOpenGl3Backend::keyEvent(int key, int scancode, int action, int mods)
{
    if (!m_initialised) {
        return;
    }
    m_taps.keyEvent(key, scancode, action, mods, [this](int heldKey, int heldScancode, int heldAction, int heldMods) {
        ImGui_ImplGlfw_KeyCallback(m_window, heldKey, heldScancode, heldAction, heldMods);
    });
}

bool GlfwOpenGl3Backend::newFrame()
{
    m_taps.frameStarts([this](int heldKey, int heldScancode, int heldAction, int heldMods) {
        ImGui_ImplGlfw_KeyCallback(m_window, heldKey, heldScancode, heldAction, heldMods);
    });
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // The platform back-end has just asked the window for its sizes and the pointer; once the
    // window is gone those requests failed and left whatever the window library had at hand,
    // and a negative display size ends the process in ImGui::NewFrame.
    return !Platform::gameWindowLost();
}

void GlfwOpenGl3Backend::render(ImDrawData* drawData, bool editorShown)
{
    if (editorShown) {
        // The game is drawn into the off-screen target while the editor is shown, so nothing
        // else clears the window behind the editor's windows. The viewport and the clear colour
        // are the game's (the viewport the off-screen target's size) and its next frame is
        // drawn with them: they are given back.
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLfloat clearColour[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(m_window, &width, &height);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    ImGui_ImplOpenGL3_RenderDrawData(drawData);
}

void GlfwOpenGl3Backend::shutdown()
{
    if (!m_initialised) {
        return;
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    m_initialised = false;
}
