// Component containers: every component of one type lives in one container that
// maps entity ids to values. Three kinds share one virtual interface:
//   ComponentTable<T>       dense, a vector of optional values indexed by id;
//   ComponentSparseTable<T> a hash map from id to value;
//   ComponentSlotTable<T>   a vector of {id, optional value} slots kept in order, each
//                           id on at most one slot, freed slots reused.
// A pointer or reference from get/getRef stays valid until a component is added to
// the same container (dense and slot tables may move their storage when they grow).
#pragma once

#include "engine/core/PresenceMarks.h"
#include "engine/core/Types.h"

#include <any>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Core {

// The untyped root: what the entity manager, the entity builder and the editor need
// without knowing the component type.
class StaticComponentContainer {
public:
    explicit StaticComponentContainer(TypeHash typeHash) : m_typeHash(typeHash) {}
    virtual ~StaticComponentContainer() = default;

    StaticComponentContainer(const StaticComponentContainer&) = delete;
    StaticComponentContainer& operator=(const StaticComponentContainer&) = delete;

    TypeHash getTypeHash() const { return m_typeHash; }
    // False only when the container certainly holds no component: the entity store's
    // destroy sweep then skips it without a call. The engine's kinds keep an exact
    // count; a kind that does not is always asked.
    bool mayHoldComponents() const { return m_componentCount != 0; }

    // Removes the id's component if it has one; destroys the value.
    virtual void remove(EntityId id) = 0;
    // The address of the id's component, or empty.
    virtual std::optional<void*> getAny(EntityId id) = 0;
    virtual TypeHash typeHash() const = 0;
    // The component type's name as its run-time identity gives it.
    virtual std::string typeName() const = 0;
    // Stores a copy of the T held by the value; std::bad_any_cast (nothing stored)
    // when it holds anything else or nothing.
    virtual void setFromAny(EntityId id, std::any& value) = 0;
    virtual void setFromAny(EntityId id, const std::any& value) = 0;
    virtual bool canDefaultConstruct() const = 0;
    // Gives the id a default-made component when it has none; a component it has is
    // kept, in every kind. Does nothing for types without a default constructor.
    virtual void emplaceDefault(EntityId id) = 0;
    // Destroys every component. The container is consistent again before any
    // component destructor runs, so destructors may reach back into it.
    virtual void clear() = 0;

protected:
    static constexpr std::size_t UncountedComponents = ~std::size_t{0};
    // The number of stored components, kept by each kind as it adds and removes; a
    // removal lowers it before the removed value's destructor runs.
    std::size_t m_componentCount = UncountedComponents;

private:
    TypeHash m_typeHash;
};

// The typed interface every container kind answers.
template<class T>
class ComponentContainer : public StaticComponentContainer {
public:
    using ComponentType = T;
    using Visitor = std::function<bool(EntityId, T&)>;
    using ConstVisitor = std::function<bool(EntityId, const T&)>;

    ComponentContainer() : StaticComponentContainer(typeHashOf<T>()) {}

    std::optional<void*> getAny(EntityId id) override
    {
        std::optional<T*> component = get(id);
        if (!component) {
            return std::nullopt;
        }
        return static_cast<void*>(*component);
    }

    TypeHash typeHash() const override { return typeHashOf<T>(); }
    std::string typeName() const override { return typeid(T).name(); }

    void setFromAny(EntityId id, std::any& value) override { set(id, std::any_cast<T>(value)); }
    void setFromAny(EntityId id, const std::any& value) override { set(id, std::any_cast<T>(value)); }

    bool canDefaultConstruct() const override { return std::is_default_constructible_v<T>; }

