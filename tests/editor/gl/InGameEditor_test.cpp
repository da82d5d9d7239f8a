// The editor program with its in-game editor plugged in, run in-process on the test display:
// the editor's key shows it, the game then goes to the off-screen target that the game view
// shows, the toolbar zooms the camera, and hiding it sends the game straight to the window.
// The window is read back inside the frame, after the editor has drawn and before the
// picture is presented.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/EditorComposition.h"
#include "editor/EditorInput.h"
#include "editor/InGameEditor.h"
#include "editor/ui/EditorWindows.h"
#include "editor/ui/ImguiScopes.h"
#include "editor/ui/ImguiSystem.h"
#include "editor/ui/ToolbarWindows.h"
#include "engine/core/TimeChannels.h"
#include "engine/services/input/InputState.h"
#include "tests/editor/gl/EditorPictures.h"
#include "tests/support/TempDirectory.h"

namespace {

using EditorTest::editorFolder;
using EditorTest::Picture;
using EditorTest::readRenderTarget;

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(a[c] - b[c]) > tolerance) return false;
    }
    return true;
}

Picture readBackBuffer(GLFWwindow* window) {
    Picture picture;
    glfwGetFramebufferSize(window, &picture.width, &picture.height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// Runs the editor system and then looks at the frame before it is presented.
class InspectedEditor final : public Core::StaticSystem {
public:
    InspectedEditor(std::shared_ptr<Core::StaticSystem> editor, std::function<void()> afterDraw)
        : m_editor(std::move(editor)), m_afterDraw(std::move(afterDraw)) {}

    Core::SystemStatus run(Core::Phase phase) override {
        const Core::SystemStatus status = m_editor->run(phase);
        // Every run starts from the editor's first-use layout, whatever an earlier run of the
        // program saved in its folder, and saves none.
        if (phase == Core::Phases::Initialize && ImGui::GetCurrentContext() != nullptr) ImGui::GetIO().IniFilename = nullptr;
        if (phase == Core::Phases::Render && m_afterDraw) m_afterDraw();
        return status;
    }
    const char* name() const override { return m_editor->name(); }

private:
    std::shared_ptr<Core::StaticSystem> m_editor;
    std::function<void()> m_afterDraw;
};

class InGameEditor : public ::testing::Test {
protected:
    InGameEditor() : keepFolder(std::filesystem::current_path()) {
        options.workingFolder = editorFolder;
        // The game clock stands still, so the scene looks the same in every frame.
        options.afterStart = [](Editor::EditorComposition&) { setTimeScale(0, 0.0); };
        options.makeEditorSystem = [this](Editor::EditorComposition& composition) {
            graphics = composition.graphics;
            editor = std::dynamic_pointer_cast<ImguiSystem>(Editor::makeInGameEditor(composition));
            return std::make_shared<InspectedEditor>(editor, [this] {
                if (afterDraw) afterDraw(frame);
            });
        };
    }
    ~InGameEditor() override {
        Editor::resetInput();
        setTimeScale(0, 1.0);
    }

    // Presses a key at the start of frame `down` and lets it go at the start of frame `up`.
    void key(int code, std::uint64_t down, std::uint64_t up) { keys.push_back({code, down, up}); }

    int run() {
        options.afterFrameStart = [this](Editor::EditorComposition& composition, std::uint64_t current) {
            frame = current;
            for (const KeyPress& press : keys) {
                if (press.down == current) Editor::keyCallback(composition.graphics->m_window, press.code, 0, GLFW_PRESS, 0);
                if (press.up == current) Editor::keyCallback(composition.graphics->m_window, press.code, 0, GLFW_RELEASE, 0);
            }
        };
        return Editor::runEditor(options);
    }

    struct KeyPress {
        int code;
        std::uint64_t down;
        std::uint64_t up;
    };

    TestSupport::ScopedWorkingDirectory keepFolder;
    Editor::EditorRunOptions options;
    std::shared_ptr<ImguiSystem> editor;
    std::shared_ptr<EditorGL::GraphicsSystem> graphics;
    std::vector<KeyPress> keys;
    std::uint64_t frame = 0;
    std::function<void(std::uint64_t)> afterDraw;
};

TEST_F(InGameEditor, ShownTheGameViewShowsTheOffScreenPictureZoomedByTheToolbarAndHiddenTheWindowAgain) {
    options.frameLimit = 14;
    key(GLFW_KEY_F2, 3, 4);
    key(GLFW_KEY_LEFT_SHIFT, 7, 10);
    key(GLFW_KEY_EQUAL, 8, 9);
    key(GLFW_KEY_F3, 11, 12);

    Picture before;
    Picture shown;
    Picture target;
    Picture after;
    ImVec2 imageCorner{};
    glm::vec2 scaleBefore{};
    glm::vec2 scaleAfterZoom{};
    int editorModeShown = -1;
    int editorModeAfter = -1;
    std::array<GLint, 4> viewportAfter{};
    afterDraw = [&](std::uint64_t current) {
        if (current == 2) {
            before = readBackBuffer(graphics->m_window);
            scaleBefore = graphics->m_worldScale;
        }
        if (current == 6) {
            shown = readBackBuffer(graphics->m_window);
            target = readRenderTarget(*graphics);
            editorModeShown = graphics->m_editorMode;
            const ImGuiWindow* view = ImGui::FindWindowByName("Game###GameRender");
            ASSERT_NE(view, nullptr);
            // The picture sits in the middle of the view, in the window's shape.
            const ImRect content = view->ContentRegionRect;
            imageCorner = ImVec2(std::floor(content.Min.x + (content.GetWidth() - static_cast<float>(graphics->m_renderTargetSize[0])) * 0.5f),
                                 std::floor(content.Min.y + (content.GetHeight() - static_cast<float>(graphics->m_renderTargetSize[1])) * 0.5f));
            // The toolbar's edit mode, as its "S" checkbox sets it.
            auto* toolbar = dynamic_cast<ToolbarEditorWindow*>(editor->findWindow("Toolbar"));
            ASSERT_NE(toolbar, nullptr);
            toolbar->m_editMode = true;
        }
        if (current == 10) scaleAfterZoom = graphics->m_worldScale;
        if (current == 13) {
            editorModeAfter = graphics->m_editorMode;
            glGetIntegerv(GL_VIEWPORT, viewportAfter.data());
            // The camera as it was, so that the picture can be compared with the first one.
            graphics->m_worldScale = scaleBefore;
        }
        if (current == 14) after = readBackBuffer(graphics->m_window);
    };
    ASSERT_EQ(run(), Editor::ExitStatus::success);

    ASSERT_EQ(before.width, 900);
    EXPECT_GT(before.colours(), 200u) << "the game is drawn straight into the window";
    EXPECT_EQ(editorModeShown, 1);
    ASSERT_GT(target.width, 100);
    ASSERT_GT(target.height, 100);
    EXPECT_EQ(target.width, target.height) << "the square window's picture is square in the view too";
    EXPECT_GT(target.colours(), 100u);
    // The game view shows the target pixel for pixel, inside the window's border, which is
    // drawn over the picture's outermost pixels.
    std::size_t compared = 0;
    std::size_t matching = 0;
    for (int y = 3; y < target.height - 1; y += 7) {
        for (int x = 3; x < target.width - 1; x += 7) {
            const int windowX = static_cast<int>(imageCorner.x) + x;
            const int windowY = static_cast<int>(imageCorner.y) + y;
            if (windowX >= shown.width || windowY >= shown.height) continue;
            ++compared;
            if (near(shown.fromTop(windowX, windowY), target.fromTop(x, y), 8)) ++matching;
        }
    }
    ASSERT_GT(compared, 200u);
    EXPECT_GT(matching, compared * 95 / 100) << matching << " of " << compared;

    // The target holds the whole scene the window held, only scaled down.
    std::size_t sampled = 0;
    std::size_t alike = 0;
    for (int y = 3; y < target.height; y += 11) {
        for (int x = 3; x < target.width; x += 11) {
            ++sampled;
            const int windowX = x * before.width / target.width;
            const int windowY = y * before.height / target.height;
            if (near(before.fromTop(windowX, windowY), target.fromTop(x, y), 24)) ++alike;
        }
    }
    EXPECT_GT(alike, sampled * 3 / 4) << alike << " of " << sampled;

    EXPECT_FLOAT_EQ(scaleAfterZoom.x, scaleBefore.x * 1.2f);
    EXPECT_FLOAT_EQ(scaleAfterZoom.y, scaleBefore.y * 1.2f);

    EXPECT_EQ(editorModeAfter, 0);
    EXPECT_EQ(viewportAfter, (std::array<GLint, 4>{0, 0, 900, 900}));
    ASSERT_EQ(after.rgb.size(), before.rgb.size());
    std::size_t same = 0;
    for (std::size_t i = 0; i < before.rgb.size(); i += 3) {
        if (before.rgb[i] == after.rgb[i] && before.rgb[i + 1] == after.rgb[i + 1] && before.rgb[i + 2] == after.rgb[i + 2]) {
            ++same;
        }
    }
    EXPECT_GT(same, before.rgb.size() / 3 * 99 / 100) << "hidden, the editor leaves the game's picture as it was";
}

TEST_F(InGameEditor, TheChefsEntityWindowHasAHeaderForItsInventory) {
    options.frameLimit = 6;
    key(GLFW_KEY_F2, 3, 4);
    std::shared_ptr<ArchetypeManager> archetypes;
    options.afterStart = [&](Editor::EditorComposition& composition) {
        setTimeScale(0, 0.0);
        archetypes = composition.archetypes;
    };
    std::vector<std::string> headers;
    afterDraw = [&](std::uint64_t current) {
        if (current != 4) return;
        // What the scene window's "Editor" button of the chef's object does.
        editor->openPropertyWindow(typeid(std::shared_ptr<Core::EntityHandle>).hash_code(), "Player",
                                   sceneObjectGetter(archetypes, "gameplayScene.json", "Player"));
        EditorUi::setItemProbe([&headers](const EditorUi::ProbedItem& item) {
            if (item.m_window.find("###Properties") != std::string::npos) headers.push_back(item.m_label);
        });
    };
    ASSERT_EQ(run(), Editor::ExitStatus::success);
    EditorUi::setItemProbe({});
    const auto shown = [&headers](const std::string& type) {
        return std::find(headers.begin(), headers.end(), type) != headers.end();
    };
    EXPECT_TRUE(shown("Editor::InventoryComponent")) << ::testing::PrintToString(headers);
    EXPECT_TRUE(shown("PlayerComponent")) << ::testing::PrintToString(headers);
}

}  // namespace
