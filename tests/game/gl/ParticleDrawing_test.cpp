// Particle effects on screen: particles made from data with graphics, launched by the
// particle system, moved by the physics system and faded by the steady clock, read back
// as pixels.
#include "game/ParticleRecords.h"
#include "game/ParticleSystem.h"

#include "engine/core/MessageSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "tests/services/gl/GraphicsTestScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// Builds the archetype file as JSON text. The shader paths are made absolute from the source
// directory, so they load whatever the working directory is. The Quad mesh is six vertices, two
// triangles, spanning one unit around the origin. Ember is red and Leaf is green, which are the
// colours the pixel checks look for. Each Graphics entry names its mesh as
// "effectMeshes.json=Meshes=Quad": the scene file loaded below, its "Meshes" entry, then the
// mesh's name in the package.
std::string archetypeFile()
{
    const std::string shaders = std::string(TAVORA_SOURCE_DIR) + "/Data/Shaders/";
    return R"([
        {"Type": "Shader", "Name": "EffectVertex", "Data": {"Filename": ")" + shaders + R"(sprite.vert", "ShaderType": 35633}},
        {"Type": "Shader", "Name": "EffectColour", "Data": {"Filename": ")" + shaders + R"(color.frag", "ShaderType": 35632}},
        {"Type": "Program", "Name": "EffectProgram", "Data": {"VertexShader": "EffectVertex", "FragmentShader": "EffectColour"}},
        {"Type": "Material", "Name": "EffectMaterial", "Data": {"ProgramName": "EffectProgram", "Layer": 0}},
        {"Type": "MeshPackage", "Name": "EffectMeshes", "Data": [{"Name": "Quad", "Primative": 4, "Vertices": [
            {"Position": [-0.5, -0.5], "UV": [0, 1], "Color": [1, 1, 1, 1]},
            {"Position": [0.5, -0.5], "UV": [1, 1], "Color": [1, 1, 1, 1]},
            {"Position": [0.5, 0.5], "UV": [1, 0], "Color": [1, 1, 1, 1]},
            {"Position": [-0.5, -0.5], "UV": [0, 1], "Color": [1, 1, 1, 1]},
            {"Position": [0.5, 0.5], "UV": [1, 0], "Color": [1, 1, 1, 1]},
            {"Position": [-0.5, 0.5], "UV": [0, 0], "Color": [1, 1, 1, 1]}]}]},
        {"Type": "Entity", "Name": "Ember", "Data": {
            "Transform": {"Position": [0, 0], "Scale": [0.5, 0.5], "Rotation": 0},
            "Graphics": {"MaterialArchetype": "EffectMaterial", "MeshDataName": "effectMeshes.json=Meshes=Quad"},
            "Color": [1, 0, 0, 1],
            "PhysicsComponent": {"EntityType": 0, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                                 "Elasticity": 0, "Mass": 1}}},
        {"Type": "Entity", "Name": "Leaf", "Data": {
            "Transform": {"Position": [0, 0], "Scale": [0.5, 0.5], "Rotation": 0},
            "Graphics": {"MaterialArchetype": "EffectMaterial", "MeshDataName": "effectMeshes.json=Meshes=Quad"},
            "Color": [0, 1, 0, 1],
            "PhysicsComponent": {"EntityType": 0, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                                 "Elasticity": 0, "Mass": 1}}}])";
}

