// The particle system without a window: particle archetypes carry a Transform, a physics
// body and a colour but no graphics. The random source and the steady clock are driven by
// the tests; the game clock by the frame time.
#include "game/ParticleSystem.h"

#include "tests/game/EffectsFixture.h"
#include "tests/support/TempDirectory.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The marker the thermometer carries in these tests.
struct TestThermometer {
};

// The particle system gets four things from here: the entity store, the archetypes with "Spark"
// defined, a locator for the entity carrying TestThermometer, and a random source and steady clock
// that the tests drive. The game clock is set through m_clock.
class ParticleSystemTest : public EffectsTest::EffectsWorld {
protected:
    ParticleSystemTest()
    {
        // The marker table is made here so that the score test can later mark the thermometer with
        // getTable<TestThermometer>()->set.
        m_entities->getOrCreateTable<Core::ComponentSparseTable<TestThermometer>>();
        defineEntity("Spark", json::parse(R"({
            "Transform": {"Position": [0, 0], "Scale": [0.1, 0.1], "Rotation": 0},
            "PhysicsComponent": {"EntityType": 0, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                                 "Elasticity": 0, "Mass": 1},
            "Color": [1, 1, 1, 1]})"));
        m_particles = std::make_unique<ParticleSystem>(
            m_entities, *m_archetypes, markedPositionLocator<TestThermometer>(m_entities),
            [this] {
                // With nothing queued, every draw is 0.5, the middle of each range. Otherwise
                // draws cycle through m_randoms by index modulo its size, so three values serve
                // angle, speed and life in turn.
                const double value = m_randoms.empty() ? 0.5 : m_randoms[m_nextRandom % m_randoms.size()];
                ++m_nextRandom;
                return value;
            },
            [this] { return m_now; });
    }

    // Adding the effects to the system skips the effects file that Initialize would read.
    void effects(const char* text) { m_particles->addEffects(readParticleEffects(json::parse(text))); }

    // One frame after `steady` of wall-clock time, the game clock standing still.
    void frameAfter(std::chrono::microseconds steady)
    {
        m_now += steady;
        m_particles->update();
    }

    // The index follows the order in which particles were emitted. Dereferencing m_id assumes that
    // the particle's entity is still alive.
    Core::EntityId particleEntity(std::size_t index) const { return *m_particles->particles().at(index).entity->m_id; }
    glm::vec2 velocity(Core::EntityId id) { return component<PhysicComponent>(id).m_vel; }
    glm::vec2 position(Core::EntityId id) { return component<Transform>(id).m_pos; }

    EffectsTest::GameClock m_clock;
    std::vector<double> m_randoms;
    std::size_t m_nextRandom = 0;
    // The steady clock starts at the epoch and moves only through frameAfter or by direct changes
    // to m_now.
    ParticleSystem::SteadyClock::time_point m_now{};
    std::unique_ptr<ParticleSystem> m_particles;
};

