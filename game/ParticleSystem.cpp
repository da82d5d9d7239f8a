/*
 * Plays particle effects. Effects are loaded at Initialize, and each emission makes particleAmount
 * entities from the effect's archetype and records them as Particle entries. Each Update ages
 * these entries, fades or slows them, and destroys them when their life ends. Score particles
 * instead turn toward the thermometer, whose position is asked of a locator until it answers, and
 * are removed once they reach it, pass it or run too long. Particles age by the system's own
 * steady clock, while torch smoke is timed by the game's delta.
 */
#include "game/ParticleSystem.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/EntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <random>

#include <glm/geometric.hpp>

namespace {

// Converts degrees to radians, so an angleRange of [0, 90) launches into the first quadrant.
constexpr double radiansPerDegree = 0.017453292;
constexpr float smokeStartDelay = 1.0f;
constexpr float smokeInterval = 0.3f;
const glm::vec2 torchPosition{-2.46f, 0.3f};
constexpr float homingAcceleration = 10.0f;

// One generator for the whole run, seeded once; each value takes 53 bits from two outputs.
ParticleSystem::UnitRandom unitRandomFromDevice()
{
    // The returned function owns its engine through a shared pointer, so every copy draws from the
    // one sequence.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] {
        // Shifting leaves 27 high bits and 26 low bits. Joining them makes a 53-bit integer, and
        // dividing by 2^53 gives a double in [0, 1).
        const std::uint32_t high = (*engine)() >> 5;
        const std::uint32_t low = (*engine)() >> 6;
        return (static_cast<double>(high) * 67108864.0 + static_cast<double>(low)) / 9007199254740992.0;
    };
}

} // namespace

ParticleSystem::ParticleSystem(std::shared_ptr<Core::EntityManager> entities, ArchetypeManager& archetypes,
                               ThermometerLocator locateThermometer, UnitRandom random, ClockSource clock)
    : Core::System<ParticleEmitterComponent, Transform, PhysicComponent, ColorComponent>(std::move(entities)),
      m_archetypes(archetypes),
      m_locateThermometer(std::move(locateThermometer)),
      m_random(random ? std::move(random) : unitRandomFromDevice()),
      m_clock(clock ? std::move(clock) : ClockSource(&SteadyClock::now)),
      m_lastStamp(m_clock())
{
}

Core::SystemStatus ParticleSystem::run(Core::Phase phase)
{
    if (phase == Core::Phases::Initialize) {
        // The game plays on without particles rather than stopping over a cosmetic file.
        try {
            loadEffects(m_effectFile);
        } catch (const std::exception& error) {
            // On failure m_effects keeps what it held, and each effect asked for later is reported
            // once and shows nothing.
            logError.log("Particle effects could not be read from ", m_effectFile, ": ", error.what());
        }
        // Restamped after loading, so the time the file took is not counted as the first frame's
        // particle age.
        m_lastStamp = m_clock();
    } else if (phase == Core::Phases::Update) {
        update();
    }
    return Core::SystemStatus::Continue;
}

// The file's effects are merged into those already held, not swapped for them.
void ParticleSystem::loadEffects(const std::string& path) { addEffects(readParticleEffects(loadJsonFile(path))); }

void ParticleSystem::addEffects(const std::map<std::string, ParticleEffect>& effects)
{
    for (const auto& [effectName, effect] : effects) {
        // emplace keeps an effect already held under the same name, so across calls the first
        // definition of a name wins.
        m_effects.emplace(effectName, effect);
    }
}

const ParticleEffect* ParticleSystem::findEffect(const std::string& effectName) const
{
    auto found = m_effects.find(effectName);
    // A pointer into a std::map stays valid while its entry exists, so particles can keep such
    // pointers for their death effects.
    return found == m_effects.end() ? nullptr : &found->second;
}

