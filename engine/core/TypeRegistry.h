// The members of registered types: for each type its run-time name and, per
// member, the name, byte offset and type, so that tools can show and edit any
// registered object member by member. Each type is registered by a static object
// placed with the type:
//
//   const bool transformRegistered = registerTypeMetaData<Transform>("Transform", {
//       memberMetaData<glm::vec2>("m_pos", offsetof(Transform, m_pos)), ...});
//
// Put such an object in a .cpp that the program certainly links (one holding code
// that is called): the linker leaves out a library's object files nobody refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Types.h"

struct ObjectMetaData {
    std::string m_name;
    std::uint64_t m_offset;
    std::type_index m_type;
};

struct TypeMetaData {
    std::string m_name;  // as the run-time type information reports it
    std::vector<ObjectMetaData> m_members;  // in registration order
};

struct TypeRegistry {
    std::unordered_map<Core::TypeHash, TypeMetaData> m_types;
    std::unordered_map<std::string, Core::TypeHash> m_names;  // friendly name to type hash
};

// Built on first use, so registrations running in any static initialiser find it.
TypeRegistry& typeRegistry();

// Stores the record under the hash and the friendly name unless each key is
// already present: the first entry of a key is kept. Returns whether the type's
// record was stored.
bool registerTypeMetaData(Core::TypeHash hash, const char* typeName, const std::string& friendlyName,
                          std::vector<ObjectMetaData> members);

// Whether a record is stored under the hash.
bool hasTypeMetaData(Core::TypeHash hash);

// The record stored under the hash; for a type without one, a record with no name and
// no members, so that callers walking the members find nothing to show.
const TypeMetaData& getTypeMetaData(Core::TypeHash hash);

template <class T>
bool registerTypeMetaData(const std::string& friendlyName, std::vector<ObjectMetaData> members) {
    return registerTypeMetaData(Core::typeHashOf<T>(), typeid(T).name(), friendlyName, std::move(members));
}

template <class Member>
ObjectMetaData memberMetaData(std::string name, std::size_t offset) {
    return ObjectMetaData{std::move(name), offset, std::type_index(typeid(Member))};
}

// The members of a glm vector: "0", "1", ... each of the component type, at
// index times the component size.
template <class Vector>
std::vector<ObjectMetaData> vectorMemberMetaData() {
    using Component = typename Vector::value_type;
    std::vector<ObjectMetaData> members;
    for (int index = 0; index < Vector::length(); ++index) {
        members.push_back(memberMetaData<Component>(std::to_string(index), index * sizeof(Component)));
    }
    return members;
}
