/*
 * Lists the game's components for the composition root, which calls each function here once. One
 * function creates every component container in the entity manager; the other registers every
 * record type with the archetype manager. The second function also builds each registration's
 * context from the shared entity manager, the graphics system and the level runner.
 */
#include "game/GameRecords.h"

#include <stdexcept>

#include "engine/data/ArchetypeManager.h"
#include "game/AttackComponent.h"
#include "game/CustomerComponent.h"
#include "game/DeleteObjectRecords.h"
#include "game/FoodStation.h"
#include "game/LevelFile.h"
#include "game/ParticleRecords.h"
#include "game/PlayerComponent.h"
#include "game/ProjectileRecords.h"
#include "game/ReviewArchetype.h"
#include "game/ScoreComponent.h"
#include "game/SeatComponent.h"
#include "game/ThermometerComponent.h"

void addGameContainers(Core::EntityManager& entities) {
    addCustomerContainers(entities);
    addPlayerContainers(entities);
    addFoodStationContainers(entities);
    addScoreContainers(entities);
    addAttackContainers(entities);
    addSeatContainers(entities);
    addThermometerContainers(entities);
    addReviewContainers(entities);
    addParticleContainers(entities);
    addProjectileContainers(entities);
    addTimedDeletionContainers(entities);
}

void registerGameRecords(ArchetypeManager& archetypes, const GameRecordContexts& contexts) {
    // Checked first because the review cards' containers and the bullet tracker are both taken
    // from this manager. The graphics and level pointers are passed on unchecked, and a missing
    // level runner fails only when a level scene is made.
    if (!contexts.entities) throw std::invalid_argument("registerGameRecords needs the entity manager");
    Core::EntityManager& entities = *contexts.entities;

    registerCustomerRecords(archetypes);
    registerPlayerRecords(archetypes);
    registerFoodStationRecords(archetypes, FoodStationContext{contexts.entities, contexts.graphics});
    registerAttackRecords(archetypes);
    registerScoreRecords(archetypes);
    registerThermometerRecords(archetypes);
    registerSeatRecords(archetypes);
    // The Text, Graphics and Child containers are looked up now, at registration, so the engine's
    // containers must already have been added.
    registerReviewRecords(archetypes, ReviewArchetypeData{entities.getTable<TextComponent>(),
                                                          entities.getTable<GL::GraphicsComponent>(),
                                                          entities.getTable<ChildComponent>()});
    registerLevelFileRecord(archetypes, contexts.levels);
    registerParticleRecords(archetypes);
    registerProjectileRecords(archetypes);
    registerTimedDeletionRecords(archetypes);

    // Registered after every record type, and given the entity manager itself rather than a
    // context.
    registerBulletTrackerComponent(archetypes, entities);
}
