/*
 * Tests the JSON readers for physics data (bodies, colliders, circles, rectangles and hover
 * components) and their registration as archetype record types. Free-function tests build records
 * from two base records through the copying helpers with() and without(), and check number and
 * boolean conversions, defaults, ignored keys, and the nlohmann::json exceptions that bad records
 * raise. RegisteredRecordsTest adds the data-model and physics containers to an EntityManager,
 * registers both record sets with an ArchetypeManager, loads a physics archetype file, and builds
 * entities from its archetypes. A last test reads the type registry's member metadata through byte
 * offsets.
 */
#include "engine/services/physics/PhysicsRecords.h"

#include "engine/core/EntityManager.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/data/DataModelRecords.h"
#include "engine/data/NameComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

// A complete circle record: every collider flag plus the radius, with no Type key so the shape
// default applies.
const json circleRecord = json::parse(
    R"({"Mobile": true, "Physics": false, "Enable": true, "NoResolve": true, "CircleRadius": 0.25})");

// A complete body record. Acceleration is written as an {x, y} object while the other vectors are
// arrays, so both forms are read.
const json bodyRecord = json::parse(R"({"EntityType": 2, "Velocity": [1, 2], "Acceleration": {"x": 3, "y": 4},
    "Position": [5, 6], "Elasticity": 0.5, "Mass": 2})");

// Both helpers take the record by value and return the changed copy, so the shared base records
// are never modified between cases.
json with(json record, const std::string& key, json value)
{
    record[key] = std::move(value);
    return record;
}

json without(json record, const std::string& key)
{
    record.erase(key);
    return record;
}

TEST(PhysicsRecords, BodyReadsEveryKey)
{
    const PhysicComponent body = readPhysicComponent(bodyRecord);
    EXPECT_EQ(body.type, Projectile);
    EXPECT_EQ(body.m_vel, glm::vec2(1, 2));
    EXPECT_EQ(body.m_accel, glm::vec2(3, 4));
    EXPECT_EQ(body.m_pPos, glm::vec2(5, 6));
    EXPECT_FLOAT_EQ(body.m_elasticity, 0.5f);
    EXPECT_FLOAT_EQ(body.m_mass, 2.0f);

    // A fractional kind is truncated toward zero: 2.9 gives 2 and -1.9 gives -1.
    EXPECT_EQ(readPhysicComponent(with(bodyRecord, "EntityType", 2.9)).type, 2);
    EXPECT_EQ(readPhysicComponent(with(bodyRecord, "EntityType", -1.9)).type, -1);
    // 4294967297 is 2^32 + 1; it keeps only its low 32 bits and reads as kind 1.
    EXPECT_EQ(readPhysicComponent(with(bodyRecord, "EntityType", 4294967297ULL)).type, 1);
    // A boolean is accepted as a mass, with true reading as 1, although a boolean kind is rejected
    // (see the error cases).
    EXPECT_FLOAT_EQ(readPhysicComponent(with(bodyRecord, "Mass", true)).m_mass, 1.0f);
    EXPECT_EQ(readPhysicComponent(with(bodyRecord, "Velocity", json::parse(R"({"x": 1, "y": 2})"))).m_vel,
              glm::vec2(1, 2));
}

TEST(PhysicsRecords, ShapeKeepsItsLowEightBits)
{
    const json collider = json::parse(R"({"Type": 0, "Mobile": true, "Physics": false, "Enable": true})");
    // true, 257 (256 + 1) and 1.7 all read as shape 1. The value is converted to an integer and
    // only its low eight bits are kept.
    EXPECT_EQ(readCollider(with(collider, "Type", true)).type, 1);
    EXPECT_EQ(readCollider(with(collider, "Type", 257)).type, 1);
    EXPECT_EQ(readCollider(with(collider, "Type", 1.7)).type, 1);
    // readCollider leaves noResolve false even when the record sets it; only the circle and
    // rectangle readers take that key.
    EXPECT_FALSE(readCollider(with(collider, "NoResolve", true)).noResolve);
    EXPECT_TRUE(readCollider(collider).mobile);
}

TEST(PhysicsRecords, CircleAndRectangleDefaultToShapeZero)
{
    ColliderCircle circle;
    // The unrelated RectWidth key is ignored, and with no Type key the circle gets shape 0.
    readColliderCircle(with(circleRecord, "RectWidth", 9), circle);
    EXPECT_EQ(circle.type, 0);
    EXPECT_TRUE(circle.mobile);
    EXPECT_FALSE(circle.physics);
    EXPECT_TRUE(circle.enable);
    EXPECT_TRUE(circle.noResolve);
    EXPECT_FLOAT_EQ(circle.radius, 0.25f);

    const json rectangleRecord = with(with(without(circleRecord, "CircleRadius"), "RectWidth", 2), "RectHeight", 3);
    ColliderRect untyped;
    readColliderRect(rectangleRecord, untyped);
    EXPECT_EQ(untyped.type, 0);
    // Width and height alone do not make a rectangle shape; shape 0 is not one, and only Type 1
    // turns isRectangleShape true.
    EXPECT_FALSE(isRectangleShape(untyped));
    EXPECT_EQ(untyped.m_wh, glm::vec2(2, 3));
    ColliderRect typed;
    readColliderRect(with(rectangleRecord, "Type", 1), typed);
    EXPECT_TRUE(isRectangleShape(typed));
}

