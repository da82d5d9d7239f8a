/*
 * Tests the toolbar and game-render windows. Shift-drag in edit mode pans the camera, and shift
 * with = or - zooms; both are checked through the fake view's camera offset and world scale. Other
 * tests cover the Open menu, toggles, and how the game view sizes its render target and where it
 * draws it. A last test covers a target resize that throws. drawnImage recovers where the last
 * frame drew a texture from ImGui's draw data. The tests compare that with the view's requests.
 */
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ui/ToolbarWindows.h"
#include "tests/editor/ui/EditorUiFixture.h"

namespace EditorTest {
namespace {

constexpr int keyLeftShift = 340;
constexpr int keyEqual = 61;
constexpr int keyMinus = 45;

class ToolbarTest : public EditorUiTest {
protected:
    // Where the last frame drew the texture, from the vertices of its draw commands.
    static std::optional<ImRect> drawnImage(ImTextureID texture)
    {
        std::optional<ImRect> drawn;
        const ImDrawData* drawData = ImGui::GetDrawData();
        for (int list = 0; list < drawData->CmdListsCount; ++list) {
            const ImDrawList& commands = *drawData->CmdLists[list];
            for (const ImDrawCmd& command : commands.CmdBuffer) {
                if (command.TextureId != texture) {
                    continue;
                }
                for (unsigned int index = 0; index < command.ElemCount; ++index) {
                    // Each index is relative to the command's vertex offset, so the vertex is
                    // found at VtxOffset plus that index.
                    const ImDrawIdx vertex = commands.IdxBuffer[static_cast<int>(command.IdxOffset + index)];
                    const ImVec2 position = commands.VtxBuffer[static_cast<int>(command.VtxOffset + vertex)].pos;
                    if (!drawn) {
                        // The first vertex seeds the box; later ones grow it.
                        drawn = ImRect(position, position);
                    }
                    drawn->Add(position);
                }
            }
        }
        return drawn;
    }

    // Clicks "Edit" and then "S", then clicks elsewhere before the test goes on.
    void turnOnEditMode()
    {
        click("Edit");
        click("S");
        clickAway();
    }

    // Held for one frame and released in the next, giving exactly one press.
    void pressKey(int key)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[key] = true;
        frame();
        io.KeysDown[key] = false;
        frame();
    }
};

TEST_F(ToolbarTest, ShiftDragInEditModePansTheCameraWithTheCursor)
{
    openWindow("Toolbar");
    showEditor();
    turnOnEditMode();
    // The scene is shown 900 pixels wide, as a game view of that size would show it.
    m_view->m_targetSize = {900, 900};
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keyLeftShift] = true;
    io.MousePos = ImVec2(400, 500);
    frame();
    io.MouseDown[0] = true;
    frame();
    frame();
    // Pressing without moving gives no offset.
    EXPECT_EQ(m_view->m_cameraOffset, glm::vec2(0.0f, 0.0f)) << "a cursor held still moves nothing";
    for (int step = 1; step <= 3; ++step) {
        io.MousePos = ImVec2(400.0f + 30.0f * static_cast<float>(step), 500);
        frame();
    }
    // 2 x 90 / (0.75 x 900)
    EXPECT_NEAR(m_view->m_cameraOffset.x, -0.26667f, 1e-4f);
    EXPECT_EQ(m_view->m_cameraOffset.y, 0.0f);
    io.MousePos = ImVec2(490, 590);
    frame();
    // Moving 90 pixels down moves the offset by +0.26667 in y.
    EXPECT_NEAR(m_view->m_cameraOffset.y, 0.26667f, 1e-4f) << "down on the screen is up in the world";
    io.MouseDown[0] = false;
    io.KeysDown[keyLeftShift] = false;
}

// One zoom attempt: whether edit mode is on, whether left shift is held, which key is pressed, and
// the expected change in scale.
struct ZoomCase {
    const char* name;
    bool editMode;
    bool shift;
    int key;
    float factor;
};

TEST_F(ToolbarTest, ZoomKeysNeedTheEditModeAndLeftShift)
{
    const std::vector<ZoomCase> cases = {
        {"= without edit mode", false, true, keyEqual, 1.0f},
        {"= alone", true, false, keyEqual, 1.0f},
        {"shift =", true, true, keyEqual, 1.2f},
        {"shift -", true, true, keyMinus, 0.8333333f},
    };
    openWindow("Toolbar");
    showEditor();
    bool editMode = false;
    for (const ZoomCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The cases without the edit mode come first; it is turned on once.
        if (testCase.editMode && !editMode) {
            turnOnEditMode();
            editMode = true;
        }
        // The scale is reset before each case, so the expected factor applies to a known start.
        // The two axes differ, to show both are scaled by the same factor.
        m_view->m_worldScale = glm::vec2(0.75f, 0.5f);
        ImGui::GetIO().KeysDown[keyLeftShift] = testCase.shift;
        pressKey(testCase.key);
        ImGui::GetIO().KeysDown[keyLeftShift] = false;
        EXPECT_FLOAT_EQ(m_view->m_worldScale.x, 0.75f * testCase.factor);
        EXPECT_FLOAT_EQ(m_view->m_worldScale.y, 0.5f * testCase.factor);
    }
}

