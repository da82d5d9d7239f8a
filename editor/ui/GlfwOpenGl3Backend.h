// The editor's ImGui back-ends on the game window: the library's GLFW platform back-end
// and its OpenGL 3 renderer (both in Debian's libimgui), with the default shader version.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "editor/ui/EditorView.h"
#include "editor/ui/QuickTaps.h"

struct GLFWwindow;

class GlfwOpenGl3Backend final : public ImguiBackend {
public:
    // The window is asked for at init (phase 0), after the graphics system has opened it.
    explicit GlfwOpenGl3Backend(std::function<GLFWwindow*()> window) : m_windowSource(std::move(window)) {}

    // Passes a key event of the window on to the library, holding back a change of a key
    // until the library has seen the change before it in a frame (a quick tap's release, a
    // press again after a release). The program's key callback calls it while the back-end
    // is initialised.
    void keyEvent(int key, int scancode, int action, int mods);

    // Installs the GLFW callbacks with chaining: callbacks the program installed before
    // are still called, and callbacks it installs afterwards should forward to the
    // library's (ImGui_ImplGlfw_KeyCallback and the others).
    void init() override;
    bool newFrame() override;
    void render(ImDrawData* drawData, bool editorShown) override;
    // Must run while the window still exists: it gives the window its callbacks back.
    void shutdown() override;

private:
    std::function<GLFWwindow*()> m_windowSource;
    GLFWwindow* m_window = nullptr;
    bool m_initialised = false;
    QuickTapKeeper m_taps;
};
