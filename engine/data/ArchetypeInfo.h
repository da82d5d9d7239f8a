// Record types: how one kind of JSON record is read into its stored Read value (the
// archetype), written back, and made into a fresh Out value on every request. A
// transform is the same for a record that changes an instance a scene node has made.
// Both travel type-erased (std::any); the builders below wrap typed functions into the
// uniform adapters the ArchetypeManager calls.
//
// Registering a record type from any subsystem, for example a component of its own:
//
//   struct Health { float m_points = 0.0f; };
//
//   Health readHealth(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
//   {
//       return Health{data.at("Points").get<float>()};
//   }
//
//   archetypeManager.registerType("C: Health",
//       archetypeInfoBuilder<Health, Health>(readHealth, writeNothing<Health>, makeCopy<Health>));
//   entityManager.getOrCreateTable<Core::ComponentTable<Health>>();   // entity data needs the container
//
// Entity data then takes {"Health": {"Points": 3}}. A make that needs a system passes it as
// the registration context (kept alive as long as the record type is registered):
//
//   archetypeInfoBuilder<GL::GraphicsComponentRead, GL::GraphicsComponent, std::shared_ptr<GL::GraphicsSystem>>(
//       readGraphicsComponent, writeNothing<GL::GraphicsComponentRead, std::shared_ptr<GL::GraphicsSystem>>,
//       makeGraphicsComponent, graphicsSystem);
//
// A component make that needs its owning entity takes Core::EntityId as the fourth template
// argument; the "Entity" make hands every component the new entity's id.
#pragma once

#include "engine/core/Types.h"

#include <any>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

class ArchetypeManager;

// One record type, copyable; the manager keeps one per registered name.
struct ArchetypeInfo {
    std::size_t m_readType = 0;
    std::size_t m_outType = 0;
    std::function<std::any(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                           std::any& context)>
        m_read;
    std::function<void(nlohmann::json& out, const std::any& value, ArchetypeManager& manager,
                       const std::string& name, std::any& context)>
        m_write;
    std::function<std::any(const std::any& value, ArchetypeManager& manager, std::any& context,
                           std::any& instanceContext)>
        m_make;
    std::function<void*(std::any&)> m_readAccessor;
    std::function<void*(std::any&)> m_outAccessor;
    // The registration context; a std::monostate when the record type has none.
    std::any m_context;
};

// One transform: changes an instance of type m_outType in place.
struct ArchetypeTransformData {
    std::size_t m_readType = 0;
    std::size_t m_outType = 0;
    std::function<std::any(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                           std::any& context)>
        m_read;
    std::function<void(nlohmann::json& out, const std::any& value, ArchetypeManager& manager,
                       const std::string& name, std::any& context)>
        m_write;
    std::function<void(const std::any& value, std::any& instance, ArchetypeManager& manager, std::any& context)>
        m_apply;
    std::function<void*(std::any&)> m_readAccessor;
    std::function<void*(std::any&)> m_outAccessor;
    std::any m_context;
};

template<class Read, class Ctx1>
using RecordReadFunction =
    std::function<Read(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name, Ctx1& context)>;

template<class Read, class Ctx1>
using RecordWriteFunction = std::function<void(nlohmann::json& out, const Read& value, ArchetypeManager& manager,
                                               const std::string& name, Ctx1& context)>;

template<class Read, class Out, class Ctx1, class Ctx2>
using RecordMakeFunction =
    std::function<Out(const Read& value, ArchetypeManager& manager, Ctx1& context, Ctx2& instanceContext)>;

template<class Read, class Out, class Ctx>
using TransformApplyFunction =
    std::function<void(const Read& value, Out& instance, ArchetypeManager& manager, Ctx& context)>;

// The shared write function of every record type that is never written back.
template<class Read, class Ctx1 = std::monostate>
void writeNothing(nlohmann::json&, const Read&, ArchetypeManager&, const std::string&, Ctx1&)
{
}

// The make of a plain component record: every instance is a copy of the read value.
template<class T, class Ctx1 = std::monostate, class Ctx2 = std::monostate>
T makeCopy(const T& value, ArchetypeManager&, Ctx1&, Ctx2&)
{
    return value;
}

// The read of a tag component: the JSON value is ignored entirely.
template<class T, class Ctx1 = std::monostate>
T readDefault(const nlohmann::json&, ArchetypeManager&, const std::string&, Ctx1&)
{
    return T{};
}

