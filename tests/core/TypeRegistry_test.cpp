/*
 * Checks the global type registry, where m_names maps a friendly name to a TypeHash and m_types
 * maps that hash to a TypeMetaData holding the type's typeid name and its members in order. The
 * first test compares every core registration against a table of expected rows. The second shows
 * that registerTypeMetaData keeps the first record for each hash and the first hash for each name,
 * returning true only when it adds a record. The third covers lookup by hash, which answers an
 * unknown hash with an empty record and stores nothing.
 */
#include "engine/core/TypeRegistry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/vector_bool4.hpp>
#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <gtest/gtest.h>

#include "engine/core/EntityManager.h"
#include "engine/core/SubTexture.h"
#include "engine/core/Transform.h"

namespace {

// Mirrors the fields of ObjectMetaData so an expected member can be written as a brace list.
struct MemberRow {
    std::string name;
    std::uint64_t offset;
    std::type_index type;
};

struct RegisteredType {
    std::string friendlyName;
    Core::TypeHash hash;
    const char* typeName;
    std::vector<MemberRow> members;
};

template <class T>
RegisteredType row(std::string friendlyName, std::vector<MemberRow> members) {
    // Fills in the hash and the typeid name from T itself, so a row only spells out the friendly
    // name and the members.
    return RegisteredType{std::move(friendlyName), Core::typeHashOf<T>(), typeid(T).name(), std::move(members)};
}

}  // namespace

// These registrations are static objects in the core library; a test program
// that links it must see all of them.
TEST(TypeRegistry, HoldsTheCoreTypesWithTheirMembers) {
    const std::type_index f = typeid(float);
    const std::type_index u16 = typeid(std::uint16_t);
    const std::type_index vec2 = typeid(glm::vec2);
    // glm vectors list their components as members named by index, each at the previous offset
    // plus the component's size: 4 bytes for float, 2 for uint16 and 1 for bool.
    const std::vector<RegisteredType> expected = {
        row<ObjectMetaData>("ObjectMetaData", {{"m_name", offsetof(ObjectMetaData, m_name), typeid(std::string)},
                                               {"m_offset", offsetof(ObjectMetaData, m_offset), typeid(std::uint64_t)},
                                               {"m_type", offsetof(ObjectMetaData, m_type), typeid(std::type_index)}}),
        row<glm::vec2>("glm_vec2", {{"0", 0, f}, {"1", 4, f}}),
        row<glm::vec3>("glm_vec3", {{"0", 0, f}, {"1", 4, f}, {"2", 8, f}}),
        row<glm::vec4>("glm_vec4", {{"0", 0, f}, {"1", 4, f}, {"2", 8, f}, {"3", 12, f}}),
        row<glm::bvec4>("glm_bvec4", {{"0", 0, typeid(bool)}, {"1", 1, typeid(bool)}, {"2", 2, typeid(bool)},
                                      {"3", 3, typeid(bool)}}),
        row<glm::u16vec4>("glm_u16vec4", {{"0", 0, u16}, {"1", 2, u16}, {"2", 4, u16}, {"3", 6, u16}}),
        row<glm::u16vec2>("glm_u16vec2", {{"0", 0, u16}, {"1", 2, u16}}),
        row<Core::EntityHandle>("EntityHandle", {{"m_id", offsetof(Core::EntityHandle, m_id),
                                                  typeid(std::optional<unsigned long long>)}}),
        row<DeriveComponent>("DeriveComponent", {{"m_derive", offsetof(DeriveComponent, m_derive), typeid(char)}}),
        row<ParentComponent>("ParentComponent",
                             {{"m_entity", offsetof(ParentComponent, m_entity), typeid(unsigned long long)}}),
        row<SubTexture>("SubTexture", {{"m_uv1", offsetof(SubTexture, m_uv1), vec2},
                                       {"m_uv2", offsetof(SubTexture, m_uv2), vec2},
                                       {"m_padding", offsetof(SubTexture, m_padding), vec2},
                                       {"index", offsetof(SubTexture, index), typeid(glm::u16vec2)}}),
        row<Transform>("Transform", {{"m_pos", offsetof(Transform, m_pos), vec2},
                                     {"m_scale", offsetof(Transform, m_scale), vec2},
                                     {"m_rotation", offsetof(Transform, m_rotation), f}}),
    };

    const TypeRegistry& registry = typeRegistry();
    for (const RegisteredType& type : expected) {
        SCOPED_TRACE(type.friendlyName);
        // The check takes two steps, as a lookup by name does: name to hash in m_names, then hash
        // to record in m_types. Members must match in count and order.
        const auto name = registry.m_names.find(type.friendlyName);
        ASSERT_NE(name, registry.m_names.end());
        EXPECT_EQ(name->second, type.hash);
        const auto record = registry.m_types.find(type.hash);
        ASSERT_NE(record, registry.m_types.end());
        EXPECT_EQ(record->second.m_name, type.typeName);
        ASSERT_EQ(record->second.m_members.size(), type.members.size());
        for (std::size_t index = 0; index < type.members.size(); ++index) {
            const ObjectMetaData& member = record->second.m_members[index];
            EXPECT_EQ(member.m_name, type.members[index].name);
            EXPECT_EQ(member.m_offset, type.members[index].offset);
            EXPECT_EQ(member.m_type, type.members[index].type) << member.m_name;
        }
    }
}