TEST_F(ParticleSystemTest, LaunchDrawsAngleSpeedAndLifeFromTheRanges)
{
    effects(R"([{"effectName": "Up", "particleArchetype": "Spark", "particleAmount": 3, "angleRange": [90, 90],
                 "speedRange": [2, 2], "lifeRange": [1, 1], "accelValues": [0, -1], "offsetPos": [0.5, 0.25]},
                {"effectName": "Drawn", "particleArchetype": "Spark", "particleAmount": 1, "angleRange": [0, 180],
                 "speedRange": [1, 3], "lifeRange": [1, 3], "fade": true, "slow": true, "scoreParticles": true}])");
    // The game clock is paused with a zero frame time, so the launch values below cannot come from
    // the game clock.
    m_clock.paused(0.0);
    m_particles->emitAtPosition("Up", {1.0f, 1.0f});
    ASSERT_EQ(m_particles->particles().size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        const Core::EntityId id = particleEntity(index);
        // At 90 degrees and speed 2, the velocity is (2·cos 90°, 2·sin 90°), which is about (0,
        // 2). The x part is only near zero, because cos 90° in float is not exact.
        EXPECT_NEAR(velocity(id).x, 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(velocity(id).y, 2.0f);
        EXPECT_EQ(component<PhysicComponent>(id).m_accel, glm::vec2(0.0f, -1.0f));
        // The offset is added to the emit point: (1 + 0.5, 1 + 0.25) = (1.5, 1.25).
        EXPECT_EQ(position(id), glm::vec2(1.5f, 1.25f));
        EXPECT_DOUBLE_EQ(m_particles->particles()[index].lifetime, 1.0);
    }

    // Angle, speed and life are drawn in that order: 0.25 of [0, 180) degrees, 0.5 of
    // [1, 3), 0.75 of [1, 3) seconds.
    m_randoms = {0.25, 0.5, 0.75};
    m_nextRandom = 0;
    m_particles->emitAtPosition("Drawn", {0.0f, 0.0f});
    const Particle& drawn = m_particles->particles().back();
    // The draws give an angle of 0.25·180 = 45°, a speed of 1 + 0.5·2 = 2 and a life of 1 + 0.75·2
    // = 2.5 s. So each velocity component is 2·cos 45° = √2.
    EXPECT_NEAR(drawn.initialVelocity.x, std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(drawn.initialVelocity.y, std::sqrt(2.0f), 1e-5f);
    EXPECT_DOUBLE_EQ(drawn.lifetime, 2.5);
    // homing is copied from scoreParticles. homingStarted stays false until an update finds the
    // life spent.
    EXPECT_TRUE(drawn.fade && drawn.slow && drawn.homing);
    EXPECT_FALSE(drawn.homingStarted);
}

TEST_F(ParticleSystemTest, EmittersDecideWhereEffectsPlay)
{
    effects(R"([{"effectName": "Confetti", "particleArchetype": "Spark", "particleAmount": 2},
                {"effectName": "Other", "particleArchetype": "Spark", "particleAmount": 1}])");
    const Core::EntityId emitter = makeEntity(json::parse(R"({
        "Transform": {"Position": [-1, 0.5], "Scale": [1, 1], "Rotation": 0},
        "ParticleEmitterComponent": {"effectName": "Confetti"}})"));
    const Core::EntityId plain =
        makeEntity(json::parse(R"({"Transform": {"Position": [2, 2], "Scale": [1, 1], "Rotation": 0}})"));

    m_particles->emitFromEmitter(plain);
    // emitAt names the effect itself, yet it still plays nothing on an entity that has no
    // ParticleEmitterComponent.
    m_particles->emitAt(plain, "Other");
    EXPECT_TRUE(m_particles->particles().empty());

    m_particles->emitFromEmitter(emitter);
    m_particles->emitAt(emitter, "Other");
    // The emitter's own effect gives two particles and "Other" gives one. All three start at the
    // emitter's Transform position, since neither effect has an offset.
    ASSERT_EQ(m_particles->particles().size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(position(particleEntity(index)), glm::vec2(-1.0f, 0.5f));
    }
}