// message is searched for inside what(). An empty message always matches, since find of an empty
// string returns 0, so those cases check only the error id.
struct BadRecord {
    std::string label;
    std::function<void()> read;
    int errorId;
    std::string message;
};

class BadRecordTest : public testing::TestWithParam<BadRecord> {};

TEST_P(BadRecordTest, RaisesTheLibrarysError)
{
    const BadRecord& c = GetParam();
    try {
        c.read();
        FAIL() << c.label << ": no error";
    } catch (const json::exception& error) {
        EXPECT_EQ(error.id, c.errorId) << c.label;
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.label << ": " << error.what();
    }
}

// nlohmann::json error ids: 302 is a type_error for a value of the wrong type, 403 an out_of_range
// for a missing key, 304 a type_error for at() on something that is not an object, and 406 an
// out_of_range for a number too large to convert.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    testing::Values(
        BadRecord{"body kind boolean", [] { readPhysicComponent(with(bodyRecord, "EntityType", true)); }, 302,
                  "type must be number, but is boolean"},
        BadRecord{"body without mass", [] { readPhysicComponent(without(bodyRecord, "Mass")); }, 403, "Mass"},
        BadRecord{"body not an object", [] { readPhysicComponent(json(3)); }, 304, ""},
        BadRecord{"body kind beyond any integer", [] { readPhysicComponent(with(bodyRecord, "EntityType", 1e30)); },
                  406, ""},
        BadRecord{"flag given as number",
                  [] {
                      ColliderCircle c;
                      readColliderCircle(with(circleRecord, "Mobile", 1), c);
                  },
                  302, "type must be boolean, but is number"},
        BadRecord{"circle without NoResolve",
                  [] {
                      ColliderCircle c;
                      readColliderCircle(without(circleRecord, "NoResolve"), c);
                  },
                  403, "NoResolve"},
        BadRecord{"circle not an object",
                  [] {
                      ColliderCircle c;
                      readColliderCircle(json("circle"), c);
                  },
                  304, ""},
        BadRecord{"shape given as string",
                  [] {
                      ColliderCircle c;
                      readColliderCircle(with(circleRecord, "Type", "1"), c);
                  },
                  302, "type must be number, but is string"},
        BadRecord{"collider not an object", [] { readCollider(json::array()); }, 304, ""},
        BadRecord{"hover enabled as number", [] { readHoverComponent(json::parse(R"({"Enabled": 1})")); }, 302,
                  "type must be boolean, but is number"},
        BadRecord{"hover layer as string", [] { readHoverComponent(json::parse(R"({"Layer": "top"})")); }, 302,
                  "type must be number, but is string"}),
    [](const testing::TestParamInfo<BadRecord>& info) { return "case" + std::to_string(info.index); });

// Unlike the body reader, which raises error 304, the hover reader treats any record that is not
// an object (a number, null) as empty. It returns the defaults: no layer, enabled, not hovered.
TEST(PhysicsRecords, HoverDefaultsAndLayers)
{
    for (const json& empty : {json::object(), json(3), json(nullptr)}) {
        const HoverComponent hover = readHoverComponent(empty);
        EXPECT_FALSE(hover.Layer);
        EXPECT_TRUE(hover.Enabled);
        EXPECT_FALSE(hover.hovered);
    }
    const HoverComponent layered = readHoverComponent(json::parse(R"({"Layer": 2, "Enabled": false})"));
    EXPECT_EQ(layered.Layer, std::optional<std::int32_t>(2));
    EXPECT_FALSE(layered.Enabled);
    // A boolean layer reads as 1, and negative layers keep their sign.
    EXPECT_EQ(readHoverComponent(json::parse(R"({"Layer": true})")).Layer, std::optional<std::int32_t>(1));
    EXPECT_EQ(readHoverComponent(json::parse(R"({"Layer": -3})")).Layer, std::optional<std::int32_t>(-3));
}

class RegisteredRecordsTest : public testing::Test {
protected:
    // Order matters: containers exist before the records that fill them are registered, and both
    // record sets are registered before the archetype file that uses them is loaded.
    void SetUp() override
    {
        addDataModelContainers(*entities);
        addPhysicsContainers(*entities);
        registerDataModelRecords(*archetypes, entities);
        registerPhysicsRecords(*archetypes);
        archetypes->loadArchetypeFile(std::string(TAVORA_TEST_DATA_DIR) + "/physics/physicsArchetypes.json");
    }

    // Shuts the archetype manager down at the end of each test; the next test builds a fresh
    // manager and entity store.
    void TearDown() override { archetypes->shutdown(); }

