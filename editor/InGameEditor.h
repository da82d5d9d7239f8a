// The in-game editor (editor/ui) plugged into the editor program: RendererEditorView gives
// the editor the program's key arrays and its renderer (off-screen target, camera, window),
// and makeInGameEditor builds the editor system on the game window with the standard
// windows, the "Collision Overlay" toggle and "Toolbar" and "GameRender" open. It also
// routes the program's key events to the editor's library and makes the game rules treat
// the keyboard as idle while an editor text field has it.
#pragma once

#include <memory>

#include "editor/EditorComposition.h"
#include "editor/ui/EditorView.h"

namespace Editor {

class RendererEditorView final : public EditorView {
public:
    explicit RendererEditorView(std::shared_ptr<EditorGL::GraphicsSystem> graphics) : m_graphics(std::move(graphics)) {}

    bool keyPressed(int key) const override;
    bool inputsEnabled() const override;
    void setEditorMode(bool on) override;
    void resizeRenderTarget(int width, int height) override;
    std::array<int, 2> renderTargetSize() const override { return m_graphics->m_renderTargetSize; }
    ImTextureID renderTexture() const override;
    glm::vec2& worldScale() override { return m_graphics->m_worldScale; }
    glm::vec2& cameraOffset() override { return m_graphics->m_cameraOffset; }
    std::array<int, 2> windowSize() const override;

private:
    std::shared_ptr<EditorGL::GraphicsSystem> m_graphics;
};

// The factory for EditorRunOptions::makeEditorSystem.
std::shared_ptr<Core::StaticSystem> makeInGameEditor(EditorComposition& composition);

}  // namespace Editor