void ParticleSystem::emitFromEmitter(Core::EntityId entity)
{
    // An entity without an emitter component plays nothing and logs nothing.
    std::optional<ParticleEmitterComponent*> emitter = table<ParticleEmitterComponent>().get(entity);
    if (!emitter) {
        return;
    }
    const std::string effectName = (*emitter)->effectName;
    emit(effectName, Origin{entity, {}});
}

void ParticleSystem::emitAt(Core::EntityId entity, const std::string& effectName)
{
    // The effect is the caller's choice, but the entity must still carry an emitter component, or
    // nothing plays.
    if (!table<ParticleEmitterComponent>().has(entity)) {
        return;
    }
    emit(effectName, Origin{entity, {}});
}

void ParticleSystem::emitAtPosition(const std::string& effectName, glm::vec2 position)
{
    // Without a source entity, the particles are made at the given world position.
    emit(effectName, Origin{std::nullopt, position});
}

void ParticleSystem::emit(const std::string& effectName, const Origin& origin)
{
    const ParticleEffect* effect = effectToPlay(effectName);
    // An unknown effect, a non-positive amount or a missing archetype stops the whole burst before
    // any entity is made.
    if (effect == nullptr || effect->particleAmount <= 0 || !canMakeParticles(*effect)) {
        return;
    }
    Core::EntityManager& entities = *entityManager();
    for (int count = 0; count < effect->particleAmount; ++count) {
        std::shared_ptr<Core::EntityHandle> entity;
        try {
            // With a source entity, emitEntity places the particle by that entity; otherwise it
            // places it at the stored position.
            entity = origin.source ? emitEntity(entities, m_archetypes, effect->particleArchetype, *origin.source)
                                   : emitEntity(entities, m_archetypes, effect->particleArchetype, origin.position);
        } catch (const std::exception& error) {
            reportOnce("make:" + effect->effectName, "Particles of effect '" + effect->effectName +
                                                         "' could not be made: " + error.what());
            // One failure ends the rest of the burst, and the error is logged once per effect
            // name.
            return;
        }
        // A handle without an id also ends the burst, without any log line.
        if (!entity || !entity->m_id) {
            return;
        }
        // The handle is kept so each step can tell whether the entity still exists.
        m_particles.push_back(launch(entity, *effect));
    }
}

const ParticleEffect* ParticleSystem::effectToPlay(const std::string& effectName)
{
    const ParticleEffect* effect = findEffect(effectName);
    if (effect == nullptr) {
        // Keyed by effect name, so each missing effect is logged only the first time it is asked
        // for.
        reportOnce("effect:" + effectName, "Particle effect '" + effectName + "' is not defined; it shows nothing");
    }
    return effect;
}

bool ParticleSystem::canMakeParticles(const ParticleEffect& effect)
{
    // Checked here rather than left to emitEntity, which would log once per particle of
    // every burst: a missing archetype is a data error worth one line, not a flood.
    if (m_archetypes.findArchetype<ReadEntityObj>(effect.particleArchetype) != nullptr) {
        return true;
    }
    // Keyed by effect rather than by archetype, so two effects naming the same missing archetype
    // each log once.
    reportOnce("archetype:" + effect.effectName,
               "Particle effect '" + effect.effectName + "' names the particle archetype '" +
                   effect.particleArchetype + "', which is no loaded entity archetype; its particles are skipped");
    return false;
}

