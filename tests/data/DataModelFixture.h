// A whole data model for one test: an entity manager with the data model's containers, an
// archetype manager with the data model's records and two records of the tests' own:
//   "Link"      a string reference "scene=object" resolved to the entity's id when made;
//   "C: Probe"  a component whose make notes which components its entity already has.
// The manager is shut down at the end, so scenes and registrations leave nothing behind.
#pragma once

#include "engine/core/EntityManager.h"
#include "engine/core/Logger.h"
#include "engine/core/Transform.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/ChildComponent.h"
#include "engine/data/DataModelRecords.h"
#include "engine/data/NameComponent.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace DataTest {

inline std::string fixturePath(const std::string& name)
{
    return std::string(TAVORA_TEST_DATA_DIR) + "/data/" + name;
}

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

// What the probe saw when it was made: whether its entity already had each component.
struct Probe {
    bool m_hadName = false;
    bool m_hadTransform = false;
};

// Collects the log lines written while it lives.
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

class DataModelTest : public ::testing::Test {
protected:
    DataModelTest()
    {
        addDataModelContainers(*m_entities);
        m_entities->getOrCreateTable<Core::ComponentTable<Probe>>();
        registerDataModelRecords(*m_archetypes, m_entities);
        registerTestRecords();
    }

    ~DataModelTest() override { m_archetypes->shutdown(); }

    void registerTestRecords()
    {
        m_archetypes->registerType(
            "Link", archetypeInfoBuilder<std::string, Core::EntityId>(
                        [](const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
                            return data.get<std::string>();
                        },
                        writeNothing<std::string>,
                        [](const std::string& reference, ArchetypeManager& manager, std::monostate&, std::monostate&) {
                            return manager.getSceneObject<HandlePointer>(reference)->get()->m_id.value();
                        }));
        std::weak_ptr<Core::EntityManager> entities = m_entities;
        m_archetypes->registerType(
            "C: Probe",
            archetypeInfoBuilder<Probe, Probe, std::weak_ptr<Core::EntityManager>, Core::EntityId>(
                readDefault<Probe, std::weak_ptr<Core::EntityManager>>,
                writeNothing<Probe, std::weak_ptr<Core::EntityManager>>,
                [](const Probe&, ArchetypeManager&, std::weak_ptr<Core::EntityManager>& weakEntities,
                   Core::EntityId& entity) {
                    auto entities = weakEntities.lock();
                    return Probe{entities->getTable<NameComponent>()->has(entity),
                                 entities->getTable<Transform>()->has(entity)};
                },
                entities));
    }

    void loadArchetypes(const std::string& fixture) { m_archetypes->loadArchetypeFile(fixturePath(fixture)); }

    std::shared_ptr<Scene> loadScene(const std::string& fixture, const std::string& name, bool force = false)
    {
        return m_archetypes->loadScene(m_archetypes, fixturePath(fixture), name, force);
    }

    HandlePointer entityObject(const std::string& reference)
    {
        return *m_archetypes->getSceneObject<HandlePointer>(reference);
    }

    Core::EntityId idOf(const std::string& reference) { return entityObject(reference)->m_id.value(); }

    template<class T>
    std::optional<T*> componentOf(Core::EntityId entity)
    {
        return m_entities->getTable<T>()->get(entity);
    }

    std::string nameOf(Core::EntityId entity)
    {
        auto name = componentOf<NameComponent>(entity);
        return name ? (*name)->name : std::string("<no name>");
    }

    std::size_t aliveCount() const
    {
        std::size_t alive = 0;
        for ([[maybe_unused]] Core::EntityId id : Core::EntityManager::AliveIterator(*m_entities)) {
            ++alive;
        }
        return alive;
    }

    std::shared_ptr<Core::EntityManager> m_entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> m_archetypes = std::make_shared<ArchetypeManager>();
};

} // namespace DataTest
