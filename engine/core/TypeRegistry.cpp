/*
 * Holds the process-wide registry of type records, keyed by type hash, with a second map from
 * friendly name to hash. The engine's basic types are registered into it during static
 * initialisation. Every registration and lookup goes through typeRegistry().
 */
#include "engine/core/TypeRegistry.h"

#include <optional>
#include <utility>

#include <glm/ext/vector_bool4.hpp>
#include <glm/ext/vector_uint2_sized.hpp>
#include <glm/ext/vector_uint4_sized.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/EntityManager.h"

TypeRegistry& typeRegistry() {
    static TypeRegistry registry;
    return registry;
}

bool registerTypeMetaData(Core::TypeHash hash, const char* typeName, const std::string& friendlyName,
                          std::vector<ObjectMetaData> members) {
    TypeRegistry& registry = typeRegistry();
    // emplace leaves an existing record in place and returns false, so a second registration of
    // the same hash changes nothing in m_types.
    const bool stored = registry.m_types.emplace(hash, TypeMetaData{typeName, std::move(members)}).second;
    // The name is entered apart from the record: a name already taken keeps its old hash even when
    // this type's record is new, and the return value does not reflect it.
    registry.m_names.emplace(friendlyName, hash);
    return stored;
}

bool hasTypeMetaData(Core::TypeHash hash) { return typeRegistry().m_types.count(hash) != 0; }

const TypeMetaData& getTypeMetaData(Core::TypeHash hash) {
    // One shared empty record, built once, so the returned reference stays valid whatever hash is
    // asked for.
    static const TypeMetaData unregistered{};
    const auto& types = typeRegistry().m_types;
    const auto found = types.find(hash);
    return found == types.end() ? unregistered : found->second;
}

namespace {

// The types of this file, the vector types and the entity handle (registered here
// because this file is linked into every program that registers anything);
// everything else is registered next to the code that defines it.
bool registerCoreTypes() {
    registerTypeMetaData<ObjectMetaData>(
        "ObjectMetaData", {memberMetaData<std::string>("m_name", offsetof(ObjectMetaData, m_name)),
                           memberMetaData<std::uint64_t>("m_offset", offsetof(ObjectMetaData, m_offset)),
                           memberMetaData<std::type_index>("m_type", offsetof(ObjectMetaData, m_type))});
    registerTypeMetaData<glm::vec2>("glm_vec2", vectorMemberMetaData<glm::vec2>());
    registerTypeMetaData<glm::vec3>("glm_vec3", vectorMemberMetaData<glm::vec3>());
    registerTypeMetaData<glm::vec4>("glm_vec4", vectorMemberMetaData<glm::vec4>());
    registerTypeMetaData<glm::bvec4>("glm_bvec4", vectorMemberMetaData<glm::bvec4>());
    registerTypeMetaData<glm::u16vec4>("glm_u16vec4", vectorMemberMetaData<glm::u16vec4>());
    registerTypeMetaData<glm::u16vec2>("glm_u16vec2", vectorMemberMetaData<glm::u16vec2>());
    registerTypeMetaData<Core::EntityHandle>(
        "EntityHandle",
        {memberMetaData<std::optional<Core::EntityId>>("m_id", offsetof(Core::EntityHandle, m_id))});
    return true;
}

[[maybe_unused]] const bool coreTypesRegistered = registerCoreTypes();

}  // namespace
