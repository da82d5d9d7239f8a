// The editor build's own record forms, read from JSON with their bad values, and what the
// registered records make from editor-format data: shared materials registered with the
// renderer, graphics components that share them, the food station scene object.
#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/EditorComposition.h"
#include "editor/EditorRecords.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ChildComponent.h"
#include "game/FoodStation.h"
#include "tests/editor/EditorTestFixture.h"

namespace {

using nlohmann::json;

// Expected result of one read: no throw, nlohmann's out_of_range for a missing key, its type_error
// for a value of the wrong JSON kind, or a runtime_error that the reader raises itself for a value
// it rejects.
enum class Fails { No, Missing, WrongKind, Runtime };

// Runs the read once and checks only the kind of exception, so a case passes whatever message the
// exception carries; the label names the failing case in the report.
void expectOutcome(const std::function<void()>& read, Fails fails, const std::string& label) {
    switch (fails) {
        case Fails::No:
            EXPECT_NO_THROW(read()) << label;
            break;
        case Fails::Missing:
            EXPECT_THROW(read(), json::out_of_range) << label;
            break;
        case Fails::WrongKind:
            EXPECT_THROW(read(), json::type_error) << label;
            break;
        case Fails::Runtime:
            EXPECT_THROW(read(), std::runtime_error) << label;
            break;
    }
}

// Every case starts from a record the reader accepts and changes or drops one key, so each failure
// can be traced to that single key.
TEST(EditorRecordReaders, BadValuesOfEachRecord) {
    // The animation reader takes State 2 but rejects 3 and -1 with its own runtime_error, so it
    // checks the range of the number itself; a state given as a name fails earlier as a
    // type_error.
    const json animation = {{"State", 2}, {"CurrentFrame", 0}, {"Speed", 1.0}, {"CurrentTime", 0.0}};
    // The complete customer record: dropping Order or AttackSpeed gives out_of_range, and Active
    // and isAttacking must be JSON booleans, so 1 and "no" give type_error rather than being
    // converted.
    const json customer = {{"HappinessTimer", 30}, {"Order", {"Fish"}}, {"OrderSize", 2},  {"PatienceScalar", 1},
                           {"Active", false},      {"isAttacking", false}, {"AttackType", 0}, {"AttackSpeed", 1.5}};
    // Takes the base by value and returns the changed copy, so the shared animation and customer
    // records stay as they are for the next case.
    const auto with = [](json base, const std::string& key, json value) {
        base[key] = std::move(value);
        return base;
    };
    // Also works on a copy; the cases only erase keys that are present in the base.
    const auto without = [](json base, const std::string& key) {
        base.erase(key);
        return base;
    };
    // The cases that capture by reference use animation and customer, which outlive the loop
    // below. The graphics case with MaterialArchetype instead of MaterialName fails as
    // out_of_range, so the editor form needs MaterialName.
    const struct {
        const char* label;
        std::function<void()> read;
        Fails fails;
    } cases[] = {
        {"hover ID", [] { Editor::readHoverComponent({{"ID", 1}}); }, Fails::No},
        {"hover no ID", [] { Editor::readHoverComponent(json::object()); }, Fails::Missing},
        {"hover ID true", [] { Editor::readHoverComponent({{"ID", true}}); }, Fails::WrongKind},
        {"hover ID text", [] { Editor::readHoverComponent({{"ID", "1"}}); }, Fails::WrongKind},
        {"animation", [&] { Editor::readAnimationComponent(animation); }, Fails::No},
        {"animation state name", [&] { Editor::readAnimationComponent(with(animation, "State", "Loop")); }, Fails::WrongKind},
        {"animation state 3", [&] { Editor::readAnimationComponent(with(animation, "State", 3)); }, Fails::Runtime},
        {"animation state -1", [&] { Editor::readAnimationComponent(with(animation, "State", -1)); }, Fails::Runtime},
        {"animation no time", [&] { Editor::readAnimationComponent(without(animation, "CurrentTime")); }, Fails::Missing},
        {"customer", [&] { Editor::readCustomerComponent(customer); }, Fails::No},
        {"customer no attack speed", [&] { Editor::readCustomerComponent(without(customer, "AttackSpeed")); }, Fails::Missing},
        {"customer no order", [&] { Editor::readCustomerComponent(without(customer, "Order")); }, Fails::Missing},
        {"customer Active 1", [&] { Editor::readCustomerComponent(with(customer, "Active", 1)); }, Fails::WrongKind},
        {"customer isAttacking text", [&] { Editor::readCustomerComponent(with(customer, "isAttacking", "no")); }, Fails::WrongKind},
        {"inventory", [] { Editor::readInventoryComponent({{"Inventory", {"Meat"}}}); }, Fails::No},
        {"inventory missing", [] { Editor::readInventoryComponent(json::object()); }, Fails::Missing},
        {"inventory not a list", [] { Editor::readInventoryComponent({{"Inventory", 3}}); }, Fails::WrongKind},
        {"material", [] { Editor::readMaterial({{"ProgramName", "s=p"}, {"Layer", 2}}); }, Fails::No},
        {"material no program", [] { Editor::readMaterial({{"Layer", 2}}); }, Fails::Missing},
        {"material no layer", [] { Editor::readMaterial({{"ProgramName", "s=p"}}); }, Fails::Missing},
        {"graphics", [] { Editor::readGraphicsComponent({{"MaterialName", "a=b"}, {"MeshDataName", "a=b=c"}}); }, Fails::No},
        {"graphics game keys", [] { Editor::readGraphicsComponent({{"MaterialArchetype", "M"}, {"MeshDataName", "a=b=c"}}); },
         Fails::Missing},
        {"graphics enabled text",
         [] { Editor::readGraphicsComponent({{"MaterialName", "a=b"}, {"MeshDataName", "a=b=c"}, {"enabled", "yes"}}); },
         Fails::WrongKind},
    };
    for (const auto& c : cases) expectOutcome(c.read, c.fails, c.label);
}

// An ID of 2.9 gives taskIndex 2, so a non-integral number is accepted and its fraction dropped.
TEST(EditorRecordReaders, ValuesLandInTheirMembers) {
    EXPECT_EQ(Editor::readHoverComponent({{"ID", 2.9}}).taskIndex, 2u);
    // Every key of the customer form is read into its own member; the order names become FoodType
    // values in the same order.
    const Editor::CustomerComponent customer = Editor::readCustomerComponent(
        {{"HappinessTimer", 30}, {"Order", {"Fish", "Meat"}}, {"OrderSize", 2}, {"PatienceScalar", 3}, {"Active", true},
         {"isAttacking", true}, {"AttackType", 4}, {"AttackSpeed", 1.5}});
    EXPECT_EQ(customer.order, (std::vector<FoodType>{FoodType::Fish, FoodType::Meat}));
    EXPECT_EQ(customer.orderSize, 2);
    EXPECT_EQ(customer.patienceScalar, 3);
    EXPECT_TRUE(customer.isActive);
    EXPECT_TRUE(customer.isAttacking);
    EXPECT_EQ(customer.attackType, 4);
    EXPECT_FLOAT_EQ(customer.attackSpeed, 1.5f);
    // ordersPlaced and timerMax do not come from the JSON: they stay false and 0 even with a
    // HappinessTimer of 30.
    EXPECT_FALSE(customer.ordersPlaced);
    EXPECT_FLOAT_EQ(customer.timerMax, 0.0f);
    // AnimationDataName is optional; when present, it ends up in m_anim as an engaged optional.
    const AnimationComponentRead animation = Editor::readAnimationComponent(
        {{"State", 1}, {"CurrentFrame", 3}, {"Speed", 2}, {"CurrentTime", 0.5}, {"AnimationDataName", "s=o"}});
    EXPECT_EQ(animation.m_state, AnimationState::Play);
    EXPECT_EQ(animation.m_currentFrame, 3u);
    EXPECT_EQ(animation.m_anim, std::optional<std::string>("s=o"));
}

// Builds the resources that the records refer to: two shaders, a program that uses them, a mesh
// package holding one quad, and two materials on layers 5 and 1. All of them are listed in scene
// "base" and loaded before each test, so the names "base=Sprite", "base=Front" and
// "base=Meshes=Quad" resolve.
class EditorRecordMakes : public EditorTest::EditorFixture {
protected:
    EditorRecordMakes() {
        define("Shader", "Vertex", {{"Filename", "v.vert"}, {"ShaderType", 35633}});
        define("Shader", "Fragment", {{"Filename", "f.frag"}, {"ShaderType", 35632}});
        define("Program", "Sprite", {{"VertexShader", "Vertex"}, {"FragmentShader", "Fragment"}});
        define("MeshPackage", "Meshes",
               json::array({{{"Name", "Quad"},
                             {"Vertices", json::array({{{"Position", {0, 0}}, {"UV", {0, 0}}, {"Color", {1, 1, 1, 1}}}})},
                             {"Primative", 4}}}));
        define("Material", "Back", {{"ProgramName", "base=Sprite"}, {"Layer", 5}});
        define("Material", "Front", {{"ProgramName", "base=Sprite"}, {"Layer", 1}});
        // Each scene entry gives an object name and the archetype it is made from; other records
        // refer to it as scene=name, and to a mesh as scene=package=mesh.
        define("Scene", "base", json::array({{{"Name", "Sprite"}, {"Archetype", "Sprite"}},
                                              {{"Name", "Meshes"}, {"Archetype", "Meshes"}},
                                              {{"Name", "Back"}, {"Archetype", "Back"}},
                                              {{"Name", "Front"}, {"Archetype", "Front"}}}));
        editor.archetypes->reloadScene(editor.archetypes, "base", true);
    }
};

TEST_F(EditorRecordMakes, MaterialsAreSceneObjectsRegisteredWithTheRendererAndSharedByComponents) {
    // Loading the scene registered one entry per material with the renderer, two in all, and left
    // the list marked for sorting.
    EXPECT_EQ(editor.graphics->m_materials.size(), 2u);
    EXPECT_TRUE(editor.graphics->m_sortMaterials);
    define("Entity", "Sprite", {{"Graphics", {{"MaterialName", "base=Front"}, {"MeshDataName", "base=Meshes=Quad"}, {"enabled", false}}}});
    // Two objects made from the same archetype get the same Material object, compared by pointer,
    // not two copies.
    auto first = editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Sprite");
    auto second = editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Sprite");
    const auto& a = component<EditorGL::GraphicsComponent>(*first->m_id);
    const auto& b = component<EditorGL::GraphicsComponent>(*second->m_id);
    EXPECT_EQ(a.m_material, b.m_material);
    EXPECT_EQ(a.m_material->m_layer, 1);
    // The record's enabled false reaches the component's m_enabled.
    EXPECT_FALSE(a.m_enabled);

    // A released material leaves the draw list at the next frame.
    editor.archetypes->unloadScene("base");
    // Once the scene is unloaded and both entities are dropped, every weak entry in the renderer
    // has expired, so nothing else kept the materials alive.
    first.reset();
    second.reset();
    for (const auto& weak : editor.graphics->m_materials) EXPECT_TRUE(weak.expired());
}

// The station archetype says Fish and uses the layer 1 material, but the FoodStation record's
// values win: the food is Meat, the position is (2,1) and the material is base=Back on layer 5.
// The station also carries exactly one child entity.
TEST_F(EditorRecordMakes, AFoodStationIsPlacedDressedAndCarriesItsIcon) {
    define("Entity", "FoodStationArchetype",
           {{"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}},
            {"Graphics", {{"MaterialName", "base=Front"}, {"MeshDataName", "base=Meshes=Quad"}}},
            {"FoodStationComponent", {{"FoodType", "Fish"}}}});
    define("FoodStation", "MeatStation",
           {{"FoodType", "Meat"},
            {"Transform", {{"Position", {2, 1}}, {"Scale", {0.5, 0.5}}, {"Rotation", 0}}},
            {"Material", "base=Back"}});
    auto station = editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("MeatStation");
    const Core::EntityId id = *station->m_id;
    EXPECT_EQ(component<FoodStationComponent>(id).food, FoodType::Meat);
    EXPECT_EQ(component<Transform>(id).m_pos, glm::vec2(2, 1));
    EXPECT_EQ(component<EditorGL::GraphicsComponent>(id).m_material->m_layer, 5);
    EXPECT_EQ(component<ChildComponent>(id).m_entities.size(), 1u);

    // Defining a station with FoodType "Empty" succeeds; the runtime_error comes only when an
    // object is made from the record.
    define("FoodStation", "Nothing",
           {{"FoodType", "Empty"}, {"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}}, {"Material", "base=Back"}});
    EXPECT_THROW(editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Nothing"), std::runtime_error);
}

// The keys HoverComponent, InventoryComponent and Customer build the Editor:: component types,
// checked through one member of each.
TEST_F(EditorRecordMakes, EntityDataInTheEditorFormsMakesTheEditorComponents) {
    define("Entity", "Guest",
           {{"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}},
            {"HoverComponent", {{"ID", 1}}},
            {"InventoryComponent", {{"Inventory", {"Drink"}}}},
            {"Customer", {{"HappinessTimer", 3}, {"Order", json::array()}, {"OrderSize", 1}, {"PatienceScalar", 1},
                          {"Active", true}, {"isAttacking", false}, {"AttackType", 0}, {"AttackSpeed", 0}}}});
    auto guest = editor.archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>("Guest");
    const Core::EntityId id = *guest->m_id;
    EXPECT_EQ(component<Editor::HoverComponent>(id).taskIndex, 1u);
    EXPECT_EQ(component<Editor::InventoryComponent>(id).inventory, std::vector<FoodType>{FoodType::Drink});
    EXPECT_TRUE(component<Editor::CustomerComponent>(id).isActive);
}

// The in-game editor shows a component without a type record only as an unknown name.
TEST(EditorTypeRecords, EveryContainerOfTheBuildHasOne) {
    // Adding the editor's containers to an empty manager gives 21 tables. Each table's type key
    // must have exactly one registry entry, and the table's type name labels any miss.
    Core::EntityManager entities;
    Editor::addEditorContainers(entities);
    ASSERT_EQ(entities.tables().size(), 21u);
    for (const auto& entry : entities.tables()) {
        EXPECT_EQ(typeRegistry().m_types.count(entry.first), 1u) << entry.second->typeName();
    }
}

}  // namespace
