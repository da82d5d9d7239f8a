/*
 * Tests that a FoodStation record builds a station entity whose food type, transform and material
 * come from the record, with a child icon entity for the food made under it. The fixture defines
 * the station archetype and the food archetypes that foodIconArchetype names. station() adds a
 * record named "Station" and makes an entity from it, re-adding the record under that same name on
 * each call. The station holds its icon through its ChildComponent, and releasing the station's
 * handle removes both. A bad record must throw std::runtime_error and leave no entity alive.
 */
#include "game/FoodStation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/data/ChildComponent.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "game/GameRules.h"
#include "tests/game/GameTestFixture.h"

namespace {

using GameTest::HandlePointer;

class FoodStations : public GameTest::GameFixture {
protected:
    FoodStations() {
        // The station archetype's own FoodType is "Empty", which is one of the rejected foods
        // below, so a valid food has to come from the record.
        addArchetypes(R"([
            {"Type": "Entity", "Name": "FoodStationArchetype", "Data": {
                "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
                "Graphics": {"MaterialArchetype": "PlainMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh"},
                "FoodStationComponent": {"FoodType": "Empty"}}},
            {"Type": "Entity", "Name": "FishArchetype", "Data": {"Transform": {"Position": [0, 0.5], "Scale": [1, 1], "Rotation": 0}, "FoodFlagComponent": null,
                "Graphics": {"MaterialArchetype": "PlainMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh"}}},
            {"Type": "Entity", "Name": "DrinkArchetype", "Data": {"FoodFlagComponent": null}},
            {"Type": "Entity", "Name": "MeatArchetype", "Data": {"FoodFlagComponent": null}}
        ])");
    }

    HandlePointer station(const std::string& food, const std::string& material) {
        archetypes->addArchetype({{"FoodType", food},
                                  {"Transform", {{"Position", {1.5, -0.5}}, {"Scale", {0.5, 0.25}}, {"Rotation", 0.5}}},
                                  {"Material", material}},
                                 "Station", "FoodStation");
        return make("Station");
    }
};

TEST_F(FoodStations, AStationCarriesItsFoodTransformMaterialAndIconUntilItsHandleGoes) {
    HandlePointer fish = station("Fish", "FishMaterial");
    const Core::EntityId id = *fish->m_id;

    // Position, scale and rotation are the record's values, not the archetype's zeros.
    EXPECT_EQ(component<FoodStationComponent>(id)->food, FoodType::Fish);
    const Transform& transform = *component<Transform>(id);
    EXPECT_EQ(transform.m_pos, glm::vec2(1.5f, -0.5f));
    EXPECT_EQ(transform.m_scale, glm::vec2(0.5f, 0.25f));
    EXPECT_EQ(transform.m_rotation, 0.5f);
    const GL::MaterialKey& material = component<GL::GraphicsComponent>(id)->m_material.getKey();
    // The record's FishMaterial gives the station layer 2 and the fish texture.
    EXPECT_EQ(material.m_layer, 2);
    ASSERT_TRUE(material.m_texture.has_value());
    EXPECT_EQ(std::get<GL::TextureRead>(*material.m_texture).m_filename, "Assets/fish.png");

    const ChildComponent& children = *component<ChildComponent>(id);
    ASSERT_EQ(children.m_entities.size(), 1u);
    const Core::EntityId icon = *children.m_entities[0]->m_id;
    EXPECT_NE(component<FoodFlagComponent>(icon), nullptr);
    EXPECT_EQ(component<ParentComponent>(icon)->m_entity, id);
    // Its own picture, on the station's layer: part of the room, under what the chef carries.
    const GL::MaterialKey& iconMaterial = component<GL::GraphicsComponent>(icon)->m_material.getKey();
    EXPECT_EQ(iconMaterial.m_layer, 2);
    EXPECT_FALSE(iconMaterial.m_texture.has_value());
    // Two entities: the station and its one icon.
    EXPECT_EQ(aliveCount(), 2u);

    fish.reset();
    // Releasing this handle removes the station and its icon with it.
    EXPECT_EQ(aliveCount(), 0u);
}

TEST_F(FoodStations, EachFoodGetsItsOwnIcon) {
    for (const FoodType food : {FoodType::Fish, FoodType::Drink, FoodType::Meat}) {
        const std::string name = *foodIconArchetype(food);
        // Strips the "Archetype" suffix to get the food's name: "DrinkArchetype" has 14
        // characters, and removing 9 leaves "Drink".
        const std::string foodName = name.substr(0, name.size() - std::string("Archetype").size());
        HandlePointer made = station(foodName, "PlainMaterial");
        EXPECT_EQ(component<FoodStationComponent>(*made->m_id)->food, food) << foodName;
    }
}

struct StationFailure {
    std::string food;
    std::string material;
    bool stationWithoutFood;
    std::string message;
};

TEST_F(FoodStations, ABadStationFailsClearlyAndLeavesNoEntityBehind) {
    const StationFailure cases[] = {
        {"Empty", "FishMaterial", false, "Not a food!"},
        {"Cake", "FishMaterial", false, "Not a food!"},
        {"Fish", "FishTexture", false, "FishTexture"},
        {"Fish", "NoSuchMaterial", false, "Couldn't find archetype named NoSuchMaterial"},
        {"Fish", "FishMaterial", true, "\"FoodStationArchetype\" (entity"},
    };
    for (const StationFailure& failure : cases) {
        if (failure.stationWithoutFood) {
            addArchetypes(R"([{"Type": "Entity", "Name": "FoodStationArchetype", "Data": {
                "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0},
                "Graphics": {"MaterialArchetype": "PlainMaterial", "MeshDataName": "baseScene.json=BasicMeshPackage=BasicMesh"}}}])");
        }
        try {
            station(failure.food, failure.material);
            // ADD_FAILURE doesn't stop the test, so the remaining cases still run.
            ADD_FAILURE() << failure.food << " " << failure.material << " made a station";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(failure.message), std::string::npos) << error.what();
        }
        // Checked after every case, so a station or icon left half-made by a failure shows at
        // once.
        EXPECT_EQ(aliveCount(), 0u) << failure.message;
    }
}

}  // namespace
