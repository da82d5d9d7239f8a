/*
 * Tests for the graphics records: textures, shaders, programs, materials, meshes, mesh packages
 * and graphics components. The base fixture registers the records with no graphics device, so
 * records are only read, and their errors are checked by JSON library id or runtime message. One
 * test checks the type registry's member lists, and a typed test checks that no container makes a
 * graphics component by default. The draw fixture replaces the manager with one bound to an open
 * test scene, loads the game's base data from a working folder, and checks that made materials and
 * meshes are shared and that entities render.
 */
#include "engine/services/gl/GraphicsRecords.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/ComponentContainer.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/services/gl/AnimationRecords.h"
#include "tests/services/gl/GraphicsTestScene.h"

namespace {

using nlohmann::json;

class GraphicsRecordsTest : public ::testing::Test {
protected:
    // The graphics records get a null graphics pointer, so these tests read records without making
    // any GL objects.
    void SetUp() override {
        archetypes = std::make_shared<ArchetypeManager>();
        entities = std::make_shared<Core::EntityManager>();
        registerDataModelRecords(*archetypes, entities);
        GL::registerGraphicsRecords(*archetypes, *entities, nullptr);
    }
    void TearDown() override { archetypes->shutdown(); }

    // Adds the record under the given name and type, then returns the read record stored under
    // that name.
    template <typename T>
    const T& read(const json& data, const std::string& type, const std::string& name = "Record") {
        archetypes->addArchetype(data, name, type);
        return archetypes->requireArchetype<T>(name);
    }

    // The JSON library's error id of reading the record, or 0 when it reads.
    int jsonErrorOf(const json& data, const std::string& type) {
        try {
            archetypes->addArchetype(data, "Bad", type);
        } catch (const json::exception& error) {
            // Only JSON library exceptions are turned into their id. Any other exception leaves
            // the call and fails the test.
            return error.id;
        }
        return 0;
    }

    std::string runtimeErrorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::runtime_error& error) {
            // Returns the runtime_error's message, or an empty string when the action does not
            // throw.
            return error.what();
        }
        return "";
    }

    std::shared_ptr<ArchetypeManager> archetypes;
    std::shared_ptr<Core::EntityManager> entities;
};

TEST_F(GraphicsRecordsTest, TextureStringAndObjectFormsReadAlike) {
    // A bare string is shorthand for an object holding only "Filename", so both forms must read
    // the same values, including the same defaults.
    const GL::TextureRead fromString = read<GL::TextureRead>("Assets/floor.png", "Texture", "A");
    const GL::TextureRead fromObject = read<GL::TextureRead>(json{{"Filename", "Assets/floor.png"}}, "Texture", "B");
    EXPECT_EQ(fromString, fromObject);
    EXPECT_EQ(fromString.m_wrapS, 10497u);
    EXPECT_EQ(fromString.m_minFilter, 9987u);
    EXPECT_EQ(fromString.m_magFilter, 9729u);
    EXPECT_EQ(fromString.m_borderColor, glm::vec4(0, 0, 0, 1));

    // Keys that are given replace their defaults one by one; keys left out keep their defaults.
    const json nearest = {{"Filename", "f.png"}, {"MagFilter", 9728}, {"BorderColor", {1, 0, 0, 1}}};
    const GL::TextureRead custom = read<GL::TextureRead>(nearest, "Texture", "C");
    EXPECT_EQ(custom.m_magFilter, 9728u);
    EXPECT_EQ(custom.m_borderColor, glm::vec4(1, 0, 0, 1));
}