namespace ArchetypeDetail {

// Keeps the builders' function parameters out of template deduction: the types come from
// the explicit template arguments (or the context argument), and plain functions, function
// templates such as writeNothing<T> and lambdas all convert to them.
template<class T>
struct NotDeduced {
    using type = T;
};
template<class T>
using NotDeducedType = typename NotDeduced<T>::type;

// Address of the value held by an any when it holds exactly T; null otherwise.
template<class T>
void* accessorOf(std::any& value)
{
    return std::any_cast<T>(&value);
}

template<class T>
const T& heldValue(const std::any& value)
{
    const T* held = std::any_cast<T>(&value);
    if (held == nullptr) {
        throw std::bad_any_cast();
    }
    return *held;
}

// A context the typed function takes by reference. An empty context type is never read,
// so any holder will do; any other kind must be present.
template<class Ctx>
Ctx& contextOf(std::any& context, const char* whatIsMissing)
{
    if (Ctx* held = std::any_cast<Ctx>(&context)) {
        return *held;
    }
    if constexpr (std::is_same_v<Ctx, std::monostate>) {
        static std::monostate none;
        return none;
    } else {
        throw std::runtime_error(whatIsMissing);
    }
}

template<class Ctx>
Ctx& registrationContextOf(std::any& context)
{
    return contextOf<Ctx>(context, "Record type was registered with a context of another type");
}

template<class Ctx>
Ctx& instanceContextOf(std::any& context)
{
    if constexpr (std::is_same_v<Ctx, Core::EntityId>) {
        // A component record made outside an entity: as a scene node, a child node or a direct
        // getArchetype call. Without its entity it has nothing to attach to.
        return contextOf<Ctx>(context,
                              "This component record needs its owning entity: list it inside entity data "
                              "instead of making it directly or as a scene node");
    } else {
        return contextOf<Ctx>(context, "Record needs an instance context that was not given");
    }
}

template<class Function>
void requireFunction(const Function& function)
{
    if (!function) {
        throw std::bad_function_call();
    }
}

} // namespace ArchetypeDetail

template<class Read, class Out, class Ctx1 = std::monostate, class Ctx2 = std::monostate>
ArchetypeInfo archetypeInfoBuilder(ArchetypeDetail::NotDeducedType<RecordReadFunction<Read, Ctx1>> read,
                                   ArchetypeDetail::NotDeducedType<RecordWriteFunction<Read, Ctx1>> write,
                                   ArchetypeDetail::NotDeducedType<RecordMakeFunction<Read, Out, Ctx1, Ctx2>> make,
                                   Ctx1 context = Ctx1{})
{
    ArchetypeInfo info;
    info.m_readType = typeid(Read).hash_code();
    info.m_outType = typeid(Out).hash_code();
    info.m_read = [read = std::move(read)](const nlohmann::json& data, ArchetypeManager& manager,
                                           const std::string& name, std::any& anyContext) -> std::any {
        ArchetypeDetail::requireFunction(read);
        return std::any(read(data, manager, name, ArchetypeDetail::registrationContextOf<Ctx1>(anyContext)));
    };
    info.m_write = [write = std::move(write)](nlohmann::json& out, const std::any& value, ArchetypeManager& manager,
                                              const std::string& name, std::any& anyContext) {
        ArchetypeDetail::requireFunction(write);
        write(out, ArchetypeDetail::heldValue<Read>(value), manager, name,
              ArchetypeDetail::registrationContextOf<Ctx1>(anyContext));
    };
    info.m_make = [make = std::move(make)](const std::any& value, ArchetypeManager& manager, std::any& anyContext,
                                           std::any& instanceContext) -> std::any {
        ArchetypeDetail::requireFunction(make);
        return std::any(make(ArchetypeDetail::heldValue<Read>(value), manager,
                             ArchetypeDetail::registrationContextOf<Ctx1>(anyContext),
                             ArchetypeDetail::instanceContextOf<Ctx2>(instanceContext)));
    };
    info.m_readAccessor = &ArchetypeDetail::accessorOf<Read>;
    info.m_outAccessor = &ArchetypeDetail::accessorOf<Out>;
    info.m_context = std::any(std::move(context));
    return info;
}

template<class Read, class Out, class Ctx = std::monostate>
ArchetypeTransformData archetypeTransformBuilder(ArchetypeDetail::NotDeducedType<RecordReadFunction<Read, Ctx>> read,
                                                 ArchetypeDetail::NotDeducedType<RecordWriteFunction<Read, Ctx>> write,
                                                 ArchetypeDetail::NotDeducedType<TransformApplyFunction<Read, Out, Ctx>> apply,
                                                 Ctx context = Ctx{})
{
    ArchetypeTransformData transform;
    transform.m_readType = typeid(Read).hash_code();
    transform.m_outType = typeid(Out).hash_code();
    transform.m_read = [read = std::move(read)](const nlohmann::json& data, ArchetypeManager& manager,
                                                const std::string& name, std::any& anyContext) -> std::any {
        ArchetypeDetail::requireFunction(read);
        return std::any(read(data, manager, name, ArchetypeDetail::registrationContextOf<Ctx>(anyContext)));
    };
    transform.m_write = [write = std::move(write)](nlohmann::json& out, const std::any& value,
                                                   ArchetypeManager& manager, const std::string& name,
                                                   std::any& anyContext) {
        ArchetypeDetail::requireFunction(write);
        write(out, ArchetypeDetail::heldValue<Read>(value), manager, name,
              ArchetypeDetail::registrationContextOf<Ctx>(anyContext));
    };
    transform.m_apply = [apply = std::move(apply)](const std::any& value, std::any& instance, ArchetypeManager& manager,
                                                   std::any& anyContext) {
        ArchetypeDetail::requireFunction(apply);
        Out* target = std::any_cast<Out>(&instance);
        if (target == nullptr) {
            throw std::bad_any_cast();
        }
        apply(ArchetypeDetail::heldValue<Read>(value), *target, manager,
              ArchetypeDetail::registrationContextOf<Ctx>(anyContext));
    };
    transform.m_readAccessor = &ArchetypeDetail::accessorOf<Read>;
    transform.m_outAccessor = &ArchetypeDetail::accessorOf<Out>;
    transform.m_context = std::any(std::move(context));
    return transform;
}