Particle ParticleSystem::launch(const std::shared_ptr<Core::EntityHandle>& entity, const ParticleEffect& effect)
{
    Particle particle;
    particle.entity = entity;
    const Core::EntityId id = *entity->m_id;
    // Motion, lifetime and the flags are set only for an entity with a physics body; without one
    // they stay at the Particle defaults.
    if (std::optional<PhysicComponent*> body = table<PhysicComponent>().get(id)) {
        (*body)->m_accel = effect.accelValues;
        particle.acceleration = effect.accelValues;
        // For example, angleRange [90, 90] and speedRange [2, 2] give a velocity of about (0, 2).
        const double angle = draw(effect.angleRange) * radiansPerDegree;
        const double speed = draw(effect.speedRange);
        const glm::vec2 velocity =
            glm::vec2(static_cast<float>(std::cos(angle) * speed), static_cast<float>(std::sin(angle) * speed));
        (*body)->m_vel = velocity;
        particle.initialVelocity = velocity;
        particle.velocity = velocity;
        particle.lifetime = draw(effect.lifeRange);
        particle.fade = effect.fade;
        particle.slow = effect.slow;
        particle.homing = effect.scoreParticles;
        if (!effect.deathEffect.empty()) {
            // Resolved now through effectToPlay, so an undefined death effect is reported at
            // launch and stored as null.
            particle.deathEffect = effectToPlay(effect.deathEffect);
        }
    }
    if (std::optional<Transform*> transform = table<Transform>().get(id)) {
        (*transform)->m_pos += effect.offsetPos;
    }
    return particle;
}

double ParticleSystem::draw(glm::vec2 range)
{
    const double low = range.x;
    const double high = range.y;
    // For example, range (1, 3) with a random value of 0.25 gives 1.5. A reversed range (3, 1)
    // draws from (1, 3].
    return low + m_random() * (high - low);
}

void ParticleSystem::setThermoPos(glm::vec2 position)
{
    // Once this is set, locateThermometer stops asking.
    m_thermoPos = position;
    m_thermoPosKnown = true;
    logMessage.log("Thermometer X Position: ", position.x);
    logMessage.log("Thermometer Y Position: ", position.y);
}

void ParticleSystem::update()
{
    locateThermometer();
    // Smoke is timed by the game's delta and particles by the system's own clock, so the two can
    // advance at different rates.
    puffTorchSmoke(static_cast<float>(getDeltaTime(0)));
    const float elapsed = advanceParticleClock();
    // Particles born during the walk (death effects) start ageing next frame.
    const std::size_t count = m_particles.size();
    for (std::size_t index = 0; index < count; ++index) {
        stepParticle(index, elapsed);
    }
    // Removed entries are compacted only after the walk, so indices stay valid while particles are
    // stepped.
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& particle) { return particle.removed; }),
                      m_particles.end());
}

void ParticleSystem::locateThermometer()
{
    // Looked for until found: the thermometer may appear only after the first frame.
    if (m_thermoPosKnown || !m_locateThermometer) {
        return;
    }
    if (std::optional<glm::vec2> position = m_locateThermometer()) {
        setThermoPos(*position);
    }
}

void ParticleSystem::puffTorchSmoke(float gameDeltaTime)
{
    // m_smokeDelay stops growing once it passes the start delay, so this branch is skipped from
    // then on.
    if (m_smokeDelay <= smokeStartDelay) {
        m_smokeDelay += gameDeltaTime;
        if (m_smokeDelay <= smokeStartDelay) {
            return;
        }
    }
    m_smokeTimer += gameDeltaTime;
    if (m_smokeTimer > smokeInterval) {
        emitAtPosition("TorchSmoke", torchPosition);
        // Reset to zero rather than reduced by the interval, so leftover time is dropped. With 0.2
        // s frames the timer reads 0.2, then 0.4, which puffs, giving one puff every second frame.
        m_smokeTimer = 0.0f;
    }
}

float ParticleSystem::advanceParticleClock()
{
    const SteadyClock::time_point now = m_clock();
    // Truncated to whole microseconds; for example, 16.667 ms becomes 0.016667 s.
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastStamp).count();
    m_lastStamp = now;
    return static_cast<float>(static_cast<double>(microseconds) / 1000000.0);
}

