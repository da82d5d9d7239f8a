// The editor build run in-process on the test display for a set number of frames, from
// its own folder in the build: what its window shows, its off-screen target, the
// collision overlay's outlines and a debug key that loads the 100,000-entity scene.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdint>
#include <set>
#include <vector>

#include "editor/EditorComposition.h"
#include "editor/EditorInput.h"
#include "engine/core/TimeChannels.h"
#include "engine/services/input/InputState.h"
#include "game/PlayerComponent.h"
#include "tests/editor/gl/EditorPictures.h"
#include "tests/support/TempDirectory.h"

namespace {

using EditorTest::editorFolder;
using EditorTest::Picture;
using EditorTest::readRenderTarget;

// What the window shows in the state the frame left: the frame's draw again (with the
// overlay's records when it is on), read back before it is presented.
Picture readWindow(Editor::EditorComposition& editor) {
    const EditorGL::GraphicsSystem& graphics = *editor.graphics;
    if (editor.overlay->m_enabled) editor.overlay->update();
    editor.graphics->renderGraphics();
    Picture picture;
    glfwGetFramebufferSize(graphics.m_window, &picture.width, &picture.height);
    picture.rgb.resize(static_cast<std::size_t>(picture.width * picture.height * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, picture.width, picture.height, GL_RGB, GL_UNSIGNED_BYTE, picture.rgb.data());
    return picture;
}

// The window pixel (from the bottom left) of a world point at the start-up camera.
glm::ivec2 pixelOf(glm::vec2 world, const EditorGL::GraphicsSystem& graphics) {
    const glm::vec2 clip = (world - graphics.m_cameraOffset) * graphics.m_worldScale;
    return {static_cast<int>((clip.x + 1.0f) * 0.5f * static_cast<float>(graphics.m_windowSize[0])),
            static_cast<int>((clip.y + 1.0f) * 0.5f * static_cast<float>(graphics.m_windowSize[1]))};
}

class EditorProgram : public ::testing::Test {
protected:
    EditorProgram() : keepFolder(std::filesystem::current_path()) { options.workingFolder = editorFolder; }
    ~EditorProgram() override {
        Editor::resetInput();
        setTimeScale(0, 1.0);
    }

    TestSupport::ScopedWorkingDirectory keepFolder;
    Editor::EditorRunOptions options;
};

TEST_F(EditorProgram, RunsASetNumberOfFramesShowingTheGameplayScene) {
    options.frameLimit = 4;
    std::uint64_t frames = 0;
    std::size_t players = 0;
    Picture shown;
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        frames = frame;
        if (frame != 3) return;
        shown = readWindow(editor);
        editor.entities->getTable<PlayerComponent>()->forEach([&](Core::EntityId, PlayerComponent&) {
            ++players;
            return false;
        });
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_EQ(frames, 4u);
    EXPECT_EQ(players, 1u);
    ASSERT_EQ(shown.width, 900);
    ASSERT_EQ(shown.height, 900);
    // The tavern, the chef, the customers and the stations: a picture, not a cleared window.
    EXPECT_GT(shown.colours(), 200u);
}

TEST_F(EditorProgram, DrawsIntoTheOffScreenTargetWhenAskedAndTheWindowKeepsItsSize) {
    options.frameLimit = 3;
    Picture target;
    unsigned int firstTexture = 0;
    options.afterStart = [&](Editor::EditorComposition& editor) {
        editor.graphics->resizeRenderTarget(300, 200);
        firstTexture = editor.graphics->m_renderTexture;
        editor.graphics->resizeRenderTarget(300, 200);
        EXPECT_EQ(editor.graphics->m_renderTexture, firstTexture) << "the same size keeps the target";
        editor.graphics->m_editorMode = 1;
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame != 2) return;
        target = readRenderTarget(*editor.graphics);
        EXPECT_EQ(editor.graphics->m_windowSize, (std::array<int, 2>{900, 900}));
        editor.graphics->resizeRenderTarget(0, 250);
        EXPECT_EQ(editor.graphics->m_renderTargetSize, (std::array<int, 2>{1, 1}));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 0);
        EXPECT_EQ(viewport[3], 250);
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    ASSERT_EQ(target.width, 300);
    ASSERT_EQ(target.height, 200);
    EXPECT_GT(target.colours(), 100u);
}

TEST_F(EditorProgram, TheCollisionOverlayOutlinesTheStationsWhereTheirCollidersAre) {
    options.frameLimit = 6;
    Picture before;
    Picture after;
    glm::ivec2 leftEdge{};
    glm::ivec2 customer{};
    // The game clock stands still, so the sprites under the outlines show the same frame
    // in both pictures however long the frames take.
    options.afterStart = [](Editor::EditorComposition&) { setTimeScale(0, 0.0); };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 2) {
            before = readWindow(editor);
            editor.overlay->m_enabled = true;
        }
        if (frame == 4) {
            after = readWindow(editor);
            // The drink station stands at (0, -0.1) with a 0.45 square collider.
            leftEdge = pixelOf({-0.225f, -0.1f}, *editor.graphics);
            customer = pixelOf({-0.7f, 0.75f}, *editor.graphics);
        }
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    ASSERT_EQ(after.width, 900);
    const auto redNear = [](const Picture& picture, glm::ivec2 around) {
        for (int x = around.x - 3; x <= around.x + 3; ++x) {
            const auto colour = picture.fromBottom(x, around.y);
            if (colour[0] > 240 && colour[1] < 20 && colour[2] < 20) return true;
        }
        return false;
    };
    EXPECT_FALSE(redNear(before, leftEdge));
    EXPECT_TRUE(redNear(after, leftEdge));
    // A circle collider is filled in green over what was there.
    const auto under = before.fromBottom(customer.x, customer.y);
    const auto over = after.fromBottom(customer.x, customer.y);
    EXPECT_GT(over[1], under[1]);
    EXPECT_LE(over[0], under[0] * 0.4 + 2);
}

TEST_F(EditorProgram, KeyOneLoadsTheHundredThousandScene) {
    options.frameLimit = 5;
    Picture before;
    Picture after;
    std::size_t loaded = 0;
    options.afterFrameStart = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 3) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_1, 0, GLFW_PRESS, 0);
        if (frame == 4) Editor::keyCallback(editor.graphics->m_window, GLFW_KEY_1, 0, GLFW_RELEASE, 0);
    };
    options.afterFrame = [&](Editor::EditorComposition& editor, std::uint64_t frame) {
        if (frame == 2) before = readWindow(editor);
        if (frame == 4) {
            after = readWindow(editor);
            const auto scene = editor.archetypes->findScene("Data/snakeScene100k.json");
            loaded = scene && scene->m_loaded ? scene->m_objects.size() : 0;
        }
    };
    EXPECT_EQ(Editor::runEditor(options), Editor::ExitStatus::success);
    EXPECT_EQ(loaded, 100000u);
    ASSERT_EQ(before.rgb.size(), after.rgb.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.rgb.size(); i += 3) {
        if (before.rgb[i] != after.rgb[i] || before.rgb[i + 1] != after.rgb[i + 1] || before.rgb[i + 2] != after.rgb[i + 2]) {
            ++changed;
        }
    }
    // Segments strewn over the whole window cover a good part of it.
    EXPECT_GT(changed, before.rgb.size() / 3 / 4);
}

}  // namespace