TEST_F(GraphicsRecordsTest, MalformedRecordsGiveTheJsonLibraryErrors) {
    struct Case {
        const char* type;
        json data;
        int error;
    };
    // Each row gives a record type, its JSON and the JSON library's error id. The vertex in the
    // second CPUMesh row has no "Color", which the draw test's vertices always supply, and
    // "Enabled" must be a boolean, not 1.
    const Case cases[] = {
        {"Texture", json{{"WrapS", 10497}}, 403},
        {"Texture", json(5), 304},
        {"Shader", json{{"Filename", "a.vert"}}, 403},
        {"Program", json{{"VertexShader", "V"}, {"FragmentShader", 3}}, 302},
        {"Material", json{{"TextureName", 7}, {"ProgramName", "P"}, {"Layer", 0}}, 302},
        {"Material", json{{"ProgramName", "P"}}, 403},
        {"CPUMesh", json{{"Name", "M"}, {"Vertices", json::object()}, {"Primative", 4}}, 302},
        {"CPUMesh", json{{"Name", "M"}, {"Vertices", {{{"Position", {0, 0}}, {"UV", {0, 0}}}}}, {"Primative", 4}}, 403},
        {"MeshPackage", json("not a mesh"), 304},
        {"C: Graphics", json{{"MaterialArchetype", "M"}, {"MeshDataName", "a=b=c"}, {"Enabled", 1}}, 302},
        {"C: Graphics", json{{"MaterialArchetype", "M"}}, 403},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(jsonErrorOf(each.data, each.type), each.error) << each.type << " " << each.data.dump();
    }
}

TEST_F(GraphicsRecordsTest, OptionalKeysTakeTheirDefaults) {
    // "TextureName" may be left out, and a negative layer is accepted as it stands.
    const auto& material = read<GL::MaterialRead>(json{{"ProgramName", "P"}, {"Layer", -1}}, "Material");
    EXPECT_FALSE(material.m_textureName.has_value());
    EXPECT_EQ(material.m_layer, -1);

    const auto& graphics = read<GL::GraphicsComponentRead>(json{{"MaterialArchetype", "M"}, {"MeshDataName", "s=p=m"}},
                                                           "C: Graphics", "G");
    // "Enabled" is true when the key is absent.
    EXPECT_TRUE(graphics.m_enabled);

    const auto& empty = read<GL::CPUMeshRead>(json{{"Name", "M"}, {"Vertices", json::array()}, {"Primative", 4}}, "CPUMesh", "E");
    EXPECT_TRUE(empty.m_vertices.empty());
}

TEST_F(GraphicsRecordsTest, MeshPackagesReadArraysObjectsInKeyOrderAndNull) {
    auto mesh = [](const std::string& name) {
        return json{{"Name", name}, {"Vertices", json::array()}, {"Primative", 4}};
    };
    // A null package reads as empty. An object's meshes come out in key order, "a" before "b", not
    // in the order they were written.
    EXPECT_TRUE(read<GL::MeshPackageRead>(json(nullptr), "MeshPackage", "Null").m_meshes.empty());
    const auto& fromObject = read<GL::MeshPackageRead>(json{{"b", mesh("Second")}, {"a", mesh("First")}}, "MeshPackage", "Obj");
    ASSERT_EQ(fromObject.m_meshes.size(), 2u);
    EXPECT_EQ(fromObject.m_meshes[0].m_name, "First");
    EXPECT_EQ(fromObject.m_meshes[1].m_name, "Second");
}

