// The editor's ImGui back-ends on the game window: the library's GLFW platform back-end
// and its OpenGL 3 renderer (both in Debian's libimgui), with the default shader version.
#pragma once

#include "editor/ui/EditorView.h"

struct GLFWwindow;

class GlfwOpenGl3Backend final : public ImguiBackend {
public:
    explicit GlfwOpenGl3Backend(GLFWwindow* window) : m_window(window) {}

    // Installs the GLFW callbacks with chaining: callbacks the program installed before
    // are still called, and callbacks it installs afterwards should forward to the
    // library's (ImGui_ImplGlfw_KeyCallback and the others).
    void init() override;
    void newFrame() override;
    void render(ImDrawData* drawData, bool editorShown) override;
    void shutdown() override;

private:
    GLFWwindow* m_window;
    bool m_initialised = false;
};