namespace {
struct FirstProbe {
    int a;
    float b;
};
struct SecondProbe {
    double c;
};
}  // namespace

TEST(TypeRegistry, KeepsTheFirstEntryOfEachKey) {
    TypeRegistry& registry = typeRegistry();
    // This first registration of FirstProbe adds both a record and the name Probe.
    EXPECT_TRUE(registerTypeMetaData<FirstProbe>("Probe", {memberMetaData<int>("a", offsetof(FirstProbe, a))}));
    const std::size_t types = registry.m_types.size();
    const std::size_t names = registry.m_names.size();

    // The same type again, with other members and another friendly name: the record stays.
    EXPECT_FALSE(registerTypeMetaData<FirstProbe>(
        "ProbeAgain", {memberMetaData<int>("a", offsetof(FirstProbe, a)), memberMetaData<float>("b", offsetof(FirstProbe, b))}));
    const TypeMetaData& record = registry.m_types.at(Core::typeHashOf<FirstProbe>());
    ASSERT_EQ(record.m_members.size(), 1u);
    EXPECT_EQ(record.m_members[0].m_name, "a");
    EXPECT_EQ(registry.m_types.size(), types);
    // The refused call still added its new friendly name, ProbeAgain, which points at the kept
    // record.
    EXPECT_EQ(registry.m_names.at("ProbeAgain"), Core::typeHashOf<FirstProbe>());

    // Another type under a taken friendly name: the name keeps pointing at the first type.
    EXPECT_TRUE(registerTypeMetaData<SecondProbe>("Probe", {memberMetaData<double>("c", offsetof(SecondProbe, c))}));
    // SecondProbe got a record, which is why the call returned true, but it has no friendly name
    // that reaches it.
    EXPECT_EQ(registry.m_names.at("Probe"), Core::typeHashOf<FirstProbe>());
    EXPECT_EQ(registry.m_types.size(), types + 1);
    // Only one name has been added since the first registration: ProbeAgain, as the second Probe
    // was not stored.
    EXPECT_EQ(registry.m_names.size(), names + 1);
}

TEST(TypeRegistry, LooksUpARecordByHashAndAnswersAnUnknownOneWithAnEmptyRecord) {
    struct Unregistered {};
    EXPECT_TRUE(hasTypeMetaData(Core::typeHashOf<Transform>()));
    // Both give the same address, so the lookup hands back the stored record and not a copy.
    EXPECT_EQ(&getTypeMetaData(Core::typeHashOf<Transform>()), &typeRegistry().m_types.at(Core::typeHashOf<Transform>()));

    const std::size_t types = typeRegistry().m_types.size();
    EXPECT_FALSE(hasTypeMetaData(Core::typeHashOf<Unregistered>()));
    // The empty record is returned by reference, yet the next check shows no entry was made for
    // this hash.
    const TypeMetaData& none = getTypeMetaData(Core::typeHashOf<Unregistered>());
    EXPECT_TRUE(none.m_name.empty());
    EXPECT_TRUE(none.m_members.empty());
    EXPECT_EQ(typeRegistry().m_types.size(), types) << "a lookup stores nothing";
}
