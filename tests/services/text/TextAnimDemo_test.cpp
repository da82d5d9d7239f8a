/*
 * Loads the game's own data files from the build's run-time folder into a live GL scene and checks
 * the text and animation records end to end. The animation frame lists must be filled and the demo
 * scene must create text components. One animation step must move the dish's sprite frame, and a
 * rendered frame must show bright pixels. Every record type is registered before any file is
 * loaded, and the files load in the order below.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/AnimationSystem.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "tests/services/gl/GraphicsTestScene.h"
#include "tests/support/TempDirectory.h"

// The frame lists and the demonstration scene as the game program loads them, from the
// run-time folder the build lays out (data, rendered sheets, the game font).
TEST(TextAnimDemo, SceneLoadsAnimatesAndDrawsItsTexts) {
    const std::filesystem::path runtime = std::filesystem::path(TAVORA_BINARY_DIR) / "bin";
    // Stops early with a hint when the assets have not been built, rather than failing deep inside
    // a file load.
    ASSERT_TRUE(std::filesystem::exists(runtime / "Assets/Fonts/GameFont-Regular.ttf"))
        << "build the tavora_assets target first";
    TestSupport::ScopedWorkingDirectory workingDirectory(runtime);

    GlTest::Scene scene;
    ASSERT_TRUE(scene.open());
    auto archetypes = std::make_shared<ArchetypeManager>();
    registerDataModelRecords(*archetypes, scene.m_entities);
    GL::registerGraphicsRecords(*archetypes, *scene.m_entities, scene.m_graphics);
    registerAnimationRecords(*archetypes);
    registerTextContainers(*scene.m_entities);
    auto text = std::make_shared<TextSystem>(scene.m_entities, scene.m_graphics, scene.m_transforms, archetypes);
    registerTextRecords(*archetypes, text);

    archetypes->loadArchetypeFile("Data/basicArchetypes.json");
    archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
    archetypes->loadArchetypeFile("Data/AnimationArchetypes.json");
    archetypes->loadScene(archetypes, "Data/Animations.json", "Animations.json", true);
    for (const char* name : {"WalkAnimation", "IdleAnimation", "CustomerWalkAnimation", "CustomerIdleAnimation"}) {
        const auto* frames =
            archetypes->getSceneObject<std::shared_ptr<AnimationFrameList>>(std::string("Animations.json=") + name);
        EXPECT_FALSE((*frames)->empty()) << name;
    }
    // The text system runs its AfterFirstLoad phase once the base and animation data are in, and
    // before the demo files are read.
    text->run(Core::Phases::AfterFirstLoad);
    archetypes->loadArchetypeFile("Data/demo/text-anim-demoArchetypes.json");
    archetypes->loadScene(archetypes, "Data/demo/text-anim-demo.json", "text-anim-demo.json", true);

    // The scene object is a shared handle whose m_id is dereferenced for the dish entity's id.
    const Core::EntityId dish =
        *(*archetypes->getSceneObject<std::shared_ptr<Core::EntityHandle>>("text-anim-demo.json=Dish"))->m_id;
    int texts = 0;
    // The callback counts every component it is given and returns false.
    scene.m_entities->getTable<TextComponent>()->forEach([&](Core::EntityId, TextComponent&) { return ++texts, false; });
    EXPECT_GE(texts, 4);

    // frameTime is shared game state, so it is restored right after the single step, before any
    // later code reads it.
    const double savedFrameTime = frameTime;
    frameTime = 0.2;  // one step of the game clock: the dish moves on one frame
    animationSystemFunc(scene.m_entities);
    frameTime = savedFrameTime;
    EXPECT_EQ(scene.m_entities->getTable<SubTexture>()->getRef(dish).index, glm::u16vec2(1, 0));

    text->run(Core::Phases::Render);
    scene.render();
    std::vector<unsigned char> pixels(GlTest::windowWidth * GlTest::windowHeight * 4);
    glReadPixels(0, 0, GlTest::windowWidth, GlTest::windowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Counts bytes, not pixels: each channel of the read-back RGBA buffer that is above 200 adds
    // one.
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [](unsigned char value) { return value > 200; }), 100);

    // Shuts the archetype manager down while the scene and the text system are still alive.
    archetypes->shutdown();
}
