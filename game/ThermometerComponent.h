// The tag of the grade thermometer's glass, by which the score particles find where to fly.
// Record "C: ThermometerComponent" ignores its JSON value.
#pragma once

#include "engine/core/EntityManager.h"

class ArchetypeManager;

struct ThermometerComponent {};

void registerThermometerRecords(ArchetypeManager& archetypes);
// A dense container.
void addThermometerContainers(Core::EntityManager& entities);