TEST_F(GraphicsRecordsTest, NamesThatAreMissingOrOfAnotherTypeAreClearErrors) {
    // Reading records checks no names. Only making a material key resolves the program, its
    // shaders and the texture, and each failure message quotes the name that failed.
    read<GL::ShaderRead>(json{{"Filename", "a.vert"}, {"ShaderType", 35633}}, "Shader", "Vertex");
    read<GL::TextureRead>("floor.png", "Texture", "Floor");
    read<GL::ProgramRead>(json{{"VertexShader", "Vertex"}, {"FragmentShader", "Missing"}}, "Program", "HalfProgram");
    read<GL::ProgramRead>(json{{"VertexShader", "Vertex"}, {"FragmentShader", "Floor"}}, "Program", "TextureAsShader");

    auto keyOf = [&](GL::MaterialRead material) {
        return [this, material] { GL::makeMaterialKey(material, *archetypes); };
    };
    // Each message must contain the name at fault: an unknown program, a shader missing from
    // "HalfProgram", or "Floor", which is a texture and not a shader.
    EXPECT_NE(runtimeErrorOf(keyOf({std::nullopt, "NoSuchProgram", 0})).find("NoSuchProgram"), std::string::npos);
    EXPECT_NE(runtimeErrorOf(keyOf({std::nullopt, "HalfProgram", 0})).find("Missing"), std::string::npos);
    EXPECT_NE(runtimeErrorOf(keyOf({std::nullopt, "TextureAsShader", 0})).find("Floor"), std::string::npos);
    // Here the message names the unknown texture, though "HalfProgram" is broken as well.
    EXPECT_NE(runtimeErrorOf(keyOf({std::string("NoSuchTexture"), "HalfProgram", 0})).find("NoSuchTexture"),
              std::string::npos);

    // A mesh reference needs three parts, "scene=package=mesh"; with only two the error quotes the
    // whole reference.
    EXPECT_NE(runtimeErrorOf([&] { GL::resolveMeshReference("baseScene.json=BasicMeshPackage", *archetypes); })
                  .find("baseScene.json=BasicMeshPackage"),
              std::string::npos);
    EXPECT_EQ(runtimeErrorOf([&] { GL::resolveMeshReference("nowhere.json=Package=Mesh", *archetypes); }),
              "Could not find refereced scene");

    // The read succeeds with an unknown material. The error appears only when getArchetype makes
    // the component, and it names that material.
    read<GL::GraphicsComponentRead>(json{{"MaterialArchetype", "NoMaterial"}, {"MeshDataName", "a=b=c"}}, "C: Graphics",
                                    "Drawable");
    std::any context;
    EXPECT_NE(runtimeErrorOf([&] { archetypes->getArchetype("Drawable", context); }).find("NoMaterial"), std::string::npos);
}

TEST(GraphicsTypeRegistry, RecordsTheMembersOfTheDrawableAndAnimationTypes) {
    struct Member {
        const char* name;
        std::size_t offset;
        std::type_index type;
    };
    struct Row {
        const char* friendlyName;
        Core::TypeHash hash;
        const char* typeName;
        std::vector<Member> members;
    };
    // For each type: the registry maps the friendly name to the type's hash, and the record under
    // that hash carries the typeid name. Its members must match these, in this order, by name,
    // offset and type.
    const Row rows[] = {
        {"GraphicsComponentRead", Core::typeHashOf<GL::GraphicsComponentRead>(), typeid(GL::GraphicsComponentRead).name(),
         {{"m_materialArchetype", offsetof(GL::GraphicsComponentRead, m_materialArchetype), typeid(std::string)},
          {"m_mesh", offsetof(GL::GraphicsComponentRead, m_mesh), typeid(std::string)}}},
        {"GraphicsComponent", Core::typeHashOf<GL::GraphicsComponent>(), typeid(GL::GraphicsComponent).name(),
         {{"m_material", offsetof(GL::GraphicsComponent, m_material), typeid(GL::MaterialHandle)},
          {"m_mesh", offsetof(GL::GraphicsComponent, m_mesh), typeid(GL::MeshHandle)},
          {"m_enabled", offsetof(GL::GraphicsComponent, m_enabled), typeid(bool)}}},
        {"AnimationComponentRead", Core::typeHashOf<AnimationComponentRead>(), typeid(AnimationComponentRead).name(),
         {{"m_state", offsetof(AnimationComponentRead, m_state), typeid(AnimationState)},
          {"m_currentFrame", offsetof(AnimationComponentRead, m_currentFrame), typeid(std::uint64_t)},
          {"m_animationSpeed", offsetof(AnimationComponentRead, m_animationSpeed), typeid(float)},
          {"m_anim", offsetof(AnimationComponentRead, m_anim), typeid(std::optional<std::string>)},
          {"m_currentTime", offsetof(AnimationComponentRead, m_currentTime), typeid(float)}}},
    };
    const TypeRegistry& registry = typeRegistry();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.friendlyName);
        ASSERT_EQ(registry.m_names.count(row.friendlyName), 1u);
        EXPECT_EQ(registry.m_names.at(row.friendlyName), row.hash);
        ASSERT_EQ(registry.m_types.count(row.hash), 1u);
        const TypeMetaData& record = registry.m_types.at(row.hash);
        EXPECT_EQ(record.m_name, row.typeName);
        ASSERT_EQ(record.m_members.size(), row.members.size());
        for (std::size_t index = 0; index < row.members.size(); ++index) {
            EXPECT_EQ(record.m_members[index].m_name, row.members[index].name);
            EXPECT_EQ(record.m_members[index].m_offset, row.members[index].offset);
            EXPECT_EQ(record.m_members[index].m_type, row.members[index].type) << row.members[index].name;
        }
    }
}