    // Calls the visitor with every stored component in the kind's order and stops
    // after the first call that returns true. The visitor may change its component,
    // remove components (its own included) and touch other containers; a component
    // added to this container during the walk may or may not be visited.
    virtual void forEach(Visitor visitor) = 0;
    virtual void forEach(ConstVisitor visitor) const = 0;
    // A lambda (anything but a std::function) lands here: the same walk on a copy of
    // the visitor, as a std::function would hold, but a dense table calls it inline
    // instead of through a std::function per component.
    template<class Visit>
    void forEach(Visit visitor)
    {
        each(visitor);
    }
    template<class Visit>
    void forEach(Visit visitor) const
    {
        each(visitor);
    }

    virtual std::optional<T*> get(EntityId id) = 0;
    virtual std::optional<const T*> get(EntityId id) const = 0;
    virtual bool has(EntityId id) const = 0;
    // The id's component; std::runtime_error "Couldn't Find Component" when it has none.
    virtual T& getRef(EntityId id) = 0;
    virtual const T& getRef(EntityId id) const = 0;
    // Stores the value as the id's component, replacing any it has.
    virtual void set(EntityId id, T&& value) = 0;
    virtual void set(EntityId id, const T& value) = 0;
    // Adds a component for an id that has none. Callers ask first; for an id that
    // has one, dense and slot tables replace it and a sparse table keeps it, and no
    // kind ever keeps two entries for one id.
    virtual void insert(EntityId id, T value) = 0;

    std::optional<T*> tryGet(EntityId id) { return get(id); }
    std::optional<const T*> tryGet(EntityId id) const { return get(id); }

    // forEach for hot loops: the same walk, order and rules, but a dense table calls
    // the visitor inline instead of through a std::function. The visitor returns bool.
    template<class Visit>
    void each(Visit&& visitor);
    template<class Visit>
    void each(Visit&& visitor) const;

protected:
    [[noreturn]] static void throwMissingComponent()
    {
        throw std::runtime_error("Couldn't Find Component");
    }
};

// Dense: one optional entry per id up to the highest id ever stored. Constant-time
// access; the length never shrinks. A walk passes over long empty stretches through
// presence marks, so it costs what the table holds, not its length.
template<class T>
class ComponentTable final : public ComponentContainer<T> {
public:
    using Visitor = typename ComponentContainer<T>::Visitor;
    using ConstVisitor = typename ComponentContainer<T>::ConstVisitor;
    using ComponentContainer<T>::forEach;

    ComponentTable() { this->m_componentCount = 0; }

    void remove(EntityId id) override
    {
        if (id >= m_components.size() || !m_components[id]) {
            return;
        }
        // Move the value out first: its destructor may destroy other entities,
        // which remove their own entries from this table.
        [[maybe_unused]] std::optional<T> removed = std::move(m_components[id]);
        m_components[id].reset();
        --this->m_componentCount;
    }

    void emplaceDefault(EntityId id) override
    {
        if constexpr (std::is_default_constructible_v<T>) {
            if (has(id)) {
                return;
            }
            grow(id);
            m_components[id].emplace();
            m_marks.mark(id);
            ++this->m_componentCount;
        }
    }

    void clear() override
    {
        [[maybe_unused]] std::vector<std::optional<T>> removed = std::move(m_components);
        m_components.clear();
        m_marks.clear();
        this->m_componentCount = 0;
    }

    void forEach(Visitor visitor) override { walk(visitor); }
    void forEach(ConstVisitor visitor) const override { walk(visitor); }

    template<class Visit>
    void walk(Visit& visitor)
    {
        walkTable(*this, visitor);
    }

    template<class Visit>
    void walk(Visit& visitor) const
    {
        walkTable(*this, visitor);
    }

    // get without the virtual call and the optional: the id's component or null.
    T* find(EntityId id) { return id < m_components.size() && m_components[id] ? &*m_components[id] : nullptr; }
    const T* find(EntityId id) const
    {
        return id < m_components.size() && m_components[id] ? &*m_components[id] : nullptr;
    }

    std::optional<T*> get(EntityId id) override
    {
        if (!has(id)) {
            return std::nullopt;
        }
        return &*m_components[id];
    }

