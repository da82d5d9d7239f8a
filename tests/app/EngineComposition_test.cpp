// The engine's composition without a window: the order the run list gives the systems,
// the record types the data files need, and the release at the end of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/EngineComposition.h"

namespace {

class EngineCompositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        addEngineContainers(*entities);
        createCoreSystems(systems, entities, archetypes);
        registerEngineRecords(*archetypes, entities, systems);
        createInputAndPhysicsSystems(systems, entities);
    }

    void TearDown() override { releaseComposition(systems, *entities, *archetypes); }

    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    EngineSystems systems;
    ControlsState controls{defaultBindings()};
};

TEST_F(EngineCompositionTest, TheRunListKeepsTheOrderTheSystemsRelyOn) {
    const auto gameplay = Core::makeSimpleSystem([] { return Core::SystemStatus::Continue; }, Core::Phases::Update);
    const auto last = Core::makeSimpleSystem([] { return Core::SystemStatus::Continue; }, Core::Phases::Update);
    const Core::RunList runList = buildRunList(systems, &controls, GameSlots{gameplay, last});

    const auto slot = [&](const std::shared_ptr<Core::StaticSystem>& system) {
        return std::find(runList.begin(), runList.end(), system) - runList.begin();
    };
    const std::ptrdiff_t absent = static_cast<std::ptrdiff_t>(runList.size());
    // The one entry the test did not make is the controls update.
    std::ptrdiff_t controlsSlot = absent;
    for (std::size_t index = 0; index < runList.size(); ++index) {
        const auto& entry = runList[index];
        const bool known = entry == systems.graphics || entry == systems.animation || entry == systems.sound ||
                           entry == systems.buttons || entry == systems.text || entry == systems.timing ||
                           entry == systems.messages || entry == systems.shake || entry == systems.hover ||
                           entry == systems.colliders || entry == systems.physics || entry == systems.input ||
                           entry == gameplay || entry == last;
        if (!known) controlsSlot = static_cast<std::ptrdiff_t>(index);
    }

    EXPECT_EQ(runList.size(), 15u);
    EXPECT_EQ(slot(systems.input), 0) << "its frame start precedes every reader of the input state";
    EXPECT_EQ(slot(systems.transforms), absent) << "the transform system is a service, not a step";
    // Hover and buttons look at the state the previous poll left; the graphics system polls.
    EXPECT_LT(slot(systems.hover), slot(systems.buttons));
    EXPECT_LT(slot(systems.buttons), slot(systems.graphics));
    // Glyphs are queued in phase 4 before the graphics system draws them.
    EXPECT_LT(slot(systems.text), slot(systems.graphics));
    // The controls take a key tapped within one poll while it still reads as down.
    EXPECT_GT(controlsSlot, slot(systems.graphics));
    EXPECT_LT(controlsSlot, slot(gameplay));
    EXPECT_EQ(slot(systems.animation), slot(systems.graphics) + 1);
    EXPECT_LT(slot(systems.physics), slot(systems.colliders));
    EXPECT_LT(slot(systems.colliders), slot(systems.messages));
    EXPECT_LT(slot(systems.messages), slot(gameplay)) << "the game reads the frame's collisions";
    EXPECT_EQ(slot(last), absent - 1);
}

TEST_F(EngineCompositionTest, EveryRecordTypeTheDataNamesIsRegistered) {
    for (const char* type :
         {"Scene", "Entity", "C: SubTexture", "C: Transform", "C: Animation", "C: Graphics", "C: Child", "C: Name",
          "C: PhysicsComponent", "C: Collider", "C: ColliderCircle", "C: ColliderRect", "Material", "Animation",
          "CPUMesh", "Texture", "Shader", "Program", "MeshPackage", "C: TaskComponent", "TASK: ChangeSceneTask",
          "C: HoverComponent", "TASK: SoundTask", "C: DeriveComponent", "C: Button", "C: Text", "SceneTimer",
          "C: Color", "C: EntityDerive"}) {
        EXPECT_TRUE(archetypes->hasRecordType(type)) << type;
    }
    for (const char* transform : {"AddToEntity", "RandomizeTransform", "RandomizeAnimation"}) {
        EXPECT_TRUE(archetypes->hasTransform(transform)) << transform;
    }
}

TEST_F(EngineCompositionTest, ReleasingTheCompositionBreaksEveryOwnershipCycle) {
    // An action that holds a system which holds the button system, as the game's actions do.
    systems.buttons->registerAction("Hold", [timing = systems.timing](Core::EntityId) { timing->running = true; });
    const std::weak_ptr<ArchetypeManager> archetypeManager = archetypes;
    const std::weak_ptr<ButtonSystem> buttons = systems.buttons;
    const std::weak_ptr<Core::TimingSystem> timing = systems.timing;
    const std::weak_ptr<Core::EntityManager> entityManager = entities;

    releaseComposition(systems, *entities, *archetypes);
    systems = EngineSystems{};
    archetypes.reset();
    entities.reset();

    EXPECT_TRUE(archetypeManager.expired());
    EXPECT_TRUE(buttons.expired());
    EXPECT_TRUE(timing.expired());
    EXPECT_TRUE(entityManager.expired());
    // TearDown releases again what is gone already.
    entities = std::make_shared<Core::EntityManager>();
    archetypes = std::make_shared<ArchetypeManager>();
}

}  // namespace
