// The entity store: hands out entity ids (freed ids first), knows which are alive,
// owns one component container per component type (keyed by type hash) and keeps a
// registry of the handles made for each id. Destroying an entity removes its
// components from every container and empties every handle that still names it.
//
// Container lookup:
//   getTable<T>()            the container of component T; std::runtime_error
//                            "Table could not be found! Use an auto table type" if none.
//   table<T>()               the same container by reference, for a lookup per call in
//                            hot code (no shared pointer copied); throws the same.
//   get<T>(id)               the id's T, as table<T>().getRef(id) gives it (same errors),
//                            a dense table read inline: the cheapest read per call.
//   getOrCreateTable<C>()    C is a container class (ComponentTable<T>, ...): the
//                            container of T whatever its kind, creating an empty C if none.
//   addTable(container)      registers a container unless T already has one (first wins).
//   findTable(hash)          by type hash, for type-erased callers; null if none.
//   getTable(hash)           by type hash; throws like getTable<T>().
//   tables()                 the whole map, type hash to container.
#pragma once

#include "engine/core/ComponentContainer.h"
#include "engine/core/FreeIdList.h"
#include "engine/core/PresenceMarks.h"
#include "engine/core/Types.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Core {

class EntityManager;

namespace Detail {
// A small number per component type, handed out in first-use order, that indexes each
// manager's list of containers so a typed lookup needs no hashing.
constexpr std::size_t UnassignedTableSlot = ~std::size_t{0};
// Constant-initialised: a lookup reads it with one plain load (no guard to test) and
// no static initialiser can run before it.
template<class T>
inline std::atomic<std::size_t> tableSlotOfType{UnassignedTableSlot};
// Numbers the type on its first use; when threads race, the first number stored wins.
std::size_t assignTableSlot(std::atomic<std::size_t>& slot);

template<class T>
std::size_t tableSlotOf()
{
    const std::size_t slot = tableSlotOfType<T>.load(std::memory_order_relaxed);
    return slot != UnassignedTableSlot ? slot : assignTableSlot(tableSlotOfType<T>);
}
} // namespace Detail

// A shared reference to one entity. Made only by EntityManager::makeHandle and held
// only in std::shared_ptr: copies of the pointer are copies of the one handle. When
// the last copy goes, an owning handle that still names an id destroys that entity.
// Clear m_owning right after makeHandle to hold an entity without owning it.
struct EntityHandle {
    EntityHandle(std::optional<EntityId> id, EntityManager* manager) : m_id(id), m_manager(manager) {}
    ~EntityHandle();

    EntityHandle(const EntityHandle&) = delete;
    EntityHandle& operator=(const EntityHandle&) = delete;

    // Empty when made for an id that was not alive, and emptied when the entity dies.
    std::optional<EntityId> m_id;
    // Not owning: the manager outlives every handle in a well-ordered program.
    EntityManager* m_manager;
    bool m_owning = true;
};

class EntityManager {
public:
    using TableMap = std::unordered_map<TypeHash, std::shared_ptr<StaticComponentContainer>>;

    // Ascending walk over the alive ids. Reads the manager afresh at every step, so
    // entities may be created or destroyed inside the loop: a destroyed id not yet
    // reached is skipped, a new id above the current one is visited. Long runs of dead
    // ids, as a store has after a large scene was unloaded, are passed over through
    // presence marks rather than id by id.
    //   for (Core::EntityId id : Core::EntityManager::AliveIterator(manager)) ...
    class AliveIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityId;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntityId*;
        using reference = const EntityId&;

        explicit AliveIterator(const EntityManager& manager);
        explicit AliveIterator(const std::shared_ptr<EntityManager>& manager);
        explicit AliveIterator(const EntityManager* manager);

        AliveIterator begin() const;
        AliveIterator end() const;

        const EntityId& operator*() const { return m_current; }
        AliveIterator& operator++();
        AliveIterator operator++(int);

        bool operator==(const AliveIterator& other) const;
        bool operator!=(const AliveIterator& other) const { return !(*this == other); }

    private:
        void settle();

