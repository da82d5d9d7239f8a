// The editor system run headless: an ImGui context with no back-ends, frames driven by the
// test, input through the library's own IO. The fixture clicks and types at the places the
// item probe reports, and checks after every frame that no window left the library's stacks
// unbalanced (the editor system counts the frames it had to recover; Debian's library would
// abort on such a frame otherwise).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor/ui/EditorRegistration.h"
#include "editor/ui/ImguiScopes.h"
#include "editor/ui/ImguiSystem.h"
#include "engine/core/EntityManager.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "game/CustomerComponent.h"
#include "game/FoodStation.h"
#include "game/PlayerComponent.h"
#include "tests/support/LogCapture.h"

namespace EditorTest {

constexpr int keyF2 = 291;
constexpr int keyF3 = 292;
constexpr int keyF7 = 296;
constexpr int keyF8 = 297;

// Wide enough that every column of the editor's first-use layout has room for its buttons.
constexpr float displayWidth = 1600.0f;
constexpr float displayHeight = 1000.0f;

class FakeView : public EditorView {
public:
    bool keyPressed(int key) const override { return m_pressed.count(key) != 0; }
    bool inputsEnabled() const override { return m_inputsEnabled; }
    void setEditorMode(bool on) override { m_modes.push_back(on); }
    void resizeRenderTarget(int width, int height) override
    {
        m_resizes.push_back({width, height});
        m_targetSize = {std::max(1, width), std::max(1, height)};
    }
    std::array<int, 2> renderTargetSize() const override { return m_targetSize; }
    ImTextureID renderTexture() const override { return reinterpret_cast<ImTextureID>(std::intptr_t{7}); }
    glm::vec2& worldScale() override { return m_worldScale; }
    glm::vec2& cameraOffset() override { return m_cameraOffset; }
    std::array<int, 2> windowSize() const override { return m_windowSize; }

    std::set<int> m_pressed;
    bool m_inputsEnabled = true;
    std::vector<bool> m_modes;
    std::vector<std::array<int, 2>> m_resizes;
    // As large as the window until a game view sizes it.
    std::array<int, 2> m_targetSize{900, 900};
    std::array<int, 2> m_windowSize{900, 900};
    glm::vec2 m_worldScale{0.75f, 0.75f};
    glm::vec2 m_cameraOffset{0.0f, 0.0f};
};

// What a test-driven frame needs: a display, a time step and a built font atlas.
class HeadlessBackend : public ImguiBackend {
public:
    void init() override
    {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(displayWidth, displayHeight);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The GLFW key codes, as the GLFW back-end maps them (keyboard navigation needs them).
        const std::pair<ImGuiKey, int> keys[] = {
            {ImGuiKey_Tab, 258}, {ImGuiKey_LeftArrow, 263}, {ImGuiKey_RightArrow, 262}, {ImGuiKey_UpArrow, 265},
            {ImGuiKey_DownArrow, 264}, {ImGuiKey_PageUp, 266}, {ImGuiKey_PageDown, 267}, {ImGuiKey_Home, 268},
            {ImGuiKey_End, 269}, {ImGuiKey_Insert, 260}, {ImGuiKey_Delete, 261}, {ImGuiKey_Backspace, 259},
            {ImGuiKey_Space, 32}, {ImGuiKey_Enter, 257}, {ImGuiKey_Escape, 256}, {ImGuiKey_KeyPadEnter, 335},
            {ImGuiKey_A, 65}, {ImGuiKey_C, 67}, {ImGuiKey_V, 86}, {ImGuiKey_X, 88}, {ImGuiKey_Y, 89}, {ImGuiKey_Z, 90}};
        for (const auto& key : keys) {
            io.KeyMap[key.first] = key.second;
        }
    }
    bool newFrame() override {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        return true;
    }
    void render(ImDrawData*, bool) override {}
    void shutdown() override {}
};

class EditorUiTest : public ::testing::Test {
protected:
    EditorUiTest()
    {
        addDataModelContainers(*m_entities);
        addPhysicsContainers(*m_entities);
        addPlayerContainers(*m_entities);
        addFoodStationContainers(*m_entities);
        addCustomerContainers(*m_entities);
        registerDataModelRecords(*m_archetypes, m_entities);
        registerPhysicsRecords(*m_archetypes);
        // The editor program always has one; it also brings the registry entries of the
        // transform types (they are registered beside it).
        m_transformSystem = std::make_shared<TransformSystem>(m_entities);

        m_editor = std::make_unique<ImguiSystem>(m_entities, m_view, std::make_unique<HeadlessBackend>());
        m_editor->run(Core::Phases::Initialize);
        addEditorPropertyFactories(*m_editor, m_entities, m_archetypes);
        m_windowContext.m_entities = m_entities;
        m_windowContext.m_archetypes = m_archetypes;
        EditorUi::setItemProbe([this](const EditorUi::ProbedItem& item) { m_items.push_back(item); });
    }

