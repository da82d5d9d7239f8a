// The per-frame cost of the effects (no window needed).
//   BM_ParticleStep/N: one update of the particle system over N live particles that fade
//     and slow down (looking each entity's body, place and colour up in its container).
//   BM_ProjectileStep/N: one update of the bullet pattern system over N bullets, half
//     rogue spirals and half wizard swings.
// Each reports ratio_to_plain_loop: its time over that of the same arithmetic done in a
// plain loop over a vector of structs, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/EntityManager.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "game/BulletPatternSystem.h"
#include "game/ParticleRecords.h"
#include "game/ParticleSystem.h"
#include "game/ProjectileRecords.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per call of work, the best of a few timed batches.
template<class Work>
double secondsPerCall(Work work)
{
    // Starts far above any real per-call time, so the first batch always replaces it.
    double best = 1e9;
    for (int batch = 0; batch < 5; ++batch) {
        const int calls = 20;
        const auto start = Clock::now();
        for (int call = 0; call < calls; ++call) {
            work();
        }
        // Keeps the fastest of the five batches of 20 calls. If batches average 2.1 ms, 1.9 ms and
        // 2.4 ms per call, the result is 1.9 ms.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    return best;
}

// Divides the wall time since start by the iteration count, then divides that by the plain loop's
// per-call seconds. A value of 3 means the system step took three times as long as the plain loop.
void reportRatio(benchmark::State& state, Clock::time_point start, double baselineSeconds)
{
    const double perIteration =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain_loop"] = perIteration / baselineSeconds;
    // Items are iterations times N, so the library's items per second counts particles or bullets
    // handled.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the particle step computes for one particle, in plain storage.
struct PlainParticle {
    // A nonzero initial velocity gives the slow-down multiply real values to scale.
    glm::vec2 initialVelocity{0.0f, 1.0f};
    glm::vec2 velocity{0.0f, 0.0f};
    float alpha = 1.0f;
    float age = 0.0f;
    // A lifetime of 1e9 seconds matches the effect's lifeRange, so at 0.016 s a step no particle
    // expires and the removal branch only costs its test.
    double lifetime = 1e9;
    bool removed = false;
};

double plainParticleSeconds(std::int64_t count)
{
    std::vector<PlainParticle> particles(static_cast<std::size_t>(count));
    return secondsPerCall([&] {
        const float elapsed = 0.016f;
        for (PlainParticle& particle : particles) {
            particle.age += elapsed;
            if (particle.age > particle.lifetime) {
                particle.removed = true;
                continue;
            }
            // Alpha is the fraction of life left, clamped to [0, 1]. At age 0.016 and lifetime 1e9
            // it stays about 1.
            particle.alpha = static_cast<float>(std::clamp((particle.lifetime - particle.age) / particle.lifetime, 0.0, 1.0));
            // Velocity shrinks by the same fraction of life left, floored at zero so it never
            // reverses.
            particle.velocity = particle.initialVelocity * static_cast<float>(std::max(1.0 - particle.age / particle.lifetime, 0.0));
        }
        // Erase-remove compacts the survivors in one pass, as a removal step would.
        particles.erase(std::remove_if(particles.begin(), particles.end(), [](const PlainParticle& p) { return p.removed; }),
                        particles.end());
        // Stops the compiler from dropping the loop whose results are never read.
        benchmark::DoNotOptimize(particles.data());
    });
}

void BM_ParticleStep(benchmark::State& state)
{
    // The BenchSpark archetype names Transform, PhysicsComponent and Color, so their containers
    // and records must be set up before addArchetype reads it.
    auto entities = std::make_shared<Core::EntityManager>();
    addDataModelContainers(*entities);
    addPhysicsContainers(*entities);
    addParticleContainers(*entities);
    auto archetypes = std::make_shared<ArchetypeManager>();
    registerDataModelRecords(*archetypes, entities);
    registerPhysicsRecords(*archetypes);
    archetypes->addArchetype(nlohmann::json::parse(R"({
        "Transform": {"Position": [0, 0], "Scale": [0.1, 0.1], "Rotation": 0},
        "PhysicsComponent": {"EntityType": 0, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                             "Elasticity": 0, "Mass": 1},
        "Color": [1, 1, 1, 1]})"),
                             "BenchSpark", "Entity");
    // A fake clock captured by reference, so the loop below controls the time the particle system
    // sees.
    Clock::time_point now{};
    ParticleSystem particles(entities, *archetypes, {}, [] { return 0.5; }, [&now] { return now; });
    particles.addEffects(readParticleEffects(nlohmann::json::parse(R"([{"effectName": "Burst",
        "particleArchetype": "BenchSpark", "particleAmount": 1000, "angleRange": [0, 360], "speedRange": [1, 2],
        "lifeRange": [1e9, 1e9], "fade": true, "slow": true}])")));
    // Steps by 1000 to match particleAmount, so N=10000 emits ten bursts and N must be a multiple
    // of 1000 to get exactly N particles.
    for (std::int64_t made = 0; made < state.range(0); made += 1000) {
        particles.emitAtPosition("Burst", {0.0f, 0.0f});
    }

    const auto start = Clock::now();
    for (auto _ : state) {
        // Advances the fake clock by 16 ms before each update, so ages grow as in the plain loop's
        // 0.016 s step.
        now += std::chrono::milliseconds(16);
        particles.update();
    }
    reportRatio(state, start, plainParticleSeconds(state.range(0)));
    // Counts the particles still alive after the timed loop; with the huge lifetime this should
    // still equal N.
    state.counters["live"] = static_cast<double>(particles.particles().size());
    // Shuts the archetype manager down while the entity manager it was given is still alive.
    archetypes->shutdown();
}
BENCHMARK(BM_ParticleStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What the pattern step computes for one bullet of each kind, in plain storage.
struct PlainBullets {
    std::vector<RogueBullet> rogues;
    std::vector<WizardBullet> wizards;
    std::vector<Transform> rogueTransforms;
    std::vector<Transform> wizardTransforms;
};

double plainProjectileSeconds(std::int64_t count)
{
    PlainBullets bullets;
    // Splits N into count/2 rogue bullets and the remainder as wizards, so 1001 gives 500 and 501.
    bullets.rogues.resize(static_cast<std::size_t>(count / 2));
    bullets.rogueTransforms.resize(bullets.rogues.size());
    bullets.wizards.resize(static_cast<std::size_t>(count - count / 2));
    bullets.wizardTransforms.resize(bullets.wizards.size());
    return secondsPerCall([&] {
        const float dt = 1.0f / 60.0f;
        // Rogue bullets get a position and a rotation and wizards only a position, through the
        // same free functions the system's records use.
        for (std::size_t index = 0; index < bullets.rogues.size(); ++index) {
            RogueBullet& bullet = bullets.rogues[index];
            bullet.m_currentTime += dt;
            bullets.rogueTransforms[index].m_pos = rogueBulletPosition(bullet);
            bullets.rogueTransforms[index].m_rotation = rogueBulletRotation(bullet);
        }
        for (std::size_t index = 0; index < bullets.wizards.size(); ++index) {
            WizardBullet& bullet = bullets.wizards[index];
            bullet.m_currentTime += dt;
            bullets.wizardTransforms[index].m_pos = wizardBulletPosition(bullet);
        }
        benchmark::DoNotOptimize(bullets.rogueTransforms.data());
        benchmark::DoNotOptimize(bullets.wizardTransforms.data());
    });
}

void BM_ProjectileStep(benchmark::State& state)
{
    auto entities = std::make_shared<Core::EntityManager>();
    addDataModelContainers(*entities);
    addProjectileContainers(*entities);
    auto transforms = entities->getTable<Transform>();
    // Each entity gets a Transform plus one bullet kind: even indices are rogues and odd ones
    // wizards, half of each for even N.
    for (std::int64_t index = 0; index < state.range(0); ++index) {
        const Core::EntityId id = entities->createEntity();
        transforms->set(id, Transform{{0.0f, 0.0f}, {0.2f, 0.2f}, 0.0f});
        if (index % 2 == 0) {
            entities->getTable<RogueBullet>()->set(id, RogueBullet{});
        } else {
            entities->getTable<WizardBullet>()->set(id, WizardBullet{});
        }
    }
    BulletPatternSystem bullets(entities);

    const auto start = Clock::now();
    for (auto _ : state) {
        // Uses the same fixed 1/60 s step as the plain loop, so both advance the patterns equally.
        bullets.update(1.0f / 60.0f);
    }
    reportRatio(state, start, plainProjectileSeconds(state.range(0)));
}
// Microseconds, since these steps are far shorter than the particle runs.
BENCHMARK(BM_ProjectileStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