TEST_F(ParticleSystemTest, ParticlesAgeByTheSteadyClockWhileTheGameIsPaused)
{
    effects(R"([{"effectName": "Fading", "particleArchetype": "Spark", "particleAmount": 1, "angleRange": [0, 0],
                 "speedRange": [4, 4], "lifeRange": [1, 1], "fade": true, "slow": true}])");
    m_clock.paused(0.25);
    m_particles->emitAtPosition("Fading", {0.0f, 0.0f});
    const Core::EntityId id = particleEntity(0);

    frameAfter(500ms);
    EXPECT_FLOAT_EQ(component<ColorComponent>(id).a, 0.5f);
    // Slowing scales the launch speed by the share of life left: 4·(1 − 0.5) = 2, and later 4·(1 −
    // 0.75) = 1. The alpha fades the same way.
    EXPECT_FLOAT_EQ(velocity(id).x, 2.0f);
    frameAfter(250ms);
    EXPECT_FLOAT_EQ(component<ColorComponent>(id).a, 0.25f);
    EXPECT_FLOAT_EQ(velocity(id).x, 1.0f);
    // Whole microseconds only: half a microsecond more does not count.
    m_now += std::chrono::nanoseconds(500);
    // Counted in whole microseconds, the age is now exactly 1 s, equal to the lifetime. The
    // particle is kept with alpha 0, because removal needs the age to pass the lifetime, which one
    // more microsecond does.
    frameAfter(250ms);
    EXPECT_TRUE(m_entities->isAlive(id));
    EXPECT_EQ(component<ColorComponent>(id).a, 0.0f);
    frameAfter(1us);
    EXPECT_FALSE(m_entities->isAlive(id));
    EXPECT_TRUE(m_particles->particles().empty());
}

TEST_F(ParticleSystemTest, DeathEffectPlaysOnceWhereItsParticleDied)
{
    effects(R"([{"effectName": "Rocket", "particleArchetype": "Spark", "particleAmount": 1, "lifeRange": [0.5, 0.5],
                 "deathEffect": "Burst"},
                {"effectName": "Burst", "particleArchetype": "Spark", "particleAmount": 4, "lifeRange": [1, 1]}])");
    m_particles->emitAtPosition("Rocket", {0.0f, 0.0f});
    const Core::EntityId rocket = particleEntity(0);
    // Moving the rocket by hand shows that the burst is placed where the rocket is when it dies,
    // not where it was launched.
    component<Transform>(rocket).m_pos = {0.75f, -0.5f};

    frameAfter(250ms);
    EXPECT_EQ(m_particles->particles().size(), 1u);
    // The age of 0.75 s passes the 0.5 s life, so the rocket goes and its four-particle burst
    // takes its place in the same update.
    frameAfter(500ms);
    ASSERT_EQ(m_particles->particles().size(), 4u);
    for (const Particle& burst : m_particles->particles()) {
        EXPECT_EQ(position(*burst.entity->m_id), glm::vec2(0.75f, -0.5f));
        // Born during the update: they start ageing with the next frame.
        EXPECT_EQ(burst.age, 0.0f);
    }
    frameAfter(500ms);
    // After 0.5 s of their 1 s life, all four are still here, and no second burst was played for
    // the same rocket.
    EXPECT_EQ(m_particles->particles().size(), 4u);
}

TEST_F(ParticleSystemTest, MissingArchetypeOrEffectIsSkippedAndSaidOnce)
{
    effects(R"([{"effectName": "Broken", "particleArchetype": "NoSuchParticle", "particleAmount": 5},
                {"effectName": "NotAnEntity", "particleArchetype": "SparkColour", "particleAmount": 5}])");
    m_archetypes->addArchetype(json::array({1, 0, 0, 1}), "SparkColour", "C: Color");
    EffectsTest::LogCapture log;
    // Comparing the next id shows that no entity was even created and then destroyed for the
    // broken effects.
    const Core::EntityId before = m_entities->nextId();
    for (int frame = 0; frame < 10; ++frame) {
        m_particles->emitAtPosition("Broken", {0.0f, 0.0f});
        m_particles->emitAtPosition("NotAnEntity", {0.0f, 0.0f});
        m_particles->emitAtPosition("Undefined", {0.0f, 0.0f});
        frameAfter(16ms);
    }
    EXPECT_TRUE(m_particles->particles().empty());
    EXPECT_EQ(m_entities->nextId(), before);
    EXPECT_EQ(log.count("'NoSuchParticle'"), 1u) << log.text();
    EXPECT_EQ(log.count("'SparkColour'"), 1u) << log.text();
    EXPECT_EQ(log.count("'Undefined' is not defined"), 1u) << log.text();
    // Ten frames of three failing emissions each leave one log line per problem, and no line
    // mentions emitEntity.
    EXPECT_EQ(log.count("emitEntity"), 0u) << log.text();
}

