// The end screen as the program draws it, from the game's own data and art in the built
// program's folder: the confetti that closing the reviews fires from the six emitters shows
// on top of the end screen's background and panels, read back as pixels.
#include "app/FocusNavigation.h"
#include "app/GameComposition.h"
#include "app/MenuComponents.h"
#include "app/SceneFlow.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/input/Button.h"
#include "engine/services/input/ButtonSystem.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/sound/SoundSystem.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "engine/services/time/SceneTimer.h"
#include "engine/services/time/TimingSystem.h"
#include "game/GameRecords.h"
#include "game/ParticleSystem.h"
#include "game/ThermometerComponent.h"
#include "tests/services/gl/GraphicsTestScene.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Releases what the records hold, however the test ends (they hold the systems that hold them).
struct EndScreenRecordsRelease {
    ~EndScreenRecordsRelease() { archetypes->shutdown(); }
    std::shared_ptr<ArchetypeManager> archetypes;
};

struct ConfettiEmitter {
    const char* name;
    GlTest::Pixel colour;  // of its confetti, white paper tinted by the particle's colour
};

// Whether a pixel shows a colour at no less than half its strength: the small piece is
// drawn from a reduced copy of its picture, whose edge darkens it a little.
bool showsColour(const GlTest::Pixel& pixel, const GlTest::Pixel& colour) {
    const double along = pixel.r * colour.r + pixel.g * colour.g + pixel.b * colour.b;
    const double strength = along / (colour.r * colour.r + colour.g * colour.g + colour.b * colour.b);
    return strength >= 0.5 && GlTest::near(pixel, static_cast<int>(colour.r * strength),
                                            static_cast<int>(colour.g * strength), static_cast<int>(colour.b * strength), 24);
}

TEST(EndScreenDrawing, TheConfettiOfClosedReviewsIsDrawnOverTheEndScreen) {
    TestSupport::ScopedWorkingDirectory folder(std::string(TAVORA_BINARY_DIR) + "/bin");
    GlTest::Scene scene;
    ASSERT_TRUE(scene.open());
    std::shared_ptr<Core::EntityManager> entities = scene.m_entities;
    registerTextContainers(*entities);
    addPhysicsContainers(*entities);
    entities->getOrCreateTable<Core::ComponentSparseTable<Button>>();
    addGameAndMenuContainers(*entities);

    auto archetypes = std::make_shared<ArchetypeManager>();
    EndScreenRecordsRelease shutdown{archetypes};
    auto text = std::make_shared<TextSystem>(entities, scene.m_graphics, scene.m_transforms, archetypes);
    auto sound = std::make_shared<SoundSystem>(entities);
    auto buttons = std::make_shared<ButtonSystem>(entities, sound);
    auto focus = std::make_shared<FocusData>(entities);
    registerDataModelRecords(*archetypes, entities);
    GL::registerGraphicsRecords(*archetypes, *entities, scene.m_graphics);
    registerTextRecords(*archetypes, text);
    registerAnimationRecords(*archetypes);
    registerPhysicsRecords(*archetypes);
    registerGameRecords(*archetypes, GameRecordContexts{entities, scene.m_graphics, nullptr});
    registerSceneTimerRecord(*archetypes, std::make_shared<Core::TimingSystem>(entities, archetypes, buttons, sound));
    registerButtonRecords(*archetypes, buttons);
    registerMenuMarkerRecords(*archetypes);
    registerFocusableComponent(*archetypes, focus, *entities);
    registerFocusedButtonModifierComponent(*archetypes, *entities);
    registerReviewBoardCloseButtonComponent(*archetypes, *entities);

    archetypes->loadArchetypeFile("Data/basicArchetypes.json");
    archetypes->loadScene(archetypes, "Data/baseScene.json", Scenes::base, true);
    text->run(Core::Phases::AfterFirstLoad);
    for (const char* file : laterArchetypeFiles) archetypes->loadArchetypeFile(file);
    archetypes->loadScene(archetypes, std::string("Data/") + Scenes::endScreen, Scenes::endScreen, true);

    ParticleSystem particles(entities, *archetypes, markedPositionLocator<ThermometerComponent>(entities),
                             [] { return 0.5; });
    particles.loadEffects("Data/effectData.json");

    const ConfettiEmitter emitters[] = {
        {"ConfettiEmitterLeft1", {237, 69, 84}},  {"ConfettiEmitterLeft2", {255, 214, 64}},
        {"ConfettiEmitterLeft3", {64, 140, 242}}, {"ConfettiEmitterRight1", {237, 69, 84}},
        {"ConfettiEmitterRight2", {255, 214, 64}}, {"ConfettiEmitterRight3", {64, 140, 242}},
    };
    const auto placeOf = [&](const char* emitter) {
        const auto handle = archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>(
            std::string(Scenes::endScreen) + "=" + emitter);
        const Core::EntityId id = *(*handle)->m_id;
        return std::make_pair(id, scene.m_transforms->getWorldPosition(id));
    };

    scene.render();
    std::vector<GlTest::Pixel> before;
    for (const ConfettiEmitter& emitter : emitters) before.push_back(scene.at(placeOf(emitter.name).second));

    // As closing the reviews does: every emitter once, before the particles move.
    for (const ConfettiEmitter& emitter : emitters) particles.emitFromEmitter(placeOf(emitter.name).first);
    scene.render();
    for (std::size_t index = 0; index < std::size(emitters); ++index) {
        const ConfettiEmitter& emitter = emitters[index];
        const GlTest::Pixel after = scene.at(placeOf(emitter.name).second);
        EXPECT_TRUE(showsColour(after, emitter.colour)) << emitter.name << ": " << after << " over " << before[index];
        EXPECT_FALSE(GlTest::near(after, before[index].r, before[index].g, before[index].b, 24)) << emitter.name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