TEST_F(ToolbarTest, HoldingTheZoomKeyRepeats)
{
    openWindow("Toolbar");
    showEditor();
    turnOnEditMode();
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keyLeftShift] = true;
    io.KeysDown[keyEqual] = true;
    // The library's repeat starts after its delay (0.25 s) and repeats every 0.05 s.
    runFrames(60);
    io.KeysDown[keyEqual] = false;
    io.KeysDown[keyLeftShift] = false;
    frame();
    // The default scale 0.75 times 1.2 squared is two zoom steps. Exceeding it needs the first
    // press and at least two repeats.
    EXPECT_GT(m_view->m_worldScale.x, 0.75f * 1.2f * 1.2f);
}

TEST_F(ToolbarTest, TypingTheZoomKeysIntoATextFieldDoesNotZoom)
{
    openWindow("Toolbar");
    openWindow("Archetype");
    showEditor();
    turnOnEditMode();
    // Focusing the archetype search field makes the text field hold the keyboard.
    typeInto("##searchInput", "");
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keyLeftShift] = true;
    pressKey(keyEqual);
    io.KeysDown[keyLeftShift] = false;
    // The scale stays at the default 0.75, so no zoom happened.
    EXPECT_EQ(m_view->m_worldScale, glm::vec2(0.75f, 0.75f));
}

TEST_F(ToolbarTest, TheOpenMenuOpensWindowsByFactoryNameOnce)
{
    openWindow("Toolbar");
    openWindow("GameRender");
    showEditor();
    click("Open");
    for (const char* name : {"Archetype", "Entity", "Scene", "File", "Demo", "Toolbar", "GameRender"}) {
        EXPECT_TRUE(drawn(name)) << name;
    }
    // Toolbar is already open, so choosing it adds nothing.
    click("Toolbar");
    EXPECT_EQ(m_editor->openWindowNames(), (std::vector<std::string>{"Toolbar", "GameRender"}));
    click("Open");
    click("Scene");
    // A new name is appended after the open ones.
    EXPECT_EQ(m_editor->openWindowNames(), (std::vector<std::string>{"Toolbar", "GameRender", "Scene"}));
}