        const EntityManager* m_manager;
        EntityId m_current = 0;
        bool m_finished = false;
    };

    EntityManager() = default;
    // Empties every container while the manager is still whole, so no component
    // destructor reaches a manager that is half destroyed.
    ~EntityManager();

    EntityManager(const EntityManager&) = delete;
    EntityManager& operator=(const EntityManager&) = delete;

    // Creation and destruction are defined below, inline: scene loads, spawners and
    // shutdowns call them in bulk.
    EntityId createEntity();
    // Ends an alive entity; ids not handed out or not alive are left alone.
    // Re-entrant: removing a component may destroy the entities it owns.
    void destroyEntity(EntityId id);
    // A new owning handle: registered when the id is alive, empty otherwise.
    std::shared_ptr<EntityHandle> makeHandle(EntityId id);
    // Shutdown: forgets every handle, detaches every container, then empties the
    // detached containers. Ids stay as they are; the manager stays usable.
    void clear();

    bool isAlive(EntityId id) const { return id < m_alive.size() && m_alive[id] == Liveness::Alive; }
    // The lowest id never handed out.
    EntityId nextId() const { return m_nextId; }
    // Registry entries under an id (expired handles included until pruned).
    std::size_t handleEntryCount(EntityId id) const { return m_handles.count(id); }

    template<class T>
    std::shared_ptr<ComponentContainer<T>> getTable() const;
    // Valid while the manager keeps the container: until clear() or its destruction.
    template<class T>
    ComponentContainer<T>& table() const;
    template<class T>
    T& get(EntityId id) const;

    template<class Container>
    std::shared_ptr<ComponentContainer<typename Container::ComponentType>> getOrCreateTable();

    // addTable(container) takes T from the container; addTable<T>(container) also works.
    template<class T = void, class Container>
    void addTable(std::shared_ptr<Container> table);

    std::shared_ptr<StaticComponentContainer> findTable(TypeHash hash) const;
    std::shared_ptr<StaticComponentContainer> getTable(TypeHash hash) const;
    const TableMap& tables() const { return m_tables; }

private:
    [[noreturn]] static void throwMissingTable();
    // Empties every handle registered under a dead id and forgets them.
    void releaseHandles(EntityId id);
    template<class Component>
    void registerTable(std::shared_ptr<ComponentContainer<Component>> table)
    {
        StaticComponentContainer* dense = dynamic_cast<ComponentTable<Component>*>(table.get());
        registerTable(typeHashOf<Component>(), Detail::tableSlotOf<Component>(), std::move(table), dense);
    }
    void registerTable(TypeHash hash, std::size_t slot, std::shared_ptr<StaticComponentContainer> table,
                       StaticComponentContainer* dense);
    const std::shared_ptr<StaticComponentContainer>* findSlot(std::size_t slot) const
    {
        return slot < m_tablesBySlot.size() && m_tablesBySlot[slot] ? &m_tablesBySlot[slot] : nullptr;
    }
    // get<T>() when its inline case does not apply; out of line and marked cold, so a
    // caller's loop keeps its values in registers around the rare call.
    template<class T>
    [[gnu::cold, gnu::noinline]] T& getThroughInterface(EntityId id) const
    {
        return table<T>().getRef(id);
    }

    // A byte, not a bit, keeps the test and the store to one instruction each; an
    // enum, not a char, tells the compiler that a store to it changes no other member.
    enum class Liveness : unsigned char { Dead, Alive };
    // One flag per id ever handed out, so its length is m_nextId.
    std::vector<Liveness> m_alive;
    // Every alive id is marked, for the alive walk.
    PresenceMarks m_aliveMarks;
    // Freed ids come back in the order they always have (a plain unordered set's),
    // without a node or a hash per id.
    FreeIdList m_freeIds;
    EntityId m_nextId = 0;
    TableMap m_tables;
    // The same containers in registration order: the destroy sweep walks this by
    // index, so it stays valid if a container is registered during the sweep.
    std::vector<StaticComponentContainer*> m_tableOrder;
    // The same containers by Detail::tableSlotOf<T>(), for the typed lookups.
    std::vector<std::shared_ptr<StaticComponentContainer>> m_tablesBySlot;
    // Beside it, the same slot's container when it is a dense table, else null.
    std::vector<StaticComponentContainer*> m_denseBySlot;
    std::unordered_multimap<EntityId, std::weak_ptr<EntityHandle>> m_handles;
    // Set for an id while m_handles may hold entries under it.
    std::vector<bool> m_hadHandle;
};

