// The two shapes most of the game's record types take: a component read from its JSON and
// copied into every instance, and a component whose JSON is ignored (the tags, and the
// components that hold only run-time state). Neither is ever written back.
//
//   registerCopiedRecord<SeatComponent>(archetypes, "C: SeatComponent", readSeatComponent);
//   registerDefaultRecord<TrashComponent>(archetypes, "C: TrashComponent");
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

template <class Component>
using ComponentReader = Component (*)(const nlohmann::json& data);

template <class Component>
ArchetypeInfo copiedRecord(ComponentReader<Component> read) {
    return archetypeInfoBuilder<Component, Component>(
        [read](const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&) {
            return read(data);
        },
        writeNothing<Component>, makeCopy<Component>);
}

template <class Component>
void registerCopiedRecord(ArchetypeManager& archetypes, const std::string& name, ComponentReader<Component> read) {
    archetypes.registerType(name, copiedRecord<Component>(read));
}

// Any JSON value, null included, gives the default value.
template <class Component>
void registerDefaultRecord(ArchetypeManager& archetypes, const std::string& name) {
    archetypes.registerType(name, archetypeInfoBuilder<Component, Component>(readDefault<Component>,
                                                                             writeNothing<Component>,
                                                                             makeCopy<Component>));
}