    std::optional<const T*> get(EntityId id) const override
    {
        if (!has(id)) {
            return std::nullopt;
        }
        return &*m_components[id];
    }

    bool has(EntityId id) const override { return id < m_components.size() && m_components[id].has_value(); }

    T& getRef(EntityId id) override
    {
        if (!has(id)) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return *m_components[id];
    }

    const T& getRef(EntityId id) const override
    {
        if (!has(id)) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return *m_components[id];
    }

    // GCC 12 at -O3 reports a disengaged std::optional member of T (AnimationComponent's
    // frame list) as "maybe uninitialized" when these move it; a false positive of that
    // compiler, silenced here where it arises rather than in every file that stores one.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    void set(EntityId id, T&& value) override
    {
        if (id >= m_components.size()) {
            // The value may live in this table (a component copied to a new id):
            // take it out before growing moves the storage.
            T taken(std::move(value));
            grow(id);
            m_components[id] = std::move(taken);
            m_marks.mark(id);
            ++this->m_componentCount;
            return;
        }
        const bool added = !m_components[id].has_value();
        m_components[id] = std::move(value);
        if (added) {
            m_marks.mark(id);
            ++this->m_componentCount;
        }
    }

    void set(EntityId id, const T& value) override
    {
        if (id >= m_components.size()) {
            T copy(value);
            grow(id);
            m_components[id] = std::move(copy);
            m_marks.mark(id);
            ++this->m_componentCount;
            return;
        }
        const bool added = !m_components[id].has_value();
        m_components[id] = value;
        if (added) {
            m_marks.mark(id);
            ++this->m_componentCount;
        }
    }
#pragma GCC diagnostic pop

    void insert(EntityId id, T value) override { set(id, std::move(value)); }

    // The number of entries: the highest id ever stored plus one.
    std::size_t length() const { return m_components.size(); }

private:
    void grow(EntityId id)
    {
        if (id >= m_components.size()) {
            // Marks first: every entry the table has is covered, even if the resize throws.
            m_marks.cover(id + 1);
            m_components.resize(static_cast<std::size_t>(id) + 1);
        }
    }

    // Ascending ids, the length read afresh at every step: the visitor may remove entries
    // (they are not reached) or add them (one above the current id is reached), and
    // indexing afresh keeps the walk valid if the storage moves. A table that holds less
    // than an eighth of its length (as an unload leaves it) passes over empty stretches
    // through the presence marks, so its walk costs what it holds; a fuller one walks
    // as a plain loop, which a branch per stretch would only slow down.
    template<class Table, class Visit>
    static void walkTable(Table& table, Visit& visitor)
    {
        auto& components = table.m_components;
        if (table.m_componentCount < components.size() / 8) {
            // The marks are asked at the start of a stretch that follows one wholly
            // empty: components scattered everywhere are stepped over as in the plain
            // loop, long empty runs searched.
            std::size_t nextToVisit = 0;
            for (std::size_t index = 0; index < components.size(); ++index) {
                if (components[index]) {
                    if (visitor(static_cast<EntityId>(index), *components[index])) {
                        return;
                    }
                    nextToVisit = index + 1;
                } else if (index % PresenceMarks::StretchIds == 0 && index - nextToVisit >= PresenceMarks::StretchIds) {
                    // The next component lies above `index`, or there is none.
                    index = table.presentFrom(index) - 1;
                }
            }
            return;
        }
        for (std::size_t index = 0; index < components.size(); ++index) {
            if (components[index] && visitor(static_cast<EntityId>(index), *components[index])) {
                return;
            }
        }
    }

    // The lowest id at or above `index` holding a component, or the length if none does.
    // Out of line: the search is long, and every walk of every component type holds it.
    [[gnu::noinline]] std::size_t presentFrom(std::size_t index) const
    {
        const EntityId present = m_marks.next(index, m_components.size(), [this](EntityId id) {
            return m_components[static_cast<std::size_t>(id)].has_value();
        });
        return present == PresenceMarks::None ? m_components.size() : static_cast<std::size_t>(present);
    }

