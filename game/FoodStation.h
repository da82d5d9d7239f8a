// Food stations and the icons of foods. A station is an entity with a `FoodStationComponent`
// naming its food; the "FoodStation" scene object builds a whole station from one record:
//
//   {"Name": "FishStation", "Archetype": "<a FoodStation archetype>"}, where the archetype's
//   data is {"FoodType": "Fish", "Transform": {"Position": [x, y], "Scale": [w, h],
//            "Rotation": 0}, "Material": "<a Material archetype>"}         all required
//
// It needs the archetypes "FoodStationArchetype" (an entity with Transform, Graphics and
// FoodStationComponent) and the food's icon ("FishArchetype", "DrinkArchetype",
// "MeatArchetype"). `FoodFlagComponent` marks an icon entity; the customer system notes the
// icon's own id in it when it takes the icon into an order.
//
//   "FoodStationComponent": {"FoodType": "Meat"}          required
//   "FoodFlagComponent": any value
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/core/Types.h"
#include "game/FoodType.h"

class ArchetypeManager;

namespace GL {
class GraphicsSystem;
}

struct FoodStationComponent {
    // Empty until a food name is read: a misspelt name leaves a station that hands out nothing.
    FoodType food = FoodType::Empty;
};

struct FoodFlagComponent {
    std::optional<Core::EntityId> selfId;
};

struct FoodStationRead {
    FoodType m_food = FoodType::Empty;
    Transform m_transform;
    std::string m_material;
};

using FoodStationContext = std::pair<std::shared_ptr<Core::EntityManager>, std::shared_ptr<GL::GraphicsSystem>>;

FoodStationComponent readFoodStationComponent(const nlohmann::json& data);
FoodStationRead readFoodStation(const nlohmann::json& data, ArchetypeManager& archetypes);

// Builds the station entity from "FoodStationArchetype" with the food's icon as its child
// (drawn on the layer of the station's material), its transform, its material and its
// food; returns the owning handle. Errors:
// std::runtime_error "Not a food!" for Empty; the archetype manager's errors for missing
// archetypes; a runtime_error naming the entity when the station archetype lacks a
// Transform, Graphics or FoodStationComponent, or naming the material archetype when it is
// not a "Material".
std::shared_ptr<Core::EntityHandle> makeFoodStation(const FoodStationRead& read, ArchetypeManager& archetypes,
                                                    FoodStationContext& context, std::monostate&);

// "C: FoodStationComponent", "C: FoodFlagComponent" and "FoodStation" (with the context).
void registerFoodStationRecords(ArchetypeManager& archetypes, FoodStationContext context);
// Dense FoodStationComponent, sparse FoodFlagComponent.
void addFoodStationContainers(Core::EntityManager& entities);
