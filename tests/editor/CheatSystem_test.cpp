// The editor build's debug keys: which scene each key loads under its file path, unload
// and reload of the scene loaded last, and keys held or switched off.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/editor/EditorTestFixture.h"
#include "tests/support/TempDirectory.h"

namespace {

class CheatKeys : public EditorTest::EditorFixture {
protected:
    CheatKeys() {
        define("Entity", "Dot", {{"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}}});
        // Each scene is stored under its file path, as a first load from the file would.
        for (const char* scene : {"Data/snakeScene100k.json", "Data/snakeScene.json", "Data/snakeScene1m.json",
                                  "Data/gameplayScene.json"}) {
            // Each scene holds one "Dot" entry with Count 2, so a loaded scene reports two
            // objects.
            define("Scene", scene, nlohmann::json::array({{{"Name", "Dot"}, {"Archetype", "Dot"}, {"Count", 2}}}));
        }
    }

    // One frame: keys go down, the cheats update once, then everything is released, so the next
    // call sees fresh presses.
    void frameWith(std::initializer_list<int> keys) {
        press(keys);
        editor.cheats->update();
        releaseAll();
    }

    // A scene that is unknown or unloaded counts as 0 even if its object map is not empty, so
    // tests need not tell the two apart.
    std::size_t objectsOf(const std::string& scene) {
        const auto found = editor.archetypes->findScene(scene);
        return found && found->m_loaded ? found->m_objects.size() : 0;
    }
};

TEST_F(CheatKeys, NumberKeysLoadTheirScenesUnderTheirPaths) {
    const struct {
        int key;
        const char* scene;
    } cases[] = {{Editor::key1, "Data/snakeScene100k.json"},
                 {Editor::key3, "Data/snakeScene.json"},
                 {Editor::key4, "Data/snakeScene1m.json"},
                 {Editor::key5, "Data/gameplayScene.json"}};
    for (const auto& c : cases) {
        frameWith({c.key});
        EXPECT_EQ(objectsOf(c.scene), 2u) << c.scene;
        EXPECT_EQ(editor.cheats->currentScene, c.scene);
        // The console must show "Loading <path>" followed by a newline for each key.
        EXPECT_NE(console.str().find(std::string("Loading ") + c.scene + "\n"), std::string::npos);
    }
}

TEST_F(CheatKeys, TwoNumberKeysInOneFrameLoadBothAndTheLaterIsCurrent) {
    // Both keys act in the same update; key3's scene is handled after key1's, so it ends up
    // current.
    frameWith({Editor::key1, Editor::key3});
    EXPECT_EQ(objectsOf("Data/snakeScene100k.json"), 2u);
    EXPECT_EQ(objectsOf("Data/snakeScene.json"), 2u);
    EXPECT_EQ(editor.cheats->currentScene, "Data/snakeScene.json");
}

TEST_F(CheatKeys, UnloadRemovesTheEntitiesAndReloadBringsThemBack) {
    frameWith({Editor::key5});
    // The scene keeps its handle as a shared_ptr inside std::any; the id is copied out first so
    // isAlive can be checked after unload.
    const Core::EntityId dot = *std::any_cast<std::shared_ptr<Core::EntityHandle>>(
        editor.archetypes->findScene("Data/gameplayScene.json")->m_objects.at("Dot"))->m_id;
    frameWith({Editor::keyU});
    EXPECT_FALSE(editor.entities->isAlive(dot));
    EXPECT_EQ(objectsOf("Data/gameplayScene.json"), 0u);
    // Reload acts on the scene loaded last, which is the one just unloaded.
    frameWith({Editor::keyR});
    EXPECT_EQ(objectsOf("Data/gameplayScene.json"), 2u);
    EXPECT_NE(console.str().find("Unloading Data/gameplayScene.json\nReloading Data/gameplayScene.json\n"),
              std::string::npos);
}

TEST_F(CheatKeys, AHeldKeyLoadsOnceAndSwitchedOffKeysDoNothing) {
    press({Editor::key1});
    editor.cheats->update();
    // Starting a new input frame without a release leaves key1 held but not newly pressed, so no
    // further loads happen.
    for (int frame = 0; frame < 3; ++frame) {
        Editor::inputFrameStart();
        editor.cheats->update();
    }
    releaseAll();
    std::size_t loads = 0;
    // Counts every "Loading" in the console, resuming each search one past the last hit.
    for (std::size_t at = console.str().find("Loading"); at != std::string::npos; at = console.str().find("Loading", at + 1)) {
        ++loads;
    }
    EXPECT_EQ(loads, 1u);

    // With inputs off, none of the load, unload or reload keys act, so the scene loaded above
    // stays current and loaded.
    inputsEnabled = false;
    frameWith({Editor::key5, Editor::keyU, Editor::keyR});
    EXPECT_EQ(editor.cheats->currentScene, "Data/snakeScene100k.json");
    EXPECT_EQ(objectsOf("Data/snakeScene100k.json"), 2u);
}

TEST_F(CheatKeys, UnloadBeforeAnyLoadAndAMissingFileAreReportedNotFatal) {
    // Unload with no cheat load only logs a warning naming "Data/baseScene.json" and does not
    // throw.
    frameWith({Editor::keyU});  // the start-up scene is "baseScene.json", not "Data/baseScene.json"
    EXPECT_TRUE(log.contains("Warn", "No scene named Data/baseScene.json"));

    TestSupport::TempDirectory folder;
    // The path lies in an empty temporary folder, so the file does not exist; the failure is
    // logged as an error, not thrown.
    editor.cheats->loadCheatScene((folder.path() / "missing.json").string());
    EXPECT_TRUE(log.contains("Error", "missing.json"));
}

}  // namespace