    ~EditorUiTest() override
    {
        EditorUi::setItemProbe({});
        m_editor.reset();
        m_archetypes->shutdown();
    }

    // Opens an editor window; the window factories are registered at the first call, so a
    // test can set toggles or a debug container in m_windowContext before.
    void openWindow(const std::string& name)
    {
        if (!m_windowsRegistered) {
            addEditorWindowFactories(*m_editor, m_windowContext);
            m_windowsRegistered = true;
        }
        m_editor->openWindow(name);
    }

    // One editor frame (phase 4); the items drawn in it replace the last frame's.
    void frame()
    {
        m_items.clear();
        m_editor->run(Core::Phases::Render);
        m_view->m_pressed.clear();
        EXPECT_EQ(m_editor->recoveredFrameCount(), m_expectedRecoveries) << "a window left the stacks unbalanced";
    }

    void runFrames(int count)
    {
        for (int index = 0; index < count; ++index) {
            frame();
        }
    }

    void showEditor()
    {
        m_view->m_pressed.insert(keyF2);
        frame();
        ASSERT_TRUE(m_editor->isEnabled());
    }

    // The item with this label drawn in the last frame whose path contains pathPart.
    std::optional<EditorUi::ProbedItem> findItem(const std::string& label, const std::string& pathPart = "") const
    {
        for (const EditorUi::ProbedItem& item : m_items) {
            if (item.m_label == label && item.m_path.find(pathPart) != std::string::npos) {
                return item;
            }
        }
        return std::nullopt;
    }

    bool drawn(const std::string& label, const std::string& pathPart = "") const
    {
        return findItem(label, pathPart).has_value();
    }

    static ImVec2 centre(const EditorUi::ProbedItem& item)
    {
        return ImVec2((item.m_min.x + item.m_max.x) / 2, (item.m_min.y + item.m_max.y) / 2);
    }

    // A left click through the library's mouse input: hover, press, release, and one more
    // frame, since a popup or menu opened by the click takes its place only in its second frame.
    void clickAt(ImVec2 position)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = position;
        io.MouseDown[0] = false;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        frame();
    }

    // Clicks the item drawn in the last frame; fails the test when it was not drawn.
    void click(const std::string& label, const std::string& pathPart = "")
    {
        std::optional<EditorUi::ProbedItem> item = findItem(label, pathPart);
        ASSERT_TRUE(item) << "no item " << label << " under " << pathPart;
        clickAt(centre(*item));
    }

    // Clicks a text field (which takes the keyboard) and types the text into it.
    void typeInto(const std::string& label, const std::string& text, const std::string& pathPart = "")
    {
        std::optional<EditorUi::ProbedItem> item = findItem(label, pathPart);
        ASSERT_TRUE(item) << "no field " << label << " under " << pathPart;
        clickAt(ImVec2(item->m_min.x + 8, centre(*item).y));
        for (char character : text) {
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned int>(character));
        }
        frame();
    }

    // Clicks outside every window, which takes the keyboard away from a text field.
    void clickAway() { clickAt(ImVec2(displayWidth - 5, displayHeight - 5)); }

    std::shared_ptr<Core::EntityManager> m_entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> m_archetypes = std::make_shared<ArchetypeManager>();
    std::shared_ptr<TransformSystem> m_transformSystem;
    std::shared_ptr<FakeView> m_view = std::make_shared<FakeView>();
    std::unique_ptr<ImguiSystem> m_editor;
    EditorWindowContext m_windowContext;
    bool m_windowsRegistered = false;
    std::vector<EditorUi::ProbedItem> m_items;
    std::size_t m_expectedRecoveries = 0;
    TestSupport::LogCapture m_log;
};

}  // namespace EditorTest