TEST_F(ParticleSystemTest, ReusedIdOfAParticleDestroyedElsewhereIsLeftAlone)
{
    effects(R"([{"effectName": "Short", "particleArchetype": "Spark", "particleAmount": 1, "lifeRange": [0.5, 0.5]}])");
    m_particles->emitAtPosition("Short", {0.0f, 0.0f});
    const Core::EntityId id = particleEntity(0);
    // The particle's entity is destroyed outside the system, and the id is handed at once to an
    // unrelated entity.
    m_entities->destroyEntity(id);
    const Core::EntityId newcomer = m_entities->createEntity();
    ASSERT_EQ(newcomer, id);

    frameAfter(1s);
    // Once the 0.5 s life is over, the system drops its record but leaves the newcomer that now
    // holds the id alive.
    EXPECT_TRUE(m_entities->isAlive(newcomer));
    EXPECT_TRUE(m_particles->particles().empty());
}

TEST_F(ParticleSystemTest, ScoreParticlesFlyToTheThermometerAndVanishThere)
{
    effects(R"([{"effectName": "Score", "particleArchetype": "Spark", "particleAmount": 3, "angleRange": [90, 90],
                 "speedRange": [2, 2], "lifeRange": [0.5, 0.5], "scoreParticles": true}])");
    const Core::EntityId thermometer = makeEntity(json::parse(R"({
        "Transform": {"Position": [2, 0], "Scale": [1, 1], "Rotation": 0}})"));
    m_entities->getTable<TestThermometer>()->set(thermometer, TestThermometer{});
    EffectsTest::LogCapture log;
    m_particles->emitAtPosition("Score", {0.0f, 0.0f});
    const Core::EntityId arriving = particleEntity(0);
    const Core::EntityId overshooting = particleEntity(1);
    const Core::EntityId stuck = particleEntity(2);

    frameAfter(250ms);
    // The thermometer's position is looked up and logged once, on the first update.
    EXPECT_EQ(log.count("Thermometer X Position: 2"), 1u) << log.text();
    EXPECT_FLOAT_EQ(velocity(arriving).y, 1.0f);  // slowed to a stop over its life

    frameAfter(500ms);
    // The life of 0.5 s is spent at 0.75 s, so homing starts. Velocity is zeroed and the
    // acceleration points along +x toward the thermometer at x = 2; the particles are still at the
    // origin, since no physics system runs here.
    for (Core::EntityId id : {arriving, overshooting, stuck}) {
        EXPECT_EQ(velocity(id), glm::vec2(0.0f));
        EXPECT_EQ(component<PhysicComponent>(id).m_accel, glm::vec2(10.0f, 0.0f));
    }
    // At x = 1.7 the particle counts as arrived, at x = 2.5 it counts as past the target, and at x
    // = 1.0 it counts as neither, so only the last survives the next frame.
    component<Transform>(arriving).m_pos = {1.7f, 0.0f};
    component<Transform>(overshooting).m_pos = {2.5f, 0.0f};
    component<Transform>(stuck).m_pos = {1.0f, 0.0f};
    frameAfter(100ms);
    EXPECT_FALSE(m_entities->isAlive(arriving));
    EXPECT_FALSE(m_entities->isAlive(overshooting));
    EXPECT_TRUE(m_entities->isAlive(stuck));
    // The steady clock moves by longestHoming cast down to whole seconds, and the particle that
    // never arrived is removed after that time.
    frameAfter(std::chrono::seconds(static_cast<int>(ParticleSystem::longestHoming)));
    EXPECT_FALSE(m_entities->isAlive(stuck));
    EXPECT_TRUE(m_particles->particles().empty());
    EXPECT_EQ(log.count("Thermometer X Position"), 1u);
}

