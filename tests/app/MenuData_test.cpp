// The game's own menu data, built without a window: every screen's scene builds from the
// archetype files the program loads, holds the objects the flow looks up by name, and names
// only actions the game registers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "app/GameActions.h"
#include "app/GameComposition.h"
#include "engine/core/FileReading.h"
#include "engine/core/JsonHelpers.h"
#include "engine/services/time/SceneTimer.h"
#include "tests/app/MenuTestFixture.h"

namespace {

// The game's own folder, two levels above the test data folder; the scenes and archetype files
// below are read from its Data folder.
const std::filesystem::path gameFolder = std::filesystem::path(TAVORA_TEST_DATA_DIR).parent_path().parent_path();

class MenuDataTest : public MenuTest::MenuFixture {
protected:
    // Members are built after the MenuFixture base, so the working directory moves to gameFolder
    // before the body runs; every relative "Data/..." path below then resolves inside the game's
    // folder.
    MenuDataTest() : workingDirectory(gameFolder) {
        // The level files' timers are defined among the later files.
        registerSceneTimerRecord(*archetypes, std::make_shared<Core::TimingSystem>(entities, archetypes, nullptr, nullptr));
        // The basic archetypes load first, then the logo scene's, then each of laterArchetypeFiles
        // in array order.
        archetypes->loadArchetypeFile("Data/basicArchetypes.json");
        archetypes->loadArchetypeFile("Data/LogoSceneArchetypes.json");
        for (const char* file : laterArchetypeFiles) archetypes->loadArchetypeFile(file);
    }
    // Held for the whole test, so scene loads inside the test bodies still resolve "Data/" against
    // gameFolder.
    TestSupport::ScopedWorkingDirectory workingDirectory;
};

// Each scene must load without throwing; the listed objects must then be found under the key
// "scene=object". An empty list only checks that the scene builds.
TEST_F(MenuDataTest, EveryScreenBuildsAndHoldsTheObjectsTheFlowLooksUp) {
    struct Case {
        const char* scene;
        std::vector<const char*> objects;
    };
    const Case cases[] = {
        {Scenes::logo, {"Logo1", "Logo2"}},
        {Scenes::startScreen, {}},
        {Scenes::options, {}},
        {Scenes::levelSelect, {}},
        {Scenes::howToPlay, {}},
        {Scenes::credits, {"CreditsTextEntity"}},
        {Scenes::pauseMenu, {}},
        {Scenes::endScreen, {"GradeText", "CSNumText", "PSNumText", "HCNumText", "ConfettiEmitterLeft1",
                             "ConfettiEmitterLeft2", "ConfettiEmitterLeft3", "ConfettiEmitterRight1",
                             "ConfettiEmitterRight2", "ConfettiEmitterRight3"}},
        {Scenes::reviewBoard, {"ParentEverything", "upPosition", "downPosition"}},
        {Scenes::mascot, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.scene);
        // ASSERT ends the test at the first screen that fails to load, and SCOPED_TRACE names that
        // screen, so later screens are not checked against a broken state.
        ASSERT_NO_THROW(archetypes->loadScene(archetypes, std::string("Data/") + each.scene, each.scene, true));
        for (const char* object : each.objects) {
            // For the end screen, this looks up keys such as the end screen's scene name followed
            // by "=GradeText".
            EXPECT_NO_THROW(archetypes->getSceneObject<GameTest::HandlePointer>(std::string(each.scene) + "=" + object))
                << object;
        }
    }
    // Checked by archetype name rather than as a scene object, after every screen has loaded.
    EXPECT_TRUE(archetypes->hasArchetype("TimerTextEntity"));
}

// The customer system writes orders completed (a customer with three orders counts three),
// dishes delivered and the best streak into the three number texts; each row's caption must
// say which.
TEST_F(MenuDataTest, EachEndScreenResultSitsBesideTheCaptionNamingWhatItCounts) {
    const struct {
        const char* number;
        const char* caption;
    } rows[] = {{"CSNumText", "Orders completed"}, {"PSNumText", "Dishes delivered"}, {"HCNumText", "Best streak"}};
    archetypes->loadScene(archetypes, std::string("Data/") + Scenes::endScreen, Scenes::endScreen, true);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.number);
        const auto number = archetypes->getSceneObject<GameTest::HandlePointer>(std::string(Scenes::endScreen) + "=" + row.number);
        // The number's height is the row; a caption counts as beside it when its y lies within
        // 0.05, e.g. 0.30 matches 0.33 but not 0.36.
        const float numberY = component<Transform>(*(*number)->m_id)->m_pos.y;
        std::vector<std::string> besideIt;
        entities->getTable<TextComponent>()->forEach([&](Core::EntityId id, TextComponent& text) {
            const Transform* place = component<Transform>(id);
            // The number's own text, empty texts and texts without a Transform are left out.
            if (id != *(*number)->m_id && !text.m_text.empty() && place != nullptr && std::abs(place->m_pos.y - numberY) < 0.05f) {
                besideIt.push_back(text.m_text);
            }
            return false;
        });
        // Exactly the one expected caption must share the row; no caption, a different one, or a
        // second text at that height all fail.
        EXPECT_EQ(besideIt, std::vector<std::string>{row.caption});
    }
}

TEST_F(MenuDataTest, EveryButtonNamesAnActionTheGameRegisters) {
    const std::set<std::string> actions(std::begin(gameActionNames), std::end(gameActionNames));
    std::size_t buttonsSeen = 0;
    // directory_iterator does not descend, so only the .json files directly in Data are scanned.
    for (const auto& entry : std::filesystem::directory_iterator(gameFolder / "Data")) {
        if (entry.path().extension() != ".json") continue;
        const nlohmann::json file = loadJsonFileOrThrow(entry.path().string());
        // Every "OnClick", "ClickUpdate", "OnRelease" and "Behavior" anywhere in the file.
        std::vector<const nlohmann::json*> pending{&file};
        // Depth-first walk with an explicit stack of pointers into `file`, which lives until the
        // walk ends, so the pointers stay valid.
        while (!pending.empty()) {
            const nlohmann::json& value = *pending.back();
            pending.pop_back();
            if (value.is_object()) {
                for (const char* key : {"OnClick", "ClickUpdate", "OnRelease", "Behavior"}) {
                    // A key whose value is not a string is neither counted nor checked.
                    if (value.contains(key) && value[key].is_string()) {
                        ++buttonsSeen;
                        EXPECT_EQ(actions.count(value[key].get<std::string>()), 1u)
                            << entry.path().filename() << ": " << value[key];
                    }
                }
            }
            if (value.is_structured()) {
                // Structured means object or array; iterating an object yields its values, so
                // nested objects inside arrays are reached too.
                for (const nlohmann::json& child : value) pending.push_back(&child);
            }
        }
    }
    // With no lower bound, a folder whose files had no such keys would pass with no check at all;
    // more than 20 makes sure the walk really found the buttons.
    EXPECT_GT(buttonsSeen, 20u);
}

}  // namespace