    // Each call builds a new entity from the named archetype and returns its handle. The tests
    // read the id through m_id.
    std::shared_ptr<Core::EntityHandle> make(const std::string& name)
    {
        return archetypes->getArchetypeAs<std::shared_ptr<Core::EntityHandle>>(name);
    }

    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<ArchetypeManager> archetypes = std::make_shared<ArchetypeManager>();
};

TEST_F(RegisteredRecordsTest, EntityDataBuildsBodiesCollidersAndHoverables)
{
    for (const char* name : {"C: PhysicsComponent", "C: Collider", "C: ColliderCircle", "C: ColliderRect",
                             "C: HoverComponent"}) {
        EXPECT_TRUE(archetypes->hasRecordType(name)) << name;
    }
    const std::shared_ptr<Core::EntityHandle> player = make("Player");
    const Core::EntityId id = *player->m_id;
    // The Player archetype yields an arena body with a circle of radius 0.15 that reports its kind
    // as Circle.
    EXPECT_EQ(entities->getTable<PhysicComponent>()->getRef(id).type, ArenaBody);
    EXPECT_FLOAT_EQ(entities->getTable<ColliderCircle>()->getRef(id).radius, 0.15f);
    EXPECT_EQ(entities->getTable<ColliderCircle>()->getRef(id).kind(), ColliderKind::Circle);

    const std::shared_ptr<Core::EntityHandle> station = make("FishStation");
    const ColliderRect& rectangle = entities->getTable<ColliderRect>()->getRef(*station->m_id);
    EXPECT_TRUE(isRectangleShape(rectangle));
    EXPECT_TRUE(rectangle.noResolve);
    EXPECT_EQ(rectangle.m_wh, glm::vec2(0.5f, 0.4f));

    // Hover data from the file keeps both its layer and its disabled flag.
    const std::shared_ptr<Core::EntityHandle> button = make("StartButton");
    const HoverComponent& hover = entities->getTable<HoverComponent>()->getRef(*button->m_id);
    EXPECT_EQ(hover.Layer, std::optional<std::int32_t>(2));
    EXPECT_FALSE(hover.Enabled);
}

TEST_F(RegisteredRecordsTest, InstancesOfOneArchetypeAreIndependent)
{
    const std::shared_ptr<Core::EntityHandle> first = make("Player");
    const std::shared_ptr<Core::EntityHandle> second = make("Player");
    // Changing the first instance's velocity and collider flag must leave the second untouched, so
    // each instance holds its own components.
    entities->getTable<PhysicComponent>()->getRef(*first->m_id).m_vel = {3, 3};
    entities->getTable<ColliderCircle>()->getRef(*first->m_id).enable = false;
    EXPECT_EQ(entities->getTable<PhysicComponent>()->getRef(*second->m_id).m_vel, glm::vec2(0, 0));
    EXPECT_TRUE(entities->getTable<ColliderCircle>()->getRef(*second->m_id).enable);
}

// A plain Collider record is registered, but no container holds bare Colliders, so building an
// entity that uses it throws runtime_error.
TEST_F(RegisteredRecordsTest, BareColliderInEntityDataHasNoContainer)
{
    try {
        make("BareCollider");
        FAIL() << "a bare Collider was stored";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("The component container doesn't exist for - "), std::string::npos)
            << error.what();
    }
}

// m_offset is a byte offset into the object. Adding it to the object's address and reading a float
// gives the live value, as the checks do with m_mass set to 7 and radius set to 0.75.
TEST(PhysicsTypeMetaData, ToolsSeeTheEditableMembers)
{
    ASSERT_TRUE(typeRegistry().m_types.count(Core::typeHashOf<PhysicComponent>()) == 1);
    const TypeMetaData& body = typeRegistry().m_types.at(Core::typeHashOf<PhysicComponent>());
    ASSERT_EQ(body.m_members.size(), 6u);
    EXPECT_EQ(body.m_members[0].m_name, "m_vel");
    EXPECT_EQ(body.m_members[1].m_name, "type");

    PhysicComponent sample;
    sample.m_mass = 7.0f;
    const ObjectMetaData& mass = body.m_members[5];
    EXPECT_EQ(mass.m_name, "m_mass");
    EXPECT_EQ(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(&sample) + mass.m_offset), 7.0f);

    ColliderCircle circle;
    circle.radius = 0.75f;
    const TypeMetaData& circleType = typeRegistry().m_types.at(Core::typeHashOf<ColliderCircle>());
    ASSERT_EQ(circleType.m_members.size(), 6u);
    EXPECT_EQ(*reinterpret_cast<const float*>(reinterpret_cast<const char*>(&circle) + circleType.m_members[5].m_offset),
              0.75f);
    EXPECT_TRUE(typeRegistry().m_types.count(Core::typeHashOf<ColliderRect>()) == 1);
    EXPECT_TRUE(typeRegistry().m_types.count(Core::typeHashOf<ColliderEllipse>()) == 1);
}

} // namespace
