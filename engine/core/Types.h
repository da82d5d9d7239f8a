// The scalar vocabulary of the engine: entity ids, type hashes and phase numbers.
// One alias per concept, so a std::any holding an id always holds the same type.
#pragma once

#include <typeinfo>

namespace Core {

using EntityId = unsigned long long;
using TypeHash = unsigned long long;
using Phase = unsigned long long;

// The key of a component type in the entity manager and of a type-erased value:
// the hash code of the type's run-time identity, widened to 64 bits. Kept once per
// type: the library hashes the type's name afresh on every hash_code() call.
template<class T>
TypeHash typeHashOf()
{
    static const TypeHash hash = static_cast<TypeHash>(typeid(T).hash_code());
    return hash;
}

// The numbered phases the runner calls systems with.
namespace Phases {
constexpr Phase Initialize = 0;
constexpr Phase AfterFirstLoad = 1;
constexpr Phase FrameStart = 2;
constexpr Phase Update = 3;
constexpr Phase Render = 4;
constexpr Phase Present = 5;
constexpr Phase Shutdown = 6;
} // namespace Phases

} // namespace Core
