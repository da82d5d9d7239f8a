// The editor build's raw input: what the key callback does to the arrays (every press
// seen, also those faster than a frame), the grave accent's switch, the movement vector
// from the fixed keys, and the editor's hold on the keyboard while it takes text.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cmath>
#include <vector>

#include "editor/EditorInput.h"
#include "engine/services/input/InputState.h"
#include "tests/support/LogCapture.h"

namespace {

class EditorInput : public ::testing::Test {
protected:
    EditorInput() {
        Editor::resetInput();
        Editor::setKeyForwarder([this](GLFWwindow*, int key, int, int action, int) { forwarded.push_back({key, action}); });
    }
    ~EditorInput() override {
        Editor::setKeyForwarder({});
        Editor::setKeyboardCapture({});
        Editor::resetInput();
    }
    std::vector<std::pair<int, int>> forwarded;
};

TEST_F(EditorInput, KeyEventsSetTheArrayAndReachTheEditorLibrary) {
    struct Case {
        int key;
        int action;
        bool downAfter;
        bool forwarded;
    };
    const Case cases[] = {
        {GLFW_KEY_W, GLFW_PRESS, true, true},
        {GLFW_KEY_W, GLFW_REPEAT, true, true},   // a repeat changes nothing but is handed on
        {GLFW_KEY_W, GLFW_RELEASE, false, true},
        {GLFW_KEY_MENU, GLFW_PRESS, true, true},  // 348, the last code, is tracked
        {GLFW_KEY_UNKNOWN, GLFW_PRESS, false, false},
    };
    for (const Case& c : cases) {
        // Each event in a frame of its own: a key changes once per frame.
        Editor::inputFrameStart();
        forwarded.clear();
        Editor::keyCallback(nullptr, c.key, 0, c.action, 0);
        if (c.key >= 0) {
            EXPECT_EQ(keysDown[static_cast<std::size_t>(c.key)] != 0, c.downAfter) << c.key;
        }
        EXPECT_EQ(forwarded.size(), c.forwarded ? 1u : 0u) << c.key;
    }
    // A code beyond the arrays touches nothing and does not crash.
    Editor::keyCallback(nullptr, 400, 0, GLFW_PRESS, 0);
    EXPECT_EQ(forwarded.size(), 1u);
}

TEST_F(EditorInput, GraveAccentHeldForManyFramesSwitchesInputsOnce) {
    TestSupport::LogCapture log;
    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0);
    for (int frame = 0; frame < 5; ++frame) Editor::inputFrameStart();
    EXPECT_FALSE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Disabled!"), 1u);

    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_RELEASE, 0);
    Editor::inputFrameStart();
    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0);
    Editor::inputFrameStart();
    EXPECT_TRUE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Enabled!"), 1u);
}

TEST_F(EditorInput, EveryPressIsSeenInAFrameOfItsOwnAndInOrder) {
    // Per frame, the events of U that arrive in it (true: press, false: release), and
    // whether the readers of that frame see U pressed.
    struct Case {
        const char* name;
        std::vector<std::vector<bool>> events;
        std::vector<bool> pressed;
    };
    const Case cases[] = {
        {"held over frames", {{true}, {}, {false}, {}}, {true, false, false, false}},
        {"a tap within one frame", {{true, false}, {}, {}}, {true, false, false}},
        {"three taps within one frame",
         {{true, false, true, false, true, false}, {}, {}, {}, {}, {}, {}},
         {true, false, true, false, true, false, false}},
        {"a release and a press again within one frame", {{true}, {}, {false, true}, {}, {false}},
         {true, false, false, true, false}},
        {"a tap after a tap", {{true, false}, {true, false}, {}, {}}, {true, false, true, false}},
    };
    for (const Case& c : cases) {
        Editor::resetInput();
        std::vector<bool> seen;
        for (const std::vector<bool>& frame : c.events) {
            Editor::inputFrameStart();
            for (bool press : frame) Editor::keyCallback(nullptr, GLFW_KEY_U, 0, press ? GLFW_PRESS : GLFW_RELEASE, 0);
            seen.push_back(Editor::keyPressedThisFrame(GLFW_KEY_U));
        }
        EXPECT_EQ(seen, c.pressed) << c.name;
        Editor::inputFrameStart();
        EXPECT_FALSE(Editor::keyHeld(GLFW_KEY_U)) << c.name << ": up at the end";
    }
}