TEST(ParticleDrawing, EffectsAreDrawnWhereTheyFlyAndFadeOut)
{
    GlTest::Scene scene;
    // Without a scene to draw into, nothing below can be checked, so the test stops here.
    ASSERT_TRUE(scene.open());
    addPhysicsContainers(*scene.m_entities);
    addParticleContainers(*scene.m_entities);
    auto archetypes = std::make_shared<ArchetypeManager>();
    // The record types are registered before the archetype file is loaded, because that file uses
    // their Type names (Shader, Program, Material, MeshPackage, Entity).
    registerDataModelRecords(*archetypes, scene.m_entities);
    GL::registerGraphicsRecords(*archetypes, *scene.m_entities, scene.m_graphics);
    registerPhysicsRecords(*archetypes);
    registerParticleRecords(*archetypes);

    TestSupport::TempDirectory folder;
    // The archetype file is written into a temporary folder, and its path is handed to the
    // manager.
    archetypes->loadArchetypeFile(folder.write("effectArchetypes.json", archetypeFile()).string());
    // The scene file is named effectMeshes.json, matching the first part of each entity's
    // MeshDataName, so the quad mesh can be found.
    archetypes->loadScene(archetypes, folder.write("effectMeshes.json", R"([{"Name": "Meshes", "Archetype": "EffectMeshes"}])").string(),
                          "effectMeshes.json", true);

    auto colliders = std::make_shared<ColliderSystem>(scene.m_entities, scene.m_transforms);
    auto messages = std::make_shared<MessageSystem>(scene.m_entities);
    PhysicsSystem physics(scene.m_entities, scene.m_transforms, colliders, messages);
    // The clock lambda returns this variable by reference, so the test moves particle time by hand
    // with `now +=` and nothing depends on the real clock.
    ParticleSystem::SteadyClock::time_point now{};
    // The fourth argument always returns 0.5. Every range in the effects below has equal ends, so
    // each particle's life, angle and speed come out the same whatever value is drawn.
    ParticleSystem particles(scene.m_entities, *archetypes, {}, [] { return 0.5; }, [&now] { return now; });
    // Glow has no speed, so it stays where it was emitted and fades over its one-second life. Rise
    // moves at 90 degrees at one unit per second and does not fade. The pixel checks show that 90
    // degrees moves it up the screen.
    particles.addEffects(readParticleEffects(nlohmann::json::parse(R"([
        {"effectName": "Glow", "particleArchetype": "Ember", "particleAmount": 1, "lifeRange": [1, 1], "fade": true},
        {"effectName": "Rise", "particleArchetype": "Leaf", "particleAmount": 1, "lifeRange": [1, 1],
         "angleRange": [90, 90], "speedRange": [1, 1]}])")));

    particles.emitAtPosition("Glow", {-1.0f, 0.0f});
    particles.emitAtPosition("Rise", {1.0f, -0.5f});
    scene.render();
    // Straight after emitting, each particle shows its full archetype colour at its own position.
    EXPECT_TRUE(GlTest::near(scene.at({-1.0f, 0.0f}), 255, 0, 0)) << scene.at({-1.0f, 0.0f});
    EXPECT_TRUE(GlTest::near(scene.at({1.0f, -0.5f}), 0, 255, 0)) << scene.at({1.0f, -0.5f});

    // Half a second later the glow is half faded and the leaf has risen half a unit.
    now += 500ms;
    // Particle time and the physics step are advanced separately, so both are moved by the same
    // half second. Glow fades to 255 × 0.5 ≈ 128 red. Leaf moves 1 unit/s × 0.5 s = 0.5 units,
    // from y −0.5 to y 0.0.
    particles.update();
    physics.Update(0.5f);
    scene.render();
    EXPECT_TRUE(GlTest::near(scene.at({-1.0f, 0.0f}), 128, 0, 0)) << scene.at({-1.0f, 0.0f});
    EXPECT_TRUE(GlTest::near(scene.at({1.0f, 0.0f}), 0, 255, 0)) << scene.at({1.0f, 0.0f});
    // The leaf's old spot is now background, which shows the quad moved and was not drawn twice.
    EXPECT_TRUE(GlTest::near(scene.at({1.0f, -0.5f}), 0, 0, 0)) << scene.at({1.0f, -0.5f});

    // At the end of their lives both are gone from the screen.
    now += 600ms;
    // 500 ms + 600 ms = 1.1 s, past the 1 s life of both particles, so update removes them. No
    // physics step is needed because nothing is left to move.
    particles.update();
    scene.render();
    EXPECT_TRUE(particles.particles().empty());
    EXPECT_TRUE(GlTest::near(scene.at({-1.0f, 0.0f}), 0, 0, 0)) << scene.at({-1.0f, 0.0f});
    EXPECT_TRUE(GlTest::near(scene.at({1.0f, 0.0f}), 0, 0, 0)) << scene.at({1.0f, 0.0f});

    archetypes->shutdown();
}

} // namespace
