// The engine's composition without a window: the record types the data files need, and the
// release at the end of a run.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/EngineComposition.h"

namespace {

// Each test builds the composition in four steps: containers, then the core systems, then the
// record types, then the input and physics systems. registerEngineRecords is handed the systems,
// so it comes after createCoreSystems.
class EngineCompositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        addEngineContainers(*entities);
        createCoreSystems(systems, entities, archetypes);
        registerEngineRecords(*archetypes, entities, systems);
        createInputAndPhysicsSystems(systems, entities);
    }

    // TearDown runs after the test body even when an expectation fails, so the cycles the systems
    // form are released whatever the test does.
    void TearDown() override { releaseComposition(systems, *entities, *archetypes); }

    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    EngineSystems systems;
};

// The names are the strings the data files use: "C: " before a component's type and "TASK: "
// before a task's. A record type or transform missing from the registration fails here by name.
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

// The action captures the timing system by shared pointer, so the button system comes to hold
// timing through its action list. The weak pointers then show whether anything outlives the
// release once the test drops its own owners.
TEST_F(EngineCompositionTest, ReleasingTheCompositionBreaksEveryOwnershipCycle) {
    // An action that holds a system which holds the button system, as the game's actions do.
    systems.buttons->registerAction("Hold", [timing = systems.timing](Core::EntityId) { timing->running = true; });
    const std::weak_ptr<ArchetypeManager> archetypeManager = archetypes;
    const std::weak_ptr<ButtonSystem> buttons = systems.buttons;
    const std::weak_ptr<Core::TimingSystem> timing = systems.timing;
    const std::weak_ptr<Core::EntityManager> entityManager = entities;

    // The composition is released first, and only then are the fixture's owners dropped: the
    // systems replaced by an empty set, then the archetypes, then the entities. Each weak pointer
    // must then have expired.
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
    // Fresh managers give TearDown something to release, since the test reset both pointers.
    archetypes = std::make_shared<ArchetypeManager>();
}

}  // namespace
