// The restaurant's record types and component containers, for the composition root: one call
// makes every container the game's components live in (before any system is built, as
// systems bind their containers when they are made), one registers every record type of the
// game (before any file is read). Each component registers itself beside its own code; these
// two only list them.
//
//   addEngineContainers(*entities);  addGameContainers(*entities);
//   ... engine systems, then the game's systems ...
//   registerEngineRecords(...);      registerGameRecords(*archetypes, contexts);
#pragma once

#include <memory>

#include "engine/core/EntityManager.h"

class ArchetypeManager;
class LevelRunner;

namespace GL {
class GraphicsSystem;
}

// What the game's records make their values with.
struct GameRecordContexts {
    // Also the source of the containers the review cards are filled through: the engine's
    // Text, Graphics and Child containers must exist.
    std::shared_ptr<Core::EntityManager> entities;
    // Handed to the "FoodStation" record as the graphics half of its context.
    std::shared_ptr<GL::GraphicsSystem> graphics;
    // The wave manager, which "LevelFile" objects start and stop levels through. A level
    // scene made while it is missing fails with a clear error.
    std::shared_ptr<LevelRunner> levels;
};

// Every container of the game's components, dense, sparse or slot as each needs.
void addGameContainers(Core::EntityManager& entities);

// Every record type of the game, then the game's self-registering components.
void registerGameRecords(ArchetypeManager& archetypes, const GameRecordContexts& contexts);