    std::vector<std::optional<T>> m_components;
    // Every id holding a component is marked.
    PresenceMarks m_marks;
};

// A new stamp on every call, from one counter for the whole program: no two calls, in
// any thread, get the same one.
inline std::uint64_t nextStructureStamp()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Sparse: a hash map from id to value. A value never moves while it exists.
template<class T>
class ComponentSparseTable final : public ComponentContainer<T> {
public:
    using Visitor = typename ComponentContainer<T>::Visitor;
    using ConstVisitor = typename ComponentContainer<T>::ConstVisitor;
    using ComponentContainer<T>::forEach;

    ComponentSparseTable() { this->m_componentCount = 0; }

    void remove(EntityId id) override
    {
        if (m_components.empty()) {
            return;
        }
        // The extracted node dies after the map is consistent again.
        [[maybe_unused]] auto removed = m_components.extract(id);
        recount(!removed.empty());
    }

    void emplaceDefault(EntityId id) override
    {
        if constexpr (std::is_default_constructible_v<T>) {
            recount(m_components.try_emplace(id).second);
        }
    }

    void clear() override
    {
        [[maybe_unused]] std::unordered_map<EntityId, T> removed = std::move(m_components);
        m_components.clear();
        recount(!removed.empty());
    }

    void forEach(Visitor visitor) override
    {
        // Walk a snapshot of the ids: the visitor may add or remove components,
        // which would invalidate a walk over the map itself.
        for (EntityId id : snapshotIds()) {
            auto found = m_components.find(id);
            if (found != m_components.end() && visitor(id, found->second)) {
                return;
            }
        }
    }

    void forEach(ConstVisitor visitor) const override
    {
        for (EntityId id : snapshotIds()) {
            auto found = m_components.find(id);
            if (found != m_components.end() && visitor(id, found->second)) {
                return;
            }
        }
    }

    std::optional<T*> get(EntityId id) override
    {
        auto found = m_components.find(id);
        if (found == m_components.end()) {
            return std::nullopt;
        }
        return &found->second;
    }

    std::optional<const T*> get(EntityId id) const override
    {
        auto found = m_components.find(id);
        if (found == m_components.end()) {
            return std::nullopt;
        }
        return &found->second;
    }

    bool has(EntityId id) const override { return m_components.count(id) != 0; }

    T& getRef(EntityId id) override
    {
        auto found = m_components.find(id);
        if (found == m_components.end()) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return found->second;
    }

    const T& getRef(EntityId id) const override
    {
        auto found = m_components.find(id);
        if (found == m_components.end()) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return found->second;
    }

    void set(EntityId id, T&& value) override { recount(m_components.insert_or_assign(id, std::move(value)).second); }

    void set(EntityId id, const T& value) override { recount(m_components.insert_or_assign(id, value).second); }

    // Like the map's own insert: an id that has a component keeps it.
    void insert(EntityId id, T value) override { recount(m_components.try_emplace(id, std::move(value)).second); }

    std::size_t size() const { return m_components.size(); }
    // The map itself, read-only, for a reader that walks its buckets.
    const std::unordered_map<EntityId, T>& map() const { return m_components; }
    // Changes whenever a component is added or removed, and only then: a value replaced
    // in place keeps its node and its address. Stamps are never reused, not even by
    // another table, so a reader that keeps the addresses of the components knows by
    // the stamp alone whether they are still the table's.
    std::uint64_t structureStamp() const { return m_structureStamp; }

    // get without the virtual call and the optional: the id's component or null.
    T* find(EntityId id)
    {
        auto found = m_components.find(id);
        return found == m_components.end() ? nullptr : &found->second;
    }

private:
    void recount(bool structureChanged)
    {
        this->m_componentCount = m_components.size();
        if (structureChanged) {
            m_structureStamp = nextStructureStamp();
        }
    }

