// The game's own pieces on screen, made from the game's own data and art as the program
// lays them out: a food station, a particle effect and the grade thermometer, read back
// as pixels against the empty picture.
#include "game/GameRecords.h"
#include "game/ParticleRecords.h"
#include "game/ParticleSystem.h"
#include "game/ScoreSystem.h"
#include "game/ThermometerComponent.h"
#include "game/ThermometerDisplayUiSystem.h"

#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "engine/services/time/TimingSystem.h"
#include "tests/services/gl/GraphicsTestScene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// The program's folder as the build lays it out: its data names pictures and fonts
// relative to it.
class ProgramFolder {
public:
    ProgramFolder() : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(std::string(TAVORA_BINARY_DIR) + "/bin");
    }
    ~ProgramFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

// Releases what the records hold, however the test ends (they hold the systems that hold them).
struct ShutdownAtEnd {
    ~ShutdownAtEnd() { archetypes->shutdown(); }
    std::shared_ptr<ArchetypeManager> archetypes;
};

bool differs(const GlTest::Pixel& a, const GlTest::Pixel& b) { return !GlTest::near(a, b.r, b.g, b.b, 24); }

TEST(GameDrawing, AStationAnEffectAndTheThermometerAreDrawnFromTheGamesData)
{
    ProgramFolder folder;
    GlTest::Scene scene;
    ASSERT_TRUE(scene.open());
    std::shared_ptr<Core::EntityManager> entities = scene.m_entities;
    registerTextContainers(*entities);
    addPhysicsContainers(*entities);
    addGameContainers(*entities);
    auto archetypes = std::make_shared<ArchetypeManager>();
    ShutdownAtEnd shutdown{archetypes};
    auto text = std::make_shared<TextSystem>(entities, scene.m_graphics, scene.m_transforms, archetypes);
    registerDataModelRecords(*archetypes, entities);
    GL::registerGraphicsRecords(*archetypes, *entities, scene.m_graphics);
    registerTextRecords(*archetypes, text);
    registerPhysicsRecords(*archetypes);
    registerAnimationRecords(*archetypes);
    registerGameRecords(*archetypes, GameRecordContexts{entities, scene.m_graphics, nullptr});
    auto timing = std::make_shared<Core::TimingSystem>(entities, archetypes, std::make_shared<ButtonSystem>(entities, nullptr),
                                                       std::make_shared<SoundSystem>(entities));
    registerSceneTimerRecord(*archetypes, timing);

    archetypes->loadArchetypeFile("Data/youWinArchetypes.json");
    archetypes->loadArchetypeFile("Data/basicArchetypes.json");
    archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
    archetypes->loadArchetypeFile("Data/AnimationArchetypes.json");
    archetypes->loadScene(archetypes, "Data/Animations.json", "Animations.json", true);
    archetypes->loadArchetypeFile("Data/gameplayArchetypes.json");
    archetypes->loadArchetypeFile("Data/bulletArchetypes.json");

    const glm::vec2 station{-1.9f, 0.74f};  // on "TavernFishStation"
    const glm::vec2 thermometer{2.36f, 0.3f};  // on the thermometer's glass, above its bulb
    const glm::vec2 confetti{0.0f, 0.0f};
    scene.render();
    const GlTest::Pixel emptyStation = scene.at(station);
    const GlTest::Pixel emptyThermometer = scene.at(thermometer);
    const GlTest::Pixel emptyMiddle = scene.at(confetti);

    auto fishStation = archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("TavernFishStation");
    ASSERT_TRUE(fishStation && fishStation->m_id);

    ParticleSystem particles(entities, *archetypes, markedPositionLocator<ThermometerComponent>(entities),
                             [] { return 0.5; });
    particles.loadEffects("Data/effectData.json");
    auto scores = std::make_shared<ScoreSystem>(
        entities, archetypes, [&particles](const std::string& effect, glm::vec2 at) { particles.emitAtPosition(effect, at); });
    ThermometerDisplayUiSystem thermometerDisplay(entities, archetypes, scores, [] { return 120; });
    thermometerDisplay.update();
    ASSERT_TRUE(thermometerDisplay.setUp());

    particles.emitAtPosition("ConfettiLeftRed", confetti);
    scene.render();
    const GlTest::Pixel atStation = scene.at(station);
    const GlTest::Pixel atThermometer = scene.at(thermometer);
    const GlTest::Pixel atConfetti = scene.at(confetti);
    EXPECT_TRUE(differs(atStation, emptyStation)) << atStation;
    EXPECT_TRUE(differs(atThermometer, emptyThermometer)) << atThermometer;
    // Every red confetti piece starts where the effect was asked for.
    EXPECT_TRUE(differs(atConfetti, emptyMiddle)) << atConfetti;
    EXPECT_GT(atConfetti.r, atConfetti.g + 60) << atConfetti;
    EXPECT_GT(atConfetti.r, atConfetti.b + 60) << atConfetti;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
