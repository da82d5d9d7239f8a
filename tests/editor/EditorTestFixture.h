// The editor build's whole composition without a window: every container, system and
// record type as the program has them, resources as stand-ins, the log captured, the
// console lines of the debug keys kept, and input back at its start state. Helpers
// press keys for one frame and make the entities the game rules act on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "editor/EditorComposition.h"
#include "editor/EditorInput.h"
#include "engine/core/Transform.h"
#include "engine/services/input/InputState.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StandInResources.h"

namespace EditorTest {

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture() : editor(Editor::composeEditor(nullptr, console)) {
        Editor::resetInput();
        Editor::setKeyboardCapture({});
        // Icons of the foods, as the data defines them: an entity with a place only.
        for (const char* icon : {"FishArchetype", "DrinkArchetype", "MeatArchetype"}) {
            define("Entity", icon, {{"Transform", {{"Position", {0.0, 1.0}}, {"Scale", {0.25, 0.25}}, {"Rotation", 0}}}});
        }
    }
    ~EditorFixture() override {
        Editor::resetInput();
        editor.entities->clear();
        editor.archetypes->shutdown();
    }

    void define(const std::string& type, const std::string& name, const nlohmann::json& data) {
        editor.archetypes->addArchetype(data, name, type);
    }

    // The next frame start sees the keys down; the frame after it sees them held.
    void press(std::initializer_list<int> keys) {
        Editor::inputFrameStart();
        for (int key : keys) keysDown[static_cast<std::size_t>(key)] = 1;
    }
    void releaseAll() {
        Editor::inputFrameStart();
        keysDown.fill(0);
    }

    Core::EntityId entityAt(glm::vec2 position, glm::vec2 scale = {1.0f, 1.0f}) {
        const Core::EntityId id = editor.entities->createEntity();
        Transform transform;
        transform.m_pos = position;
        transform.m_scale = scale;
        editor.entities->getTable<Transform>()->set(id, transform);
        return id;
    }

    template <class T>
    T& component(Core::EntityId id) {
        return editor.entities->getTable<T>()->getRef(id);
    }

    TestSupport::ScopedStandInResources standIns;
    TestSupport::LogCapture log;
    std::ostringstream console;
    Editor::EditorComposition editor;
};

}  // namespace EditorTest