    std::vector<EntityId> snapshotIds() const
    {
        std::vector<EntityId> ids;
        ids.reserve(m_components.size());
        for (const auto& entry : m_components) {
            ids.push_back(entry.first);
        }
        return ids;
    }

    std::unordered_map<EntityId, T> m_components;
    std::uint64_t m_structureStamp = nextStructureStamp();
};

// Slot table: slots kept in order. A freed slot keeps its last id until another id
// takes it; `set` goes back to the id's own slot or appends, `insert` takes the id's own
// slot, else the first free one, else appends. No id is ever on two slots. An index of
// each id's slot and a sorted set of the free ones answer both questions without a walk
// over the slots, so a scene of many focusable buttons costs each of them the same.
template<class T>
class ComponentSlotTable final : public ComponentContainer<T> {
public:
    using Visitor = typename ComponentContainer<T>::Visitor;
    using ConstVisitor = typename ComponentContainer<T>::ConstVisitor;
    using ComponentContainer<T>::forEach;

    struct Slot {
        EntityId m_id;
        std::optional<T> m_value;
    };

    ComponentSlotTable() { this->m_componentCount = 0; }

    void remove(EntityId id) override
    {
        std::optional<std::size_t> index = findPresent(id);
        if (!index) {
            return;
        }
        // Destroyed last: its destructor may come back to this table.
        [[maybe_unused]] std::optional<T> removed = std::move(m_slots[*index].m_value);
        m_slots[*index].m_value.reset();
        m_free.insert(*index);
        --this->m_componentCount;
    }

    void emplaceDefault(EntityId id) override
    {
        if constexpr (std::is_default_constructible_v<T>) {
            if (has(id)) {
                return;
            }
            const std::size_t index = slotForInsert(id);
            m_slots[index].m_value.emplace();
            filled(index);
        }
    }

    void clear() override
    {
        [[maybe_unused]] std::vector<Slot> removed = std::move(m_slots);
        m_slots.clear();
        m_slotOf.clear();
        m_free.clear();
        this->m_componentCount = 0;
    }

    void forEach(Visitor visitor) override
    {
        for (std::size_t index = 0; index < m_slots.size(); ++index) {
            Slot& slot = m_slots[index];
            if (slot.m_value && visitor(slot.m_id, *slot.m_value)) {
                return;
            }
        }
    }

    void forEach(ConstVisitor visitor) const override
    {
        for (std::size_t index = 0; index < m_slots.size(); ++index) {
            const Slot& slot = m_slots[index];
            if (slot.m_value && visitor(slot.m_id, *slot.m_value)) {
                return;
            }
        }
    }

    std::optional<T*> get(EntityId id) override
    {
        std::optional<std::size_t> index = findPresent(id);
        if (!index) {
            return std::nullopt;
        }
        return &*m_slots[*index].m_value;
    }

    std::optional<const T*> get(EntityId id) const override
    {
        std::optional<std::size_t> index = findPresent(id);
        if (!index) {
            return std::nullopt;
        }
        return &*m_slots[*index].m_value;
    }

    bool has(EntityId id) const override { return findPresent(id).has_value(); }

    T& getRef(EntityId id) override
    {
        std::optional<std::size_t> index = findPresent(id);
        if (!index) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return *m_slots[*index].m_value;
    }

    const T& getRef(EntityId id) const override
    {
        std::optional<std::size_t> index = findPresent(id);
        if (!index) {
            ComponentContainer<T>::throwMissingComponent();
        }
        return *m_slots[*index].m_value;
    }

    void set(EntityId id, T&& value) override
    {
        if (std::optional<std::size_t> own = findCarrying(id)) {
            m_slots[*own].m_value = std::move(value);
            filled(*own);
            return;
        }
        // Appending may move the storage, and the value may live in it.
        T taken(std::move(value));
        const std::size_t index = append(id);
        m_slots[index].m_value = std::move(taken);
        filled(index);
    }