// Made without a material and a mesh, a graphics component would fail the renderer on
// every frame, so no container kind makes one by default.
template <class Container>
class GraphicsContainerTest : public ::testing::Test {};
using GraphicsContainerKinds =
    ::testing::Types<Core::ComponentTable<GL::GraphicsComponent>, Core::ComponentSparseTable<GL::GraphicsComponent>,
                     Core::ComponentSlotTable<GL::GraphicsComponent>>;
// The same check runs over the dense, sparse and slot tables.
TYPED_TEST_SUITE(GraphicsContainerTest, GraphicsContainerKinds);

TYPED_TEST(GraphicsContainerTest, NeverMakesAComponentByDefault) {
    TypeParam table;
    EXPECT_FALSE(table.canDefaultConstruct());
    // emplaceDefault on entity 3 must not add anything, since the table cannot make a component by
    // default.
    table.emplaceDefault(3);
    EXPECT_FALSE(table.has(3));
}

// Records made into GL objects: loaded from the game's own base data.
class GraphicsRecordsDrawTest : public GraphicsRecordsTest {
protected:
    // The base SetUp runs first, then the manager is replaced with one bound to the test scene's
    // entities and graphics device, so records now make real GL objects.
    void SetUp() override {
        GraphicsRecordsTest::SetUp();
        archetypes = std::make_shared<ArchetypeManager>();
        registerDataModelRecords(*archetypes, scene.m_entities);
        GL::registerGraphicsRecords(*archetypes, *scene.m_entities, scene.m_graphics);
        ASSERT_TRUE(scene.open());
        // The data names its files relative to the game's folder: work in one that has them.
        std::filesystem::create_directory_symlink(std::string(TAVORA_SOURCE_DIR) + "/Data", gameFolder.path() / "Data");
        // Data paths are relative to the working folder. The temp folder links "Data" to the
        // source tree's Data folder, and the working directory stays there while this pointer is
        // alive.
        inGameFolder = std::make_unique<TestSupport::ScopedWorkingDirectory>(gameFolder.path());
        archetypes->loadArchetypeFile("Data/basicArchetypes.json");
        archetypes->loadScene(archetypes, "Data/baseScene.json", "baseScene.json", true);
    }
    void TearDown() override {
        // Entities are cleared first, so their components are gone before the base TearDown shuts
        // down the archetype manager.
        scene.m_entities->clear();
        GraphicsRecordsTest::TearDown();
    }
    // Members are destroyed in reverse order. The scene goes first, then the working directory is
    // restored, then the temp folder is removed.
    TestSupport::TempDirectory gameFolder;
    std::unique_ptr<TestSupport::ScopedWorkingDirectory> inGameFolder;
    GlTest::Scene scene;
};