TEST_F(EditorInput, GraveAccentTappedWithinOneFrameSwitchesInputsOnce) {
    TestSupport::LogCapture log;
    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0);
    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_RELEASE, 0);
    for (int frame = 0; frame < 3; ++frame) Editor::inputFrameStart();
    EXPECT_FALSE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Disabled!"), 1u);
}

TEST_F(EditorInput, GraveAccentTypedIntoTheEditorIsNoSwitch) {
    TestSupport::LogCapture log;
    bool typing = true;
    Editor::setKeyboardCapture([&typing] { return typing; });
    Editor::keyCallback(nullptr, GLFW_KEY_GRAVE_ACCENT, 0, GLFW_PRESS, 0);
    Editor::inputFrameStart();
    EXPECT_TRUE(inputsEnabled);
    EXPECT_EQ(log.count("Inputs Disabled!"), 0u);
    EXPECT_EQ(forwarded.size(), 1u) << "the editor still gets the key";

    // Held on after the field lost the keyboard, it is no new press either.
    typing = false;
    Editor::inputFrameStart();
    EXPECT_TRUE(inputsEnabled);
}

TEST_F(EditorInput, MoveVectorFromTheFixedKeys) {
    const float diagonal = 1.0f / std::sqrt(2.0f);
    struct Case {
        std::vector<int> held;
        float x;
        float y;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{GLFW_KEY_W}, 0, 1},
        {{GLFW_KEY_DOWN}, 0, -1},
        {{GLFW_KEY_A}, -1, 0},
        {{GLFW_KEY_RIGHT}, 1, 0},
        {{GLFW_KEY_W, GLFW_KEY_S}, 0, 0},
        {{GLFW_KEY_W, GLFW_KEY_DOWN}, 0, 0},
        {{GLFW_KEY_A, GLFW_KEY_RIGHT}, 0, 0},
        {{GLFW_KEY_W, GLFW_KEY_D}, diagonal, diagonal},
        {{GLFW_KEY_S, GLFW_KEY_LEFT}, -diagonal, -diagonal},
    };
    for (const Case& c : cases) {
        keysDown.fill(0);
        for (int key : c.held) keysDown[static_cast<std::size_t>(key)] = 1;
        const glm::vec2 move = Editor::getMoveVector();
        EXPECT_NEAR(move.x, c.x, 1e-6f) << c.held.size();
        EXPECT_NEAR(move.y, c.y, 1e-6f) << c.held.size();
    }
}

TEST_F(EditorInput, NoMovementOrGameKeysWhileInputsAreOffOrTheEditorTakesText) {
    keysDown[GLFW_KEY_W] = 1;
    keysDown[GLFW_KEY_SPACE] = 1;
    inputsEnabled = false;
    EXPECT_EQ(Editor::getMoveVector(), glm::vec2(0.0f, 0.0f));
    EXPECT_FALSE(Editor::gameKeysEnabled());

    inputsEnabled = true;
    bool typing = true;
    Editor::setKeyboardCapture([&typing] { return typing; });
    EXPECT_EQ(Editor::getMoveVector(), glm::vec2(0.0f, 0.0f));
    EXPECT_FALSE(Editor::gameKeysEnabled());
    typing = false;
    EXPECT_EQ(Editor::getMoveVector(), glm::vec2(0.0f, 1.0f));
    EXPECT_TRUE(Editor::gameKeysEnabled());
}

}  // namespace
