#include "editor/InGameEditor.h"

#include <cstdint>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>

#include "editor/EditorComponents.h"
#include "editor/EditorInput.h"
#include "editor/ui/EditorRegistration.h"
#include "editor/ui/GlfwOpenGl3Backend.h"
#include "editor/ui/ImguiSystem.h"
#include "editor/ui/PropertyWindows.h"
#include "engine/services/input/InputState.h"

namespace Editor {

bool RendererEditorView::keyPressed(int key) const { return keyPressedThisFrame(key); }

bool RendererEditorView::inputsEnabled() const { return ::inputsEnabled; }

void RendererEditorView::setEditorMode(bool on) {
    m_graphics->m_editorMode = on ? 1 : 0;
    if (on || m_graphics->m_window == nullptr) return;
    // The target's viewport would otherwise squeeze the game into a corner of the window.
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(m_graphics->m_window, &width, &height);
    glViewport(0, 0, width, height);
}

void RendererEditorView::resizeRenderTarget(int width, int height) { m_graphics->resizeRenderTarget(width, height); }

ImTextureID RendererEditorView::renderTexture() const {
    return reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(m_graphics->m_renderTexture));
}

std::array<int, 2> RendererEditorView::windowSize() const {
    std::array<int, 2> size = m_graphics->m_windowSize;
    if (m_graphics->m_window != nullptr) glfwGetWindowSize(m_graphics->m_window, &size[0], &size[1]);
    return size;
}

namespace {

// An AutoPropertyWindow factory for T; the editor system owns every window it makes.
template <class T>
void addMemberwisePropertyFactory(ImguiSystem& editor) {
    editor.addPropertyFactory(typeid(T).hash_code(), [&editor](const std::string& name, PropertyGetter getter) {
        return std::unique_ptr<BasePropertyWindow>(std::make_unique<AutoPropertyWindow<T>>(name, std::move(getter), editor));
    });
}

}  // namespace

std::shared_ptr<Core::StaticSystem> makeInGameEditor(EditorComposition& composition) {
    const std::shared_ptr<EditorGL::GraphicsSystem> graphics = composition.graphics;
    auto view = std::make_shared<RendererEditorView>(graphics);
    auto madeBackend = std::make_unique<GlfwOpenGl3Backend>([graphics] { return graphics->m_window; });
    // Owned by the editor system, and so alive whenever that is.
    GlfwOpenGl3Backend* backend = madeBackend.get();
    auto editor = std::make_shared<ImguiSystem>(composition.entities, view, std::move(madeBackend));

    addEditorPropertyFactories(*editor, composition.entities, composition.archetypes);
    // This build's customer and inventory have forms of their own, kept in its containers
    // instead of the game's; their members are edited as the game's are.
    addMemberwisePropertyFactory<CustomerComponent>(*editor);
    addMemberwisePropertyFactory<InventoryComponent>(*editor);
    const std::shared_ptr<GameRenderCollisionOverlay> overlay = composition.overlay;
    EditorWindowContext context{composition.entities, composition.archetypes,
                                composition.entities->getTable<DebugFlag>(),
                                {{false, "Collision Overlay", [overlay](bool on) { overlay->m_enabled = on; }}}};
    addEditorWindowFactories(*editor, context);
    editor->openWindow("Toolbar");
    editor->openWindow("GameRender");

    std::weak_ptr<ImguiSystem> typing = editor;
    setKeyForwarder([typing, backend](GLFWwindow*, int key, int scancode, int action, int mods) {
        // The library's callback reads its back-end's data, which exists only between the
        // editor's phase 0 and its shutdown.
        if (typing.expired() || ImGui::GetCurrentContext() == nullptr ||
            ImGui::GetIO().BackendPlatformUserData == nullptr) {
            return;
        }
        backend->keyEvent(key, scancode, action, mods);
    });
    setKeyboardCapture([typing] {
        const std::shared_ptr<ImguiSystem> system = typing.lock();
        return system && system->isTypingText();
    });
    return editor;
}

}  // namespace Editor