void ParticleSystem::stepParticle(std::size_t index, float elapsed)
{
    Particle& particle = m_particles[index];
    // An entity destroyed elsewhere leaves the handle without an id, and the entry is dropped
    // without touching the manager.
    if (!particle.entity->m_id) {
        particle.removed = true;
        return;
    }
    const Core::EntityId id = *particle.entity->m_id;
    particle.age += elapsed;

    // Past its lifetime a plain particle dies. A homing particle first starts flying and is
    // removed only when homingFinished says so.
    if (particle.age > particle.lifetime) {
        std::optional<Transform*> transform = table<Transform>().get(id);
        if (!particle.homing) {
            const ParticleEffect* death = particle.deathEffect;
            if (death != nullptr && transform) {
                const glm::vec2 position = (*transform)->m_pos;
                // The death effect plays at the particle's last position; a particle without a
                // Transform dies without one.
                emitAtPosition(death->effectName, position);
            }
            // The emission may have moved the list.
            destroy(m_particles[index]);
            return;
        }
        std::optional<PhysicComponent*> body = table<PhysicComponent>().get(id);
        if (!transform || !body) {
            // It cannot fly to the thermometer, and nothing else would ever remove it.
            destroy(particle);
            return;
        }
        // The first call only starts homing and returns false, so a homing particle lives at least
        // one frame past its lifetime.
        if (homingFinished(particle, **transform, **body)) {
            destroy(particle);
            return;
        }
    }

    if (particle.fade) {
        if (std::optional<ColorComponent*> color = table<ColorComponent>().get(id)) {
            // For example, a 2 s lifetime at age 0.5 s gives alpha 0.75. A zero lifetime or an age
            // past the lifetime gives 0.
            const double left = particle.lifetime > 0.0 ? (particle.lifetime - particle.age) / particle.lifetime : 0.0;
            (*color)->a = static_cast<float>(std::clamp(left, 0.0, 1.0));
        }
    }
    // Slowing stops once homing starts; otherwise it would reset the body's velocity to zero every
    // frame.
    if (particle.slow && !particle.homingStarted) {
        if (std::optional<PhysicComponent*> body = table<PhysicComponent>().get(id)) {
            // Recomputed from the launch velocity, not the body's current one, so at half the
            // lifetime the velocity is half the launch velocity.
            const double left = particle.lifetime > 0.0 ? 1.0 - particle.age / particle.lifetime : 0.0;
            (*body)->m_vel = particle.initialVelocity * static_cast<float>(std::max(left, 0.0));
        }
    }
}

bool ParticleSystem::homingFinished(Particle& particle, const Transform& transform, PhysicComponent& body)
{
    const glm::vec2 toTarget = m_thermoPos - transform.m_pos;
    const float distance = glm::length(toTarget);
    if (!particle.homingStarted) {
        // A particle already on the target ends homing at once, before any division by the
        // distance.
        if (distance == 0.0f) {
            return true;
        }
        particle.velocity = glm::vec2(0.0f);
        body.m_vel = glm::vec2(0.0f);
        // Homing accelerates by 10 toward the target. For example, a target 3 to the right and 4
        // up gives (6, 8).
        particle.acceleration = toTarget / distance * homingAcceleration;
        body.m_accel = particle.acceleration;
        particle.homingStarted = true;
        return false;
    }
    // Flying straight at it, a particle that now heads away has passed it (a long frame
    // can carry it through the reach), and one held back (the arena's edge) never arrives.
    const bool passed = glm::dot(toTarget, particle.acceleration) <= 0.0f;
    // Caps the flight at longestHoming seconds past the lifetime.
    const bool tooLong = particle.age > particle.lifetime + longestHoming;
    return distance < thermometerReach || passed || tooLong;
}

void ParticleSystem::destroy(Particle& particle)
{
    particle.removed = true;
    // The entry is always marked removed; the entity is destroyed only when the handle still has
    // an id.
    if (particle.entity->m_id) {
        entityManager()->destroyEntity(*particle.entity->m_id);
    }
}

void ParticleSystem::reportOnce(const std::string& key, const std::string& message)
{
    // The key set is never cleared, so each distinct problem is logged once for the life of the
    // system.
    if (m_reported.insert(key).second) {
        logError.log(message);
    }
}
