/*
 * Tests generated property windows. AutoPropertyWindow lays out one child per member that has an
 * editor, and the entity window has a header for each component, with Add Component and Remove.
 * Edits made through typing and dragging are checked on the live component in the entity manager's
 * tables. The fixture puts components into tables and opens windows through getters. The same
 * getter path closes a window once its entity is destroyed. Two free tests check that each
 * component type registered in a container has a type registry entry, and that type names are
 * shown demangled.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

#include "editor/ui/EditorWindows.h"
#include "editor/ui/PropertyWindows.h"
#include "editor/ui/TypeNames.h"
#include "engine/core/TypeRegistry.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/text/TextRecords.h"
#include "game/GameRecords.h"
#include "engine/core/SubTexture.h"
#include "engine/core/Transform.h"
#include "engine/data/EntityRecord.h"
#include "engine/services/physics/Collider.h"
#include "engine/services/physics/PhysicComponent.h"
#include "game/PlayerComponent.h"
#include "tests/editor/ui/EditorUiFixture.h"

namespace EditorTest {
namespace {

class PropertyWindowsTest : public EditorUiTest {
public:
    // Stores the value in the type's table and returns a reference to the stored copy, not to the
    // argument.
    template<class T>
    T& addComponent(Core::EntityId id, T value = T{})
    {
        auto table = m_entities->getTable<T>();
        table->set(id, std::move(value));
        return table->getRef(id);
    }

    // Two keys are in play. The typeid hash picks the property window factory, and
    // Core::typeHashOf picks the table the getter reads the component from.
    template<class T>
    void openComponentWindow(Core::EntityId id, const std::string& name)
    {
        m_editor->openPropertyWindow(typeid(T).hash_code(), name,
                                     componentGetter(m_entities, Core::typeHashOf<T>(), id));
    }

    // Named by the entity id as decimal text. Tests later find the window with std::to_string(id).
    void openEntityWindow(Core::EntityId id)
    {
        auto handle = m_entities->makeHandle(id);
        handle->m_owning = false;
        // The key is the type of the shared handle, so the entity window factory is chosen, not a
        // component one.
        m_editor->openPropertyWindow(typeid(std::shared_ptr<Core::EntityHandle>).hash_code(), std::to_string(id),
                                     entityGetter(handle));
    }
};

// One typed-edit case. read turns the edited member into a float, so integer members compare the
// same way, for example health 42 becomes 42.0f.
struct FieldCase {
    const char* name;
    // Gives the entity its component and opens the component's property window.
    std::function<void(PropertyWindowsTest&, Core::EntityId)> open;
    const char* field;
    const char* typed;
    std::function<float(Core::EntityManager&, Core::EntityId)> read;
    float expected;
};

// Default-constructs the component and opens its window under the name "edited". Each case opens a
// new window of that name, and the unlocked one from the previous case closes.
template<class T>
void openWith(PropertyWindowsTest& test, Core::EntityId id)
{
    test.addComponent<T>(id);
    test.openComponentWindow<T>(id, "edited");
}

TEST_F(PropertyWindowsTest, TypingIntoAGeneratedFieldEditsTheLiveComponent)
{
    const std::vector<FieldCase> cases = {
        {"float member", openWith<PhysicComponent>, "##m_mass", "2.5",
         [](Core::EntityManager& e, Core::EntityId id) { return e.getTable<PhysicComponent>()->getRef(id).m_mass; },
         2.5f},
        {"float in scientific notation", openWith<ColliderCircle>, "##radius", "1e3",
         [](Core::EntityManager& e, Core::EntityId id) { return e.getTable<ColliderCircle>()->getRef(id).radius; },
         1000.0f},
        {"first component of a vector", openWith<PhysicComponent>, "##m_vel", "4",
         [](Core::EntityManager& e, Core::EntityId id) { return e.getTable<PhysicComponent>()->getRef(id).m_vel.x; },
         4.0f},
        {"integer member", openWith<PlayerComponent>, "##health", "42",
         [](Core::EntityManager& e, Core::EntityId id) {
             return static_cast<float>(e.getTable<PlayerComponent>()->getRef(id).health);
         },
         42.0f},
        {"member of the atlas cell", openWith<SubTexture>, "##m_uv2", "0.25",
         [](Core::EntityManager& e, Core::EntityId id) { return e.getTable<SubTexture>()->getRef(id).m_uv2.x; },
         0.25f},
    };
    // Shown once. Each case then uses a new entity, so no case sees another's edits.
    showEditor();
    for (const FieldCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Core::EntityId id = m_entities->createEntity();
        testCase.open(*this, id);
        // One frame draws the new window, so its field exists before typing.
        frame();
        typeInto(testCase.field, testCase.typed);
        // Clicking elsewhere ends the edit before the component is read back.
        clickAway();
        EXPECT_FLOAT_EQ(testCase.read(*m_entities, id), testCase.expected);
    }
}

TEST_F(PropertyWindowsTest, GeneratedWindowsHaveAChildPerMemberWithAFactory)
{
    const Core::EntityId id = m_entities->createEntity();
    addComponent<PhysicComponent>(id);
    openComponentWindow<PhysicComponent>(id, "physics");
    // The cast fails, and the assertion stops the test, if the factory built something other than
    // a generated window.
    auto* physics = dynamic_cast<AutoPropertyWindowBase*>(m_editor->findPropertyWindow("physics"));
    ASSERT_NE(physics, nullptr);
    std::vector<std::string> names;
    for (const auto& child : physics->m_children) {
        names.push_back(child->m_name);
    }
    // The entity type (an enumeration) has no editor and is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"m_vel", "m_accel", "m_pPos", "m_elasticity", "m_mass"}));

    ReadEntityObj entity;
    // Built directly rather than through openPropertyWindow, to check a type with no registry
    // entry.
    AutoPropertyWindow<ReadEntityObj> entityArchetype("Entity - Chef", [&]() -> std::optional<void*> { return &entity; },
                                                      *m_editor);
    EXPECT_TRUE(entityArchetype.m_children.empty()) << "a type the registry does not know shows no fields";
    EXPECT_TRUE(entityArchetype.m_open);

    AutoPropertyWindow<PhysicComponent> gone("gone", [] { return std::optional<void*>{}; }, *m_editor);
    // Checked right after construction, with no draw: the getter is already empty.
    EXPECT_FALSE(gone.m_open) << "a value that is gone at the start closes the window at its first draw";
}

TEST_F(PropertyWindowsTest, DraggingThePositionTenPixelsMovesItAboutOne)
{
    const Core::EntityId id = m_entities->createEntity();
    Transform& transform = addComponent<Transform>(id);
    openComponentWindow<Transform>(id, "Transform");
    showEditor();
    std::optional<EditorUi::ProbedItem> position = findItem("##Pos");
    ASSERT_TRUE(position);
    ImGuiIO& io = ImGui::GetIO();
    // Grabs the field 10 pixels in from its left edge, at mid height. The first frame only hovers,
    // so the press lands on the field.
    const ImVec2 start(position->m_min.x + 10, centre(*position).y);
    io.MousePos = start;
    frame();
    io.MouseDown[0] = true;
    frame();
    // Moves one pixel per frame, ten frames in all.
    for (int step = 1; step <= 10; ++step) {
        io.MousePos = ImVec2(start.x + static_cast<float>(step), start.y);
        frame();
    }
    io.MouseDown[0] = false;
    frame();
    // Ten pixels should move x by about 1, so about 0.1 per pixel, with a 0.35 tolerance.
    EXPECT_NEAR(m_entities->getTable<Transform>()->getRef(id).m_pos.x, 1.0f, 0.35f);
    // Read through the reference from addComponent: the drag changes x only.
    EXPECT_EQ(transform.m_pos.y, 0.0f);
}

TEST_F(PropertyWindowsTest, AnEntityWindowShowsAHeaderPerEditableComponent)
{
    const Core::EntityId id = m_entities->createEntity();
    addComponent<Transform>(id);
    addComponent<PhysicComponent>(id);
    openEntityWindow(id);
    showEditor();
    // Headers carry readable type names, not the compiler's mangled ones.
    EXPECT_TRUE(drawn("Transform"));
    EXPECT_TRUE(drawn("PhysicComponent"));
    EXPECT_TRUE(drawn("Remove", "Transform##Component"));

    // Clicking the header expands it.
    click("Transform");
    EXPECT_TRUE(drawn("##Pos")) << "an expanded header draws the component's editor";
}

TEST_F(PropertyWindowsTest, AddComponentOffersOnlyMissingTypesAndAddsAnArchetypesValue)
{
    // The archetype's JSON gives a SubTexture whose Index is (3, 4). The test later reads this
    // back from the added component.
    m_archetypes->addArchetype(nlohmann::json{{"UV_1", {0.5, 0.5}}, {"UV_2", {0.25, 0.125}}, {"Index", {3, 4}}},
                               "Atlas", "C: SubTexture");
    const Core::EntityId id = m_entities->createEntity();
    addComponent<Transform>(id);
    openEntityWindow(id);
    showEditor();
    click("Add Component");
    EXPECT_TRUE(drawn("SubTexture"));
    EXPECT_TRUE(drawn("PhysicComponent"));
    // The popup offers only types the entity lacks, so Transform must not appear in it.
    EXPECT_FALSE(drawn("Transform", "##Popup")) << "the entity has a Transform already";

    // Choosing the type, then the "Atlas" archetype, adds that archetype's value to the entity.
    click("SubTexture");
    click("Atlas");
    auto subTexture = m_entities->getTable<SubTexture>()->get(id);
    ASSERT_TRUE(subTexture);
    EXPECT_EQ((*subTexture)->index, glm::u16vec2(3, 4));
    auto* window = dynamic_cast<EntityPropertyWindow*>(m_editor->findPropertyWindow(std::to_string(id)));
    ASSERT_NE(window, nullptr);
    // Two headers: the Transform one, plus the new SubTexture one.
    ASSERT_EQ(window->m_children.size(), 2u);
    // The new header is named after the entity window itself.
    EXPECT_EQ(window->m_children.back().second->m_name, std::to_string(id));
}

TEST_F(PropertyWindowsTest, RemoveTakesTheComponentAwayAndItsHeaderStopsDrawing)
{
    const Core::EntityId id = m_entities->createEntity();
    addComponent<Transform>(id);
    addComponent<PhysicComponent>(id);
    openEntityWindow(id);
    showEditor();
    click("PhysicComponent");
    EXPECT_TRUE(drawn("##m_mass"));
    click("Remove", "PhysicComponent##Component");
    // The component is gone from its table right after the click.
    EXPECT_FALSE(m_entities->getTable<PhysicComponent>()->has(id));
    // One more frame is drawn before checking that the header and its fields are no longer drawn.
    frame();
    EXPECT_FALSE(drawn("##m_mass"));
    EXPECT_FALSE(drawn("Remove", "PhysicComponent##Component"));
}

TEST_F(PropertyWindowsTest, DestroyingTheEntityClosesItsWindow)
{
    const Core::EntityId id = m_entities->createEntity();
    addComponent<Transform>(id);
    openEntityWindow(id);
    showEditor();
    EXPECT_EQ(m_editor->propertyWindowNames().size(), 1u);
    m_entities->destroyEntity(id);
    // The frame after the entity is destroyed closes its window.
    frame();
    EXPECT_TRUE(m_editor->propertyWindowNames().empty());
}

}  // namespace
}  // namespace EditorTest

namespace EditorTest {
namespace {

// The entity lists name a component by its registry entry and mark one without as "!!!":
// every component the engine and the game keep in a container must have one.
TEST(EditorTypeRegistry, EveryComponentTypeWithAContainerHasAnEntry)
{
    // Registers every engine and game container on one manager, then looks each table's type up in
    // the registry.
    Core::EntityManager entities;
    GL::registerGraphicsContainers(entities);
    addDataModelContainers(entities);
    addPhysicsContainers(entities);
    registerTextContainers(entities);
    addGameContainers(entities);
    // The shared pointer's deleter does nothing, so the stack-owned manager is never deleted
    // through it. transforms is declared after entities, so it is destroyed first.
    TransformSystem transforms(std::shared_ptr<Core::EntityManager>(&entities, [](Core::EntityManager*) {}));
    std::vector<std::string> missing;
    for (const auto& table : entities.tables()) {
        if (typeRegistry().m_types.count(table.first) == 0) {
            // Readable names make the failure message list the missing types.
            missing.push_back(readableTypeName(table.second->typeName()));
        }
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

TEST(EditorTypeNames, AreShownDemangled)
{
    EXPECT_EQ(readableTypeName(typeid(Transform).name()), "Transform");
    EXPECT_EQ(readableTypeName(typeid(GL::GraphicsComponent).name()), "GL::GraphicsComponent");
    // A string that is not a mangled name comes back unchanged.
    EXPECT_EQ(readableTypeName("not a mangled name"), "not a mangled name");
}

}  // namespace
}  // namespace EditorTest