    void set(EntityId id, const T& value) override { set(id, T(value)); }

    void insert(EntityId id, T value) override
    {
        const std::size_t index = slotForInsert(id);
        m_slots[index].m_value = std::move(value);
        filled(index);
    }

    // The slots in order, free ones included.
    const std::vector<Slot>& slots() const { return m_slots; }

private:
    std::optional<std::size_t> findPresent(EntityId id) const
    {
        std::optional<std::size_t> index = findCarrying(id);
        if (!index || !m_slots[*index].m_value) {
            return std::nullopt;
        }
        return index;
    }

    std::optional<std::size_t> findCarrying(EntityId id) const
    {
        const auto found = m_slotOf.find(id);
        if (found == m_slotOf.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // A free slot of that id, last in order.
    std::size_t append(EntityId id)
    {
        m_slots.push_back(Slot{id, std::nullopt});
        const std::size_t index = m_slots.size() - 1;
        m_slotOf[id] = index;
        m_free.insert(index);
        return index;
    }

    std::size_t slotForInsert(EntityId id)
    {
        if (std::optional<std::size_t> own = findCarrying(id)) {
            return *own;
        }
        if (m_free.empty()) {
            return append(id);
        }
        const std::size_t index = *m_free.begin();
        m_slotOf.erase(m_slots[index].m_id);
        m_slots[index].m_id = id;
        m_slotOf[id] = index;
        return index;
    }

    // The slot holds a value now; it counts when it was free. Called once the value is in,
    // so a value that failed to go in leaves the slot free.
    void filled(std::size_t index)
    {
        if (m_free.erase(index) != 0) {
            ++this->m_componentCount;
        }
    }

    std::vector<Slot> m_slots;
    std::unordered_map<EntityId, std::size_t> m_slotOf;
    std::set<std::size_t> m_free;
};

template<class T>
template<class Visit>
void ComponentContainer<T>::each(Visit&& visitor)
{
    if (auto* dense = dynamic_cast<ComponentTable<T>*>(this)) {
        dense->walk(visitor);
        return;
    }
    forEach(Visitor(std::ref(visitor)));
}

template<class T>
template<class Visit>
void ComponentContainer<T>::each(Visit&& visitor) const
{
    if (const auto* dense = dynamic_cast<const ComponentTable<T>*>(this)) {
        dense->walk(visitor);
        return;
    }
    forEach(ConstVisitor(std::ref(visitor)));
}

// Many reads of one container in a hot loop: bound once, a dense table is read inline
// (no virtual call, no optional); the other kinds go through one out-of-line read.
// That read is declared free of side effects (every container's read is), so a loop of
// reads keeps the dense table's bounds in registers whatever kind it was bound to.
// Holds a plain pointer: the caller keeps the container alive while it reads.
template<class T>
class ComponentLookup {
public:
    ComponentLookup() = default;
    explicit ComponentLookup(ComponentContainer<T>* container)
        : m_container(container),
          m_dense(dynamic_cast<ComponentTable<T>*>(container)),
          m_sparse(dynamic_cast<ComponentSparseTable<T>*>(container))
    {
    }

    // The id's component, or null (also when bound to no container).
    T* find(EntityId id) const
    {
        if (m_dense != nullptr) {
            return m_dense->find(id);
        }
        return findInOtherKinds(m_container, m_sparse, id);
    }

private:
    [[gnu::pure, gnu::noinline]] static T* findInOtherKinds(ComponentContainer<T>* container,
                                                            ComponentSparseTable<T>* sparse, EntityId id)
    {
        if (sparse != nullptr) {
            return sparse->find(id);
        }
        if (container == nullptr) {
            return nullptr;
        }
        std::optional<T*> component = container->get(id);
        return component ? *component : nullptr;
    }

    ComponentContainer<T>* m_container = nullptr;
    ComponentTable<T>* m_dense = nullptr;
    ComponentSparseTable<T>* m_sparse = nullptr;
};

} // namespace Core
