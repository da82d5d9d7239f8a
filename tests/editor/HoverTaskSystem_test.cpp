// The editor build's hover: the task at the hover component's index runs every frame the
// cursor is over the entity's box, the window-to-world mapping matches the renderer's
// (also with the camera moved), and broken hover components go after one report.
#include <gtest/gtest.h>

#include "engine/services/input/InputState.h"
#include "tests/editor/EditorTestFixture.h"

namespace {

using Editor::HoverComponent;

class HoverTasks : public EditorTest::EditorFixture {
protected:
    // An entity whose two tasks count their runs.
    Core::EntityId hoverable(glm::vec2 position, glm::vec2 scale, std::uint64_t taskIndex) {
        const Core::EntityId id = entityAt(position, scale);
        TaskComponent tasks;
        tasks.m_tasks.emplace_back([this] { ++runs[0]; });
        tasks.m_tasks.emplace_back([this] { ++runs[1]; });
        editor.entities->getTable<TaskComponent>()->set(id, tasks);
        editor.entities->getTable<HoverComponent>()->set(id, HoverComponent{taskIndex});
        return id;
    }

    // The cursor over a world point, through the renderer's mapping.
    void cursorAtWorld(glm::vec2 world) {
        const auto& graphics = *editor.graphics;
        const glm::vec2 clip = (world - graphics.m_cameraOffset) * graphics.m_worldScale;
        cursorX = (clip.x * 0.5 + 0.5) * graphics.m_windowSize[0];
        cursorY = (0.5 - clip.y * 0.5) * graphics.m_windowSize[1];
    }

    int runs[2] = {0, 0};
};

TEST_F(HoverTasks, TheIndexedTaskRunsEveryFrameWhileTheCursorIsInsideTheBox) {
    hoverable({0.5f, 0.5f}, {0.4f, 0.4f}, 1);
    cursorAtWorld({0.6f, 0.4f});
    for (int frame = 0; frame < 3; ++frame) editor.hover->update();
    EXPECT_EQ(runs[0], 0);
    EXPECT_EQ(runs[1], 3);
    EXPECT_EQ(log.count(" "), 3u);  // one position line a frame

    cursorAtWorld({0.8f, 0.5f});
    editor.hover->update();
    EXPECT_EQ(runs[1], 3);
}

TEST_F(HoverTasks, BoxEdgesCountAndANegativeScaleIsNeverHovered) {
    hoverable({0.0f, 0.0f}, {1.0f, 0.5f}, 0);
    hoverable({0.0f, 0.0f}, {-1.0f, 0.5f}, 1);
    editor.graphics->m_windowSize = {800, 800};
    editor.graphics->m_worldScale = {1.0f, 1.0f};
    cursorX = 600.0;  // x = 0.5, the right edge
    cursorY = 300.0;  // y = 0.25, the top edge
    editor.hover->update();
    EXPECT_EQ(runs[0], 1);
    EXPECT_EQ(runs[1], 0);
}

TEST_F(HoverTasks, TheHoveredBoxIsWhereTheRendererDrawsItAlsoWithTheCameraMoved) {
    hoverable({1.0f, -0.5f}, {0.2f, 0.2f}, 0);
    editor.graphics->m_cameraOffset = {0.8f, -0.4f};
    editor.graphics->m_worldScale = {1.5f, 1.5f};
    cursorAtWorld({1.0f, -0.5f});
    editor.hover->update();
    EXPECT_EQ(runs[0], 1);
    cursorAtWorld({1.3f, -0.5f});
    editor.hover->update();
    EXPECT_EQ(runs[0], 1);
}

TEST_F(HoverTasks, AnIndexBeyondTheTasksRunsNothingButStillLogsThePosition) {
    hoverable({0.0f, 0.0f}, {2.0f, 2.0f}, 5);
    cursorAtWorld({0.0f, 0.0f});
    editor.hover->update();
    EXPECT_EQ(runs[0] + runs[1], 0);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, "Message");
}

TEST_F(HoverTasks, AHoverComponentWithoutTasksOrTransformIsReportedOnceAndRemoved) {
    const Core::EntityId noTasks = entityAt({0, 0});
    editor.entities->getTable<HoverComponent>()->set(noTasks, HoverComponent{0});
    const Core::EntityId noPlace = editor.entities->createEntity();
    editor.entities->getTable<HoverComponent>()->set(noPlace, HoverComponent{0});
    editor.entities->getTable<TaskComponent>()->set(noPlace, TaskComponent{});
    for (int frame = 0; frame < 3; ++frame) editor.hover->update();
    EXPECT_EQ(log.count("does not have a Task attachted! Removing component. (" + std::to_string(noTasks) + ")"), 1u);
    EXPECT_EQ(log.count("does not have a Transform attachted! Removing component. (" + std::to_string(noPlace) + ")"), 1u);
    EXPECT_FALSE(editor.entities->getTable<HoverComponent>()->has(noTasks));
    EXPECT_FALSE(editor.entities->getTable<HoverComponent>()->has(noPlace));
}

}  // namespace