TEST_F(ToolbarTest, AToggleCallsItsCallbackWithEachNewState)
{
    std::vector<bool> calls;
    // The toggle starts off, so the first click reports true and the second false.
    m_windowContext.m_toggles.push_back(ToolbarToggle{false, "Collision Overlay", [&](bool on) { calls.push_back(on); }});
    openWindow("Toolbar");
    showEditor();
    click("Toggles");
    click("Collision Overlay");
    click("Collision Overlay");
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

// The game's window size as the view reports it, and the size given to the ImGui game view.
struct GameViewCase {
    const char* name;
    std::array<int, 2> window;
    ImVec2 gameView;
};

TEST_F(ToolbarTest, TheGameViewShowsThePictureInTheWindowsShapeAsLargeAsItsContentAllows)
{
    const std::vector<GameViewCase> cases = {
        {"square window, wide view", {900, 900}, ImVec2(700, 350)},
        {"square window, tall view", {900, 900}, ImVec2(300, 600)},
        {"wide window, square view", {1600, 900}, ImVec2(500, 500)},
        {"tall window, wide view", {600, 900}, ImVec2(800, 400)},
    };
    openWindow("GameRender");
    showEditor();
    for (const GameViewCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        m_view->m_windowSize = testCase.window;
        // "Game" is the visible title and "GameRender" the id. Two frames let the new size take
        // effect and the view draw at it.
        ImGui::SetWindowSize("Game###GameRender", testCase.gameView);
        runFrames(2);
        const ImGuiWindow* window = ImGui::FindWindowByName("Game###GameRender");
        ASSERT_NE(window, nullptr);
        const ImRect content = window->ContentRegionRect;
        const std::array<int, 2> size = m_view->m_resizes.back();
        // The window's shape, to the pixel, filling the view along one side.
        EXPECT_LE(std::abs(size[0] * testCase.window[1] - size[1] * testCase.window[0]),
                  std::max(testCase.window[0], testCase.window[1]));
        EXPECT_LE(size[0], static_cast<int>(content.GetWidth()));
        EXPECT_LE(size[1], static_cast<int>(content.GetHeight()));
        // The target touches the content on at least one side. In a 1600 by 900 window, for
        // example, the width fills the content and the height follows from it.
        EXPECT_TRUE(size[0] == static_cast<int>(content.GetWidth()) || size[1] == static_cast<int>(content.GetHeight()));

        // The target's texture is drawn at that size in the middle of the view.
        const std::optional<ImRect> image = drawnImage(m_view->renderTexture());
        ASSERT_TRUE(image);
        EXPECT_NEAR(image->GetWidth(), static_cast<float>(size[0]), 0.01f);
        EXPECT_NEAR(image->GetHeight(), static_cast<float>(size[1]), 0.01f);
        EXPECT_NEAR(image->GetCenter().x, content.GetCenter().x, 1.0f);
        EXPECT_NEAR(image->GetCenter().y, content.GetCenter().y, 1.0f);
    }
}

TEST_F(ToolbarTest, ShiftDragOverTheGameViewMovesTheSceneWithTheCursorAndNotTheWindow)
{
    openWindow("Toolbar");
    openWindow("GameRender");
    showEditor();
    turnOnEditMode();
    ImGui::SetWindowSize("Game###GameRender", ImVec2(700, 400));
    runFrames(2);
    const ImGuiWindow* view = ImGui::FindWindowByName("Game###GameRender");
    ASSERT_NE(view, nullptr);
    const ImVec2 viewPlace = view->Pos;
    const std::optional<ImRect> image = drawnImage(m_view->renderTexture());
    ASSERT_TRUE(image);
    // The world point the picture shows at a cursor position: clip = (world - offset) x scale.
    const auto worldAt = [&](ImVec2 cursor) {
        const glm::vec2 clip{(cursor.x - image->Min.x) / image->GetWidth() * 2.0f - 1.0f,
                             1.0f - (cursor.y - image->Min.y) / image->GetHeight() * 2.0f};
        return clip / m_view->m_worldScale + m_view->m_cameraOffset;
    };

    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 start = image->GetCenter();
    const glm::vec2 grabbed = worldAt(start);
    io.KeysDown[keyLeftShift] = true;
    io.MousePos = start;
    frame();
    io.MouseDown[0] = true;
    ImVec2 cursor = start;
    for (int step = 1; step <= 4; ++step) {
        // Each step moves 25 pixels right and 15 pixels up: 100 and 60 over four frames.
        cursor = ImVec2(start.x + 25.0f * static_cast<float>(step), start.y - 15.0f * static_cast<float>(step));
        io.MousePos = cursor;
        frame();
    }
    io.MouseDown[0] = false;
    frame();
    io.KeysDown[keyLeftShift] = false;

    EXPECT_NE(m_view->m_cameraOffset, glm::vec2(0.0f, 0.0f));
    const glm::vec2 underCursor = worldAt(cursor);
    EXPECT_NEAR(underCursor.x, grabbed.x, 1e-4f) << "the grabbed point stays under the cursor";
    EXPECT_NEAR(underCursor.y, grabbed.y, 1e-4f);
    // Dragging over the picture pans the scene; it must not move the ImGui window.
    EXPECT_EQ(view->Pos.x, viewPlace.x) << "the game view stays where it is";
    EXPECT_EQ(view->Pos.y, viewPlace.y);
}

TEST_F(ToolbarTest, AGameViewThatCannotResizeItsTargetIsReportedNotFatal)
{
    struct FailingView : FakeView {
        void resizeRenderTarget(int width, int height) override
        {
            // The 1 by 1 request made when the editor is shown passes. Only the game view's larger
            // request throws.
            if (width > 1 || height > 1) {
                throw std::runtime_error("Failed to setup opengl for texture drawing!");
            }
        }
    };
    // The editor is destroyed before the view it uses is replaced. A new editor is then built on
    // the failing view.
    m_editor.reset();
    auto view = std::make_shared<FailingView>();
    m_view = view;
    m_editor = std::make_unique<ImguiSystem>(m_entities, m_view, std::make_unique<HeadlessBackend>());
    m_editor->init();
    // Only the game-render factory is registered, bound to the failing view.
    m_windowContext.m_entities = m_entities;
    m_editor->addWindowFactory("GameRender", [this] {
        return std::unique_ptr<EditorWindow>(std::make_unique<GameRenderWindow>(*m_view));
    });
    m_editor->openWindow("GameRender");
    m_view->m_pressed.insert(keyF2);
    // Three frames give the view several chances to resize, yet the failure is logged only once.
    runFrames(3);
    EXPECT_EQ(m_log.count("Failed to setup opengl for texture drawing!"), 1u);
    // The game view stays open after its failure.
    EXPECT_EQ(m_editor->openWindowNames(), std::vector<std::string>{"GameRender"});
}

}  // namespace
}  // namespace EditorTest