TEST_F(ParticleSystemTest, HomingParticleThatLostItsBodyIsRemoved)
{
    effects(R"([{"effectName": "Score", "particleArchetype": "Spark", "particleAmount": 1, "lifeRange": [1, 1],
                 "scoreParticles": true}])");
    m_particles->emitAtPosition("Score", {0.0f, 0.0f});
    const Core::EntityId id = particleEntity(0);
    // Without its physics body the homing particle cannot be steered. At 1.5 s, past its 1 s life,
    // it is removed together with its entity.
    m_entities->getTable<PhysicComponent>()->remove(id);
    frameAfter(1500ms);
    EXPECT_FALSE(m_entities->isAlive(id));
    EXPECT_TRUE(m_particles->particles().empty());
}

TEST_F(ParticleSystemTest, TorchSmokeStartsAfterOneSecondOfPlay)
{
    effects(R"([{"effectName": "TorchSmoke", "particleArchetype": "Spark", "particleAmount": 1,
                 "lifeRange": [100, 100]}])");
    m_clock.paused(0.25);
    // Eight paused frames of 0.25 s count nothing toward the one second of play.
    for (int frame = 0; frame < 8; ++frame) {
        m_particles->run(Core::Phases::Update);
    }
    m_clock.running(0.25);
    for (int frame = 0; frame < 4; ++frame) {
        // Four running frames make exactly 1 s, which is not yet past the start.
        m_particles->run(Core::Phases::Update);
    }
    EXPECT_TRUE(m_particles->particles().empty());
    // Past 1 s, the smoke timer runs; it puffs whenever it exceeds 0.3 s.
    m_particles->run(Core::Phases::Update);
    EXPECT_TRUE(m_particles->particles().empty());
    m_particles->run(Core::Phases::Update);
    ASSERT_EQ(m_particles->particles().size(), 1u);
    // The puff appears at a fixed point, which the effect does not define, since it has no offset.
    EXPECT_EQ(position(particleEntity(0)), glm::vec2(-2.46f, 0.3f));
    for (int frame = 0; frame < 4; ++frame) {
        // The timer returns to zero after each puff, so four more 0.25 s frames puff on the second
        // and the fourth: three in all. The 100 s life keeps the earlier puffs from dying.
        m_particles->run(Core::Phases::Update);
    }
    EXPECT_EQ(m_particles->particles().size(), 3u);
}

TEST_F(ParticleSystemTest, StartUpReadsTheEffectsFileAndSurvivesABadOne)
{
    TestSupport::TempDirectory folder;
    // m_effectFile is set directly before Initialize, which reads the file named there.
    m_particles->m_effectFile = folder.write("effects.json", R"([{"effectName": "Read", "particleAmount": 2}])").string();
    m_particles->run(Core::Phases::Initialize);
    ASSERT_NE(m_particles->findEffect("Read"), nullptr);
    EXPECT_EQ(m_particles->findEffect("Read")->particleAmount, 2);

    EffectsTest::LogCapture log;
    m_particles->m_effectFile = folder.write("bad.json", R"([{"effectName": "Bad", "fade": 1}])").string();
    // "fade": 1 makes the library throw a type error. Initialize catches it and logs it, and
    // nothing from that file is added.
    EXPECT_NO_THROW(m_particles->run(Core::Phases::Initialize));
    EXPECT_EQ(m_particles->findEffect("Bad"), nullptr);
    EXPECT_EQ(log.count("Particle effects could not be read from"), 1u) << log.text();

    m_particles->m_effectFile = (folder.path() / "missing.json").string();
    m_particles->run(Core::Phases::Initialize);
    EXPECT_EQ(log.count("missing.json failed to open"), 1u) << log.text();
    // Failed reads leave the effects read earlier in place.
    EXPECT_NE(m_particles->findEffect("Read"), nullptr);
}

} // namespace
