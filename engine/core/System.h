// The bases of every system. The runner holds systems as StaticSystem and calls
// run(phase) once per phase; the status says whether to go on.
//   System<Ts...>        binds the container of each listed component type once, at
//                        construction, and keeps the entity manager. A derived system
//                        reaches a bound container with table<T>() (a reference) or
//                        tablePtr<T>() (the shared pointer), and the manager with
//                        entityManager().
//   SimpleSystem<Fn, A...> a free function with bound arguments, run in one phase.
//   makeSimpleSystem(fn, phase, args...) builds one as shared_ptr<StaticSystem>.
#pragma once

#include "engine/core/ComponentContainer.h"
#include "engine/core/EntityManager.h"
#include "engine/core/Types.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>

namespace Core {

enum class SystemStatus : std::int32_t {
    Continue = 0,
    // Go on; the system was already initialised (phase 0 run a second time).
    AlreadyInitialized = 1,
    Stop = 2,
};

class StaticSystem {
public:
    virtual ~StaticSystem() = default;
    virtual SystemStatus run(Phase phase) = 0;
    // A constant display name such as "Transform System".
    virtual const char* name() const = 0;
};

template<class... Ts>
class System : public StaticSystem {
public:
    // Throws std::runtime_error "Table could not be found! Use an auto table type"
    // when a listed component type has no container yet: register containers first.
    explicit System(std::shared_ptr<EntityManager> manager)
        : m_entityManager(std::move(manager)), m_tables{m_entityManager->template getTable<Ts>()...}
    {
    }

    template<class T>
    ComponentContainer<T>& table() const
    {
        return *std::get<std::shared_ptr<ComponentContainer<T>>>(m_tables);
    }

    template<class T>
    const std::shared_ptr<ComponentContainer<T>>& tablePtr() const
    {
        return std::get<std::shared_ptr<ComponentContainer<T>>>(m_tables);
    }

    const std::shared_ptr<EntityManager>& entityManager() const { return m_entityManager; }

protected:
    // Declared first so it is destroyed last: releasing a container may destroy
    // components whose owning handles call back into the manager.
    std::shared_ptr<EntityManager> m_entityManager;
    std::tuple<std::shared_ptr<ComponentContainer<Ts>>...> m_tables;
};

template<class Fn, class... Args>
class SimpleSystem final : public StaticSystem {
public:
    SimpleSystem(Fn function, Phase phase, Args... arguments)
        : m_arguments(std::move(arguments)...), m_function(function), m_phase(phase)
    {
    }

    // The bound arguments are handed over as lvalues: a by-value parameter gets a
    // copy, a reference parameter the bound object itself.
    SystemStatus run(Phase phase) override
    {
        if (phase != m_phase) {
            return SystemStatus::Continue;
        }
        return std::apply(m_function, m_arguments);
    }

    const char* name() const override { return "SimpleSystem"; }

private:
    std::tuple<Args...> m_arguments;
    Fn m_function;
    Phase m_phase;
};

template<class Fn, class... Args>
std::shared_ptr<StaticSystem> makeSimpleSystem(Fn function, Phase phase, Args... arguments)
{
    return std::make_shared<SimpleSystem<Fn, Args...>>(function, phase, std::move(arguments)...);
}

} // namespace Core
