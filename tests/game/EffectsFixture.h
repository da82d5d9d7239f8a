// A world for the tests of bullets, particles and timed deletion: an entity manager with
// the data model's and the physics containers and these systems' own, an archetype manager
// with their record types, and entities built from inline entity data. No window: the
// particle archetypes here carry no graphics. LogCapture collects the log lines written
// while it lives.
#pragma once

#include "engine/core/EntityManager.h"
#include "engine/core/Logger.h"
#include "engine/core/TimeChannels.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/physics/PhysicsRecords.h"
#include "game/DeleteObjectRecords.h"
#include "game/ParticleRecords.h"
#include "game/ProjectileRecords.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace EffectsTest {

// The log lines written while it lives, kept in memory through the logger's sink rather
// than read back from the log file: test programs running side by side in the same second
// share that file, and would count each other's lines.
class LogCapture : public TestSupport::LogCapture {
public:
    // The captured lines as the log file shows them, without the time: "<Warn> text".
    std::string text() const
    {
        std::string all;
        for (const Line& line : lines()) all += "<" + line.level + "> " + line.text + "\n";
        return all;
    }

    // How often the fragment occurs in text(), so a level such as "<Error>" can be counted.
    std::size_t count(const std::string& fragment) const
    {
        const std::string all = text();
        std::size_t found = 0;
        for (std::size_t at = all.find(fragment); at != std::string::npos; at = all.find(fragment, at + 1)) ++found;
        return found;
    }
};

// Sets the frame time and the game clock's scale for one test, and puts both back.
class GameClock {
public:
    GameClock() : m_frameTime(frameTime), m_channels(timeChannels) {}
    ~GameClock()
    {
        frameTime = m_frameTime;
        timeChannels = m_channels;
    }

    // The next frames take this long with the game running, or with the game paused.
    void running(double seconds) const
    {
        frameTime = seconds;
        setTimeScale(0, 1.0);
    }
    void paused(double seconds) const
    {
        frameTime = seconds;
        setTimeScale(0, 0.0);
    }

private:
    double m_frameTime;
    std::vector<TimeChannel> m_channels;
};

class EffectsWorld : public ::testing::Test {
protected:
    EffectsWorld()
    {
        addDataModelContainers(*m_entities);
        addPhysicsContainers(*m_entities);
        addProjectileContainers(*m_entities);
        addTimedDeletionContainers(*m_entities);
        addParticleContainers(*m_entities);
        registerDataModelRecords(*m_archetypes, m_entities);
        registerPhysicsRecords(*m_archetypes);
        registerProjectileRecords(*m_archetypes);
        registerTimedDeletionRecords(*m_archetypes);
        registerParticleRecords(*m_archetypes);
    }

    ~EffectsWorld() override { m_archetypes->shutdown(); }

    // Defines an "Entity" archetype from inline entity data.
    void defineEntity(const std::string& name, const nlohmann::json& data)
    {
        m_archetypes->addArchetype(data, name, "Entity");
    }

    // A new entity from inline entity data, kept alive by the fixture.
    Core::EntityId makeEntity(const nlohmann::json& data)
    {
        const std::string name = "TestEntity" + std::to_string(m_kept.size());
        defineEntity(name, data);
        m_kept.push_back(m_archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(name));
        return m_kept.back()->m_id.value();
    }

    template<class T>
    T& component(Core::EntityId id)
    {
        return m_entities->getTable<T>()->getRef(id);
    }

    std::shared_ptr<Core::EntityManager> m_entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> m_archetypes = std::make_shared<ArchetypeManager>();
    std::vector<std::shared_ptr<Core::EntityHandle>> m_kept;
};

} // namespace EffectsTest
