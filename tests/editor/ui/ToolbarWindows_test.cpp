#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor/ui/ToolbarWindows.h"
#include "tests/editor/ui/EditorUiFixture.h"

namespace EditorTest {
namespace {

constexpr int keyLeftShift = 340;
constexpr int keyEqual = 61;
constexpr int keyMinus = 45;

class ToolbarTest : public EditorUiTest {
protected:
    void turnOnEditMode()
    {
        click("Edit");
        click("S");
        clickAway();
    }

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
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keyLeftShift] = true;
    io.MousePos = ImVec2(400, 500);
    frame();
    io.MouseDown[0] = true;
    frame();
    frame();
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
    EXPECT_NEAR(m_view->m_cameraOffset.y, 0.26667f, 1e-4f) << "down on the screen is up in the world";
    io.MouseDown[0] = false;
    io.KeysDown[keyLeftShift] = false;
}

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
    EXPECT_GT(m_view->m_worldScale.x, 0.75f * 1.2f * 1.2f);
}

TEST_F(ToolbarTest, TypingTheZoomKeysIntoATextFieldDoesNotZoom)
{
    openWindow("Toolbar");
    openWindow("Archetype");
    showEditor();
    turnOnEditMode();
    typeInto("##searchInput", "");
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[keyLeftShift] = true;
    pressKey(keyEqual);
    io.KeysDown[keyLeftShift] = false;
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
    click("Toolbar");
    EXPECT_EQ(m_editor->openWindowNames(), (std::vector<std::string>{"Toolbar", "GameRender"}));
    click("Open");
    click("Scene");
    EXPECT_EQ(m_editor->openWindowNames(), (std::vector<std::string>{"Toolbar", "GameRender", "Scene"}));
}

TEST_F(ToolbarTest, AToggleCallsItsCallbackWithEachNewState)
{
    std::vector<bool> calls;
    m_windowContext.m_toggles.push_back(ToolbarToggle{false, "Collision Overlay", [&](bool on) { calls.push_back(on); }});
    openWindow("Toolbar");
    showEditor();
    click("Toggles");
    click("Collision Overlay");
    click("Collision Overlay");
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

TEST_F(ToolbarTest, TheGameViewKeepsTheTargetAsLargeAsItsContentAndShowsItsTexture)
{
    openWindow("GameRender");
    showEditor();
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("Game###GameRender");
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(m_view->m_resizes.empty());
    const std::array<int, 2> size = m_view->m_resizes.back();
    EXPECT_EQ(size[0], static_cast<int>(window->ContentRegionRect.GetWidth()));
    EXPECT_GT(size[1], 100);

    bool textureDrawn = false;
    ImDrawData* drawData = ImGui::GetDrawData();
    for (int list = 0; list < drawData->CmdListsCount; ++list) {
        for (const ImDrawCmd& command : drawData->CmdLists[list]->CmdBuffer) {
            textureDrawn = textureDrawn || command.TextureId == m_view->renderTexture();
        }
    }
    EXPECT_TRUE(textureDrawn);
}

TEST_F(ToolbarTest, AGameViewThatCannotResizeItsTargetIsReportedNotFatal)
{
    struct FailingView : FakeView {
        void resizeRenderTarget(int width, int height) override
        {
            if (width > 1 || height > 1) {
                throw std::runtime_error("Failed to setup opengl for texture drawing!");
            }
        }
    };
    m_editor.reset();
    auto view = std::make_shared<FailingView>();
    m_view = view;
    m_editor = std::make_unique<ImguiSystem>(m_entities, m_view, std::make_unique<HeadlessBackend>());
    m_editor->init();
    m_windowContext.m_entities = m_entities;
    m_editor->addWindowFactory("GameRender", [this] {
        return std::unique_ptr<EditorWindow>(std::make_unique<GameRenderWindow>(*m_view));
    });
    m_editor->openWindow("GameRender");
    m_view->m_pressed.insert(keyF2);
    runFrames(3);
    EXPECT_EQ(m_log.count("Failed to setup opengl for texture drawing!"), 1u);
    EXPECT_EQ(m_editor->openWindowNames(), std::vector<std::string>{"GameRender"});
}

}  // namespace
}  // namespace EditorTest
