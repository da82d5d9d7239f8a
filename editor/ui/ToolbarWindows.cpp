#include "editor/ui/ToolbarWindows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include <imgui.h>

#include "editor/ui/EditorView.h"
#include "editor/ui/ImguiScopes.h"
#include "editor/ui/ImguiSystem.h"

namespace {

// GLFW key codes: this version of the library reads keys by the back-end's own codes.
constexpr int keyLeftShift = 340;
constexpr int keyEqual = 61;
constexpr int keyMinus = 45;

constexpr float zoomIn = 1.2f;
constexpr float zoomOut = 0.8333333f;

}  // namespace

ToolbarEditorWindow::ToolbarEditorWindow(ImguiSystem& editor, EditorView& view, std::vector<ToolbarToggle> toggles)
    : m_toggles(std::move(toggles)), m_editor(editor), m_view(view)
{
}

bool ToolbarEditorWindow::draw()
{
    EditorUi::MainMenuBarScope bar;
    if (!bar) {
        return true;
    }
    if (EditorUi::MenuScope edit("Edit"); edit) {
        EditorUi::checkbox("S", &m_editMode);
    }
    moveCamera();

    if (EditorUi::MenuScope open("Open"); open) {
        for (const std::string& name : m_editor.windowFactoryNames()) {
            if (EditorUi::menuItem(name)) {
                ImguiSystem& editor = m_editor;
                m_editor.actions().post("Open window " + name, [&editor, name] { editor.openWindow(name); });
            }
        }
    }
    ImGui::Text("%8.2f", ImGui::GetIO().Framerate);

    if (EditorUi::MenuScope toggles("Toggles"); toggles) {
        for (std::size_t index = 0; index < m_toggles.size(); ++index) {
            bool state = m_toggles[index].enabled;
            EditorUi::checkbox(m_toggles[index].name, &state);
            if (state != m_toggles[index].enabled) {
                m_editor.actions().postGuarded("Switch " + m_toggles[index].name, lifetime(), [this, index, state] {
                    ToolbarToggle& toggle = m_toggles[index];
                    if (toggle.callback) {
                        toggle.callback(state);
                    }
                    toggle.enabled = state;
                });
            }
        }
    }
    const std::string& status = m_editor.actions().statusLine();
    if (!status.empty()) {
        ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "%s", status.c_str());
    }
    return true;
}

void ToolbarEditorWindow::moveCamera()
{
    const ImGuiIO& io = ImGui::GetIO();
    // In this version of the library the mouse position is already relative to the window.
    const glm::vec2 position{io.MousePos.x, io.MousePos.y};
    const bool valid = ImGui::IsMousePosValid();
    // Typing "=" or "-" into a text field must not zoom.
    if (m_editMode && ImGui::IsKeyDown(keyLeftShift) && !io.WantTextInput) {
        glm::vec2& scale = m_view.worldScale();
        glm::vec2& offset = m_view.cameraOffset();
        // While the editor is shown the scene is seen in the game view's picture, the
        // off-screen target, not in the whole window: measured in the picture's pixels, a
        // drag moves the scene one to one with the cursor.
        const std::array<int, 2> picture = m_view.renderTargetSize();
        const bool pictureShown = picture[0] > 1 && picture[1] > 1;
        if (ImGui::IsMouseDown(ImGuiMouseButton_Left) && valid && m_lastMouseValid && pictureShown) {
            offset.x -= 2.0f * (position.x - m_lastMousePosition.x) / (scale.x * static_cast<float>(picture[0]));
            offset.y += 2.0f * (position.y - m_lastMousePosition.y) / (scale.y * static_cast<float>(picture[1]));
        }
        if (ImGui::IsKeyPressed(keyEqual, true)) {
            scale *= zoomIn;
        }
        if (ImGui::IsKeyPressed(keyMinus, true)) {
            scale *= zoomOut;
        }
    }
    m_lastMousePosition = position;
    m_lastMouseValid = valid;
}

bool GameRenderWindow::draw()
{
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // At first use the view has the picture's shape below its title bar, so nothing is left over.
    const float width = display.x * 0.39f;
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.30f, display.y * 0.05f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(width, width / windowAspect() + ImGui::GetFrameHeight()), ImGuiCond_FirstUseEver);
    EditorUi::StyleVarScope padding(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    EditorUi::WindowScope window("Game###GameRender", nullptr);
    if (!window) {
        return true;
    }
    const ImVec2 content = ImGui::GetContentRegionAvail();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The whole view is one item, so a drag that starts on it (the toolbar's pan) does not
    // move the window, as a drag on a window's empty space would.
    ImGui::InvisibleButton("##GamePicture", ImVec2(std::max(content.x, 1.0f), std::max(content.y, 1.0f)));
    EditorUi::probeLastItem("##GamePicture");

    const std::array<int, 2> picture = pictureSize(content);
    m_view.resizeRenderTarget(picture[0], picture[1]);
    const ImVec2 corner(std::floor(origin.x + (content.x - static_cast<float>(picture[0])) * 0.5f),
                        std::floor(origin.y + (content.y - static_cast<float>(picture[1])) * 0.5f));
    const ImVec2 pictureEnd(corner.x + static_cast<float>(picture[0]), corner.y + static_cast<float>(picture[1]));
    // OpenGL keeps the bottom row first: the rows are shown reversed, the scene upright.
    ImGui::GetWindowDrawList()->AddImage(m_view.renderTexture(), corner, pictureEnd, ImVec2(0, 1), ImVec2(1, 0));
    return true;
}

float GameRenderWindow::windowAspect() const
{
    const std::array<int, 2> window = m_view.windowSize();
    return window[0] > 0 && window[1] > 0 ? static_cast<float>(window[0]) / static_cast<float>(window[1]) : 1.0f;
}

std::array<int, 2> GameRenderWindow::pictureSize(ImVec2 content) const
{
    // The game's own shape is the window's: the picture keeps it, as large as fits the view.
    const float aspect = windowAspect();
    float width = std::min(content.x, content.y * aspect);
    float height = width / aspect;
    if (height > content.y) {
        height = content.y;
        width = height * aspect;
    }
    return {std::max(1, static_cast<int>(width)), std::max(1, static_cast<int>(height))};
}
