// What the editor program gives the editor: its keys, the game's picture and camera, and
// the Dear ImGui back-ends on its window. The editor system and its windows see the program
// only through these two interfaces, so they run headless in tests (a context without
// back-ends, frames driven by the test) and need nothing of the program's classes.
#pragma once

#include <array>

#include <glm/vec2.hpp>
#include <imgui.h>

class EditorView {
public:
    virtual ~EditorView() = default;

    // A key (GLFW key code) is pressed this frame: held now and not in the previous frame.
    virtual bool keyPressed(int key) const = 0;
    // False while the program's grave-accent switch has turned the keyboard off.
    virtual bool inputsEnabled() const = 0;

    // true: from the next frame on the game is drawn into the off-screen target; false: it is
    // drawn to the whole window again (viewport back to the framebuffer size).
    virtual void setEditorMode(bool on) = 0;
    // Sizes the off-screen target (at least 1 x 1) and the viewport the scene is drawn with.
    virtual void resizeRenderTarget(int width, int height) = 0;
    // The target's size in pixels: the game view's picture of the scene while the editor is shown.
    virtual std::array<int, 2> renderTargetSize() const = 0;
    // The target's colour texture as the ImGui OpenGL 3 back-end takes it.
    virtual ImTextureID renderTexture() const = 0;

    // What places the world on the screen: clip = (world - cameraOffset) * worldScale.
    virtual glm::vec2& worldScale() = 0;
    virtual glm::vec2& cameraOffset() = 0;
    // The window's size in screen units (the unit of ImGui's mouse position).
    virtual std::array<int, 2> windowSize() const = 0;
};

// The library's platform and renderer back-ends. Called with the ImGui context current.
class ImguiBackend {
public:
    virtual ~ImguiBackend() = default;

    // After the context is made: install the back-ends (and their window callbacks).
    virtual void init() = 0;
    // Before ImGui::NewFrame: display size, time step, mouse and keys for the frame. False
    // when the window is gone: what it read of the window is not to be trusted, and the
    // frame is not drawn.
    virtual bool newFrame() = 0;
    // After ImGui::Render. editorShown: the editor covers the window this frame, so the parts
    // of the window no editor window covers are cleared first (the game went off-screen).
    virtual void render(ImDrawData* drawData, bool editorShown) = 0;
    // Before the context is destroyed (and before the window is).
    virtual void shutdown() = 0;
};
