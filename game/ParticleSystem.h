// Plays particle effects: bursts of short-lived entities made from an effect's particle
// archetype (each a free-standing entity with a physics body, which the physics system
// moves). A particle is launched in a random direction at a random speed, ages, may fade
// and slow down, and is destroyed at the end of its life, where a death effect may take
// its place. Score particles instead fly to the grade thermometer and vanish there.
//
// Particles age by the steady clock, not the game clock, so they keep ageing while the
// game is paused (the bodies, moved by the game clock, stand still). The game clock drives
// only the torch smoke, which starts after 1 s of play and puffs every 0.3 s.
//
// Particle entities are owned by no one but this system, and are held by non-owning
// handles: an entity destroyed elsewhere empties its handle and its particle is dropped,
// so an id handed out again is never destroyed by mistake.
//
// Seams: the random source (uniform in [0, 1)), the steady clock and the look-up of the
// thermometer's position are given at construction; empty ones take a generator seeded
// once from the random device, std::chrono::steady_clock, and no thermometer.
#pragma once

#include "engine/core/EntityManager.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"
#include "engine/data/ColorComponent.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/ParticleEffect.h"
#include "game/ParticleEmitterComponent.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

class ArchetypeManager;

// One live particle.
struct Particle {
    std::shared_ptr<Core::EntityHandle> entity;  // not owning; emptied if destroyed elsewhere
    bool removed = false;                        // destroyed this update, dropped at its end
    glm::vec2 initialVelocity{0.0f, 0.0f};
    glm::vec2 velocity{0.0f, 0.0f};              // zeroed when homing starts
    glm::vec2 acceleration{0.0f, 0.0f};
    float age = 0.0f;                            // seconds lived, by the steady clock
    double lifetime = 1.0;                       // seconds to live
    const ParticleEffect* deathEffect = nullptr;
    bool fade = false;
    bool slow = false;
    bool homing = false;
    bool homingStarted = false;
};

class ParticleSystem : public Core::System<ParticleEmitterComponent, Transform, PhysicComponent, ColorComponent> {
public:
    using SteadyClock = std::chrono::steady_clock;
    using ClockSource = std::function<SteadyClock::time_point()>;
    // Uniform in [0, 1).
    using UnitRandom = std::function<double()>;
    // The thermometer's position, or none while there is no thermometer.
    using ThermometerLocator = std::function<std::optional<glm::vec2>()>;

    // Homing particles are removed within this distance of the thermometer.
    static constexpr float thermometerReach = 0.4f;
    // A homing particle that has not arrived this long after its life ended is removed.
    static constexpr float longestHoming = 5.0f;

    ParticleSystem(std::shared_ptr<Core::EntityManager> entities, ArchetypeManager& archetypes,
                   ThermometerLocator locateThermometer = {}, UnitRandom random = {}, ClockSource clock = {});

    // Phase 0 loads the effects file and starts the particle clock; phase 3 updates.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Particle System"; }

    // Adds the effects of a file to those known, the first of a name kept. An unreadable
    // file is logged by the file reader and adds nothing; malformed JSON, or a key of the
    // wrong kind, throws and adds nothing.
    void loadEffects(const std::string& path);
    void addEffects(const std::map<std::string, ParticleEffect>& effects);

    // Plays the effect named by the entity's ParticleEmitterComponent at the entity;
    // nothing when it has none.
    void emitFromEmitter(Core::EntityId entity);
    // Plays the named effect at the entity, only when it has a ParticleEmitterComponent.
    void emitAt(Core::EntityId entity, const std::string& effectName);
    void emitAtPosition(const std::string& effectName, glm::vec2 position);

    // Where score particles fly; written to the log.
    void setThermoPos(glm::vec2 position);

    // One frame: thermometer look-up, torch smoke, ageing, fading, slowing and dying.
    void update();

    const std::vector<Particle>& particles() const { return m_particles; }
    const ParticleEffect* findEffect(const std::string& effectName) const;

    std::string m_effectFile = "Data/effectData.json";

private:
    // Where an emission places its particles: at a source entity or at a position.
    struct Origin {
        std::optional<Core::EntityId> source;
        glm::vec2 position{0.0f, 0.0f};
    };

    void emit(const std::string& effectName, const Origin& origin);
    // The effect to play, or null (an unknown name is said once).
    const ParticleEffect* effectToPlay(const std::string& effectName);
    // Whether the effect's particle archetype can be made now; a missing one is said once.
    bool canMakeParticles(const ParticleEffect& effect);
    Particle launch(const std::shared_ptr<Core::EntityHandle>& entity, const ParticleEffect& effect);
    double draw(glm::vec2 range);

    void locateThermometer();
    void puffTorchSmoke(float gameDeltaTime);
    float advanceParticleClock();
    void stepParticle(std::size_t index, float elapsed);
    // Ends a homing particle's life; false while it is still on its way.
    bool homingFinished(Particle& particle, const Transform& transform, PhysicComponent& body);
    void destroy(Particle& particle);
    void reportOnce(const std::string& key, const std::string& message);

    ArchetypeManager& m_archetypes;
    ThermometerLocator m_locateThermometer;
    UnitRandom m_random;
    ClockSource m_clock;

    std::vector<Particle> m_particles;
    // Nodes of a map stay where they are, so particles may point at their death effect.
    std::map<std::string, ParticleEffect> m_effects;
    SteadyClock::time_point m_lastStamp;
    glm::vec2 m_thermoPos{0.0f, 0.0f};
    bool m_thermoPosKnown = false;
    float m_smokeDelay = 0.0f;
    float m_smokeTimer = 0.0f;
    std::unordered_set<std::string> m_reported;
};

// A thermometer locator for the composition: the Transform position of the entities that
// carry the Marker component, the last one winning. Without a Marker container it throws
// std::runtime_error "Table could not be found! Use an auto table type".
template<class Marker>
ParticleSystem::ThermometerLocator markedPositionLocator(std::weak_ptr<Core::EntityManager> entities)
{
    return [entities]() -> std::optional<glm::vec2> {
        std::shared_ptr<Core::EntityManager> manager = entities.lock();
        if (!manager) {
            return std::nullopt;
        }
        auto markers = manager->getTable<Marker>();
        auto transforms = manager->getTable<Transform>();
        std::optional<glm::vec2> found;
        markers->forEach([&](Core::EntityId id, Marker&) {
            if (std::optional<Transform*> transform = transforms->get(id)) {
                found = (*transform)->m_pos;
            }
            return false;
        });
        return found;
    };
}
