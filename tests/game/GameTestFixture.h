// The game's rules for one test, without a window: an entity manager with the engine's and
// the game's containers, an archetype manager with the engine's and the game's records,
// stand-in resources and fonts, the log captured, the random draws seeded, and the base data
// of tests/fixtures/game (shaders, programs incl. "TextProgram", materials, and the scene
// "baseScene.json" holding the mesh package "BasicMeshPackage" with "BasicMesh").
//
// Tests add their own archetypes with addArchetypes(R"([{"Type": ..., "Name": ..., "Data": ...}])").
// "LevelFile" objects start levels through the runner given to the constructor (none by default).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/text/TextRecords.h"
#include "engine/services/text/TextSystem.h"
#include "game/GameRandom.h"
#include "game/GameRecords.h"
#include "game/LevelFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StandInResources.h"

namespace GameTest {

using HandlePointer = std::shared_ptr<Core::EntityHandle>;

inline std::string fixturePath(const std::string& name) { return std::string(TAVORA_TEST_DATA_DIR) + "/game/" + name; }

class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(std::shared_ptr<LevelRunner> levels = nullptr) {
        GameRandom::seed(20240601);
        addDataModelContainers(*entities);
        GL::registerGraphicsContainers(*entities);
        registerTextContainers(*entities);
        addGameContainers(*entities);
        transforms = std::make_shared<TransformSystem>(entities);
        graphics = std::make_shared<GL::GraphicsSystem>(entities, transforms);
        text = std::make_shared<TextSystem>(entities, graphics, transforms, archetypes);

        registerDataModelRecords(*archetypes, entities);
        GL::registerGraphicsRecords(*archetypes, *entities, graphics);
        registerTextRecords(*archetypes, text);
        registerGameRecords(*archetypes, GameRecordContexts{entities, graphics, std::move(levels)});
        archetypes->loadArchetypeFile(fixturePath("baseArchetypes.json"));
        archetypes->loadScene(archetypes, fixturePath("baseScene.json"), "baseScene.json", true);
    }

    ~GameFixture() override {
        archetypes->shutdown();
        entities->clear();
        GameRandom::useRandomDevice();
    }

    void addArchetypes(const std::string& json) {
        for (const nlohmann::json& element : nlohmann::json::parse(json)) archetypes->readArchetype(element);
    }

    // The read value of data through a record type, as an archetype file would store it.
    template <class T>
    T read(const std::string& type, const nlohmann::json& data) {
        archetypes->addArchetype(data, "Read probe", type);
        return *archetypes->findArchetype<T>("Read probe");
    }

    HandlePointer make(const std::string& archetype) { return archetypes->getArchetypeAs<HandlePointer>(archetype); }

    template <class T>
    T* component(Core::EntityId entity) {
        const std::optional<T*> found = entities->getTable<T>()->get(entity);
        return found ? *found : nullptr;
    }

    std::size_t aliveCount() const {
        std::size_t alive = 0;
        for ([[maybe_unused]] Core::EntityId id : Core::EntityManager::AliveIterator(*entities)) ++alive;
        return alive;
    }

    // First, so it goes last: every resource is released while the stand-ins are on.
    TestSupport::ScopedStandInResources standIns;
    TestSupport::LogCapture log;
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::shared_ptr<GL::GraphicsSystem> graphics;
    std::shared_ptr<TextSystem> text;
};

}  // namespace GameTest