TEST_F(GraphicsRecordsDrawTest, MaterialsOfEqualRecordsAreOneEntryAndLayersSplitThem) {
    read<GL::MaterialRead>(json{{"ProgramName", "ColorProgram"}, {"Layer", 1}}, "Material", "A");
    read<GL::MaterialRead>(json{{"ProgramName", "ColorProgram"}, {"Layer", 1}}, "Material", "B");
    read<GL::MaterialRead>(json{{"ProgramName", "ColorProgram"}, {"Layer", 2}}, "Material", "C");
    const auto a = archetypes->getArchetypeAs<GL::MaterialHandle>("A");
    const auto b = archetypes->getArchetypeAs<GL::MaterialHandle>("B");
    const auto c = archetypes->getArchetypeAs<GL::MaterialHandle>("C");
    // A and B are equal records, so they make one cached material. C differs only in layer and is
    // a separate entry, yet all of them share the one program.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a.id(), c.id());
    EXPECT_FALSE(a.get().m_texture.has_value());
    EXPECT_EQ(a.get().m_program.id(), c.get().m_program.id()) << "both share one program";
}

TEST_F(GraphicsRecordsDrawTest, PackagesCutOneBufferIntoRangesAndTheFirstNameWins) {
    auto mesh = [](const std::string& name, int vertices) {
        json list = json::array();
        for (int i = 0; i < vertices; ++i) list.push_back({{"Position", {0, 0}}, {"UV", {0, 0}}, {"Color", {1, 1, 1, 1}}});
        return json{{"Name", name}, {"Vertices", list}, {"Primative", 4}};
    };
    // The second "Quad" does not replace the first. The map keeps two names whose ranges follow
    // each other in one package: Quad has vertices 0 to 5, and Triangle starts at 6.
    read<GL::MeshPackageRead>(json::array({mesh("Quad", 6), mesh("Triangle", 3), mesh("Quad", 3)}), "MeshPackage", "P");
    const auto meshes = archetypes->getArchetypeAs<GL::MeshMap>("P");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes.at("Quad").m_first, 0);
    EXPECT_EQ(meshes.at("Quad").m_count, 6);
    EXPECT_EQ(meshes.at("Triangle").m_first, 6);
    EXPECT_EQ(meshes.at("Triangle").m_count, 3);
    EXPECT_EQ(meshes.at("Quad").m_package, meshes.at("Triangle").m_package);
}

TEST_F(GraphicsRecordsDrawTest, EntitiesOfOneArchetypeShareTheirMaterialAndDraw) {
    read<GL::MaterialRead>(json{{"ProgramName", "ColorProgram"}, {"Layer", 0}}, "Material", "Plain");
    archetypes->addArchetype(
        json{{"Transform", {{"Position", {0, 0}}, {"Scale", {1, 1}}, {"Rotation", 0}}},
             {"Color", {0, 1, 0, 1}},
             {"Graphics", {{"MaterialArchetype", "Plain"}, {"MeshDataName", "baseScene.json=BasicMeshPackage=BasicMesh"}}}},
        "Square", "Entity");
    const json sceneData = json::array({{{"Name", "One"}, {"Archetype", "Square"}}, {{"Name", "Two"}, {"Archetype", "Square"}}});
    archetypes->addArchetype(sceneData, "squares.json", "Scene");
    // The scene is read from the "squares.json" archetype added above, so the file path is not
    // read here.
    archetypes->loadScene(archetypes, "unused", "squares.json", false);

    auto& graphics = *scene.m_entities->getTable<GL::GraphicsComponent>();
    std::vector<ResourceId> materials;
    // Returning false from the callback keeps forEach going over every component.
    graphics.forEach([&](Core::EntityId, GL::GraphicsComponent& component) {
        materials.push_back(component.m_material.id());
        return false;
    });
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0], materials[1]);
    using MaterialCache = ResourceCache<GL::Material, GL::MaterialKey>;
    // Both entities hold the same cached material, and the cache reports a count of 2 for it.
    EXPECT_EQ(MaterialCache::instance().count(materials[0]), 2);

    scene.render();
    // The two green squares are drawn at the origin, so the pixel at the centre must come out
    // green.
    EXPECT_TRUE(GlTest::near(scene.at({0.0f, 0.0f}), 0, 255, 0)) << scene.at({0.0f, 0.0f});
    archetypes->unloadScene("squares.json");
}

}  // namespace
