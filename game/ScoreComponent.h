// The score side of a customer and of the screen: a customer's `ScoreComponent` (the size
// of its current order, its mood and how long it has had it), the `MoodIndicator` tag of
// the face child that shows the mood, and the `ScoreMarker` tag of a text that shows the
// multiplier. Their records ignore their JSON values: everything starts at zero.
#pragma once

#include <cstdint>

#include "engine/core/EntityManager.h"

class ArchetypeManager;

struct ScoreComponent {
    std::int32_t orderSize = 0;
    // Seconds since the mood last changed.
    float scoreTimer = 0.0f;
    // The mood: 0 happy, 1 neutral, 2 upset; also the points an order loses.
    std::int32_t scoreDecrement = 0;
};

struct MoodIndicator {};
struct ScoreMarker {};

// "C: ScoreComponent", "C: MoodIndicator", "C: ScoreMarker".
void registerScoreRecords(ArchetypeManager& archetypes);
// Dense ScoreComponent, sparse MoodIndicator and ScoreMarker.
void addScoreContainers(Core::EntityManager& entities);