inline EntityId EntityManager::createEntity()
{
    if (m_freeIds.empty()) {
        m_aliveMarks.cover(m_nextId + 1);
        m_aliveMarks.mark(m_nextId);
        m_alive.push_back(Liveness::Alive);
        return m_nextId++;
    }
    const EntityId id = m_freeIds.pop();
    m_alive[id] = Liveness::Alive;
    m_aliveMarks.mark(id);
    return id;
}

inline void EntityManager::destroyEntity(EntityId id)
{
    // An id never handed out or already dead has nothing to end; touching it would
    // put a never-issued id into the free list.
    if (!isAlive(id)) {
        return;
    }
    m_alive[id] = Liveness::Dead;
    m_freeIds.push(id);

    // Removing a component may destroy further entities (a parent's owning child
    // handles), re-entering here; the index loop holds no iterator across that. An
    // empty container cannot hold the id: it is skipped without a call.
    for (std::size_t index = 0; index < m_tableOrder.size(); ++index) {
        StaticComponentContainer* table = m_tableOrder[index];
        if (table->mayHoldComponents()) {
            table->remove(id);
        }
    }

    // Most entities never get a handle: their registry lookup is skipped.
    if (id < m_hadHandle.size() && m_hadHandle[id]) {
        releaseHandles(id);
    }
}

template<class T>
std::shared_ptr<ComponentContainer<T>> EntityManager::getTable() const
{
    const std::shared_ptr<StaticComponentContainer>* found = findSlot(Detail::tableSlotOf<T>());
    if (found == nullptr) {
        throwMissingTable();
    }
    // Safe: a container is stored only under its own component type.
    return std::static_pointer_cast<ComponentContainer<T>>(*found);
}

template<class T>
ComponentContainer<T>& EntityManager::table() const
{
    const std::shared_ptr<StaticComponentContainer>* found = findSlot(Detail::tableSlotOf<T>());
    if (found == nullptr) {
        throwMissingTable();
    }
    return static_cast<ComponentContainer<T>&>(**found);
}

template<class T>
T& EntityManager::get(EntityId id) const
{
    // Inline only the common case: the type numbered, its container a dense table that
    // holds the id. Everything else (and every error) goes through the interface.
    const std::size_t slot = Detail::tableSlotOfType<T>.load(std::memory_order_relaxed);
    if (slot < m_denseBySlot.size() && m_denseBySlot[slot] != nullptr) {
        auto* dense = static_cast<ComponentTable<T>*>(m_denseBySlot[slot]);
        if (T* component = dense->find(id)) {
            return *component;
        }
    }
    return getThroughInterface<T>(id);
}

template<class Container>
std::shared_ptr<ComponentContainer<typename Container::ComponentType>> EntityManager::getOrCreateTable()
{
    using Component = typename Container::ComponentType;
    static_assert(std::is_base_of_v<ComponentContainer<Component>, Container>,
                  "getOrCreateTable takes a container class such as ComponentTable<T>");
    if (const std::shared_ptr<StaticComponentContainer>* found = findSlot(Detail::tableSlotOf<Component>())) {
        return std::static_pointer_cast<ComponentContainer<Component>>(*found);
    }
    std::shared_ptr<ComponentContainer<Component>> table = std::make_shared<Container>();
    registerTable(table);
    return table;
}

template<class T, class Container>
void EntityManager::addTable(std::shared_ptr<Container> table)
{
    using Component = std::conditional_t<std::is_void_v<T>, typename Container::ComponentType, T>;
    static_assert(std::is_base_of_v<ComponentContainer<Component>, Container>,
                  "addTable takes a container of the named component type");
    if (!table || m_tables.count(typeHashOf<Component>()) != 0) {
        return;
    }
    registerTable(std::shared_ptr<ComponentContainer<Component>>(std::move(table)));
}

} // namespace Core
