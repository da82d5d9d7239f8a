// The editor's main menu bar and the game view. The toolbar turns on the edit mode (the
// "S" checkbox of "Edit"), in which Left Shift with the left mouse button pans the camera and
// Left Shift with "=" or "-" zooms; opens any editor window by its factory name; shows the
// frame rate, the named on/off toggles and the status line of the last failed action. The
// game view shows the off-screen picture in the game window's shape, as large as its
// content area allows, and keeps the target at that size.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>

#include "editor/ui/EditorWindow.h"

class EditorView;
class ImguiSystem;

struct ToolbarToggle {
    bool enabled = false;
    std::string name;
    std::function<void(bool)> callback;
};

class ToolbarEditorWindow : public EditorWindow {
public:
    ToolbarEditorWindow(ImguiSystem& editor, EditorView& view, std::vector<ToolbarToggle> toggles);
    // Always true: the toolbar never closes.
    bool draw() override;

    bool m_editMode = false;
    glm::vec2 m_lastMousePosition{0.0f, 0.0f};
    std::vector<ToolbarToggle> m_toggles;

private:
    void moveCamera();

    ImguiSystem& m_editor;
    EditorView& m_view;
    bool m_lastMouseValid = false;
};

class GameRenderWindow : public EditorWindow {
public:
    explicit GameRenderWindow(EditorView& view) : m_view(view) {}
    // Always true: the game view has no close button.
    bool draw() override;

private:
    // The game window's width over its height (1 while it has no size).
    float windowAspect() const;
    // The picture's size in whole pixels: the window's shape, fitted into the content area.
    std::array<int, 2> pictureSize(ImVec2 content) const;

    EditorView& m_view;
};
