#include "engine/core/EntityManager.h"

#include <atomic>
#include <utility>

namespace Core {

EntityHandle::~EntityHandle()
{
    if (m_owning && m_id && m_manager) {
        m_manager->destroyEntity(*m_id);
    }
}

EntityManager::~EntityManager()
{
    clear();
}

void EntityManager::releaseHandles(EntityId id)
{
    m_hadHandle[id] = false;
    // Looked up only now: the destroy sweep may have edited the registry.
    auto [first, last] = m_handles.equal_range(id);
    for (auto entry = first; entry != last; ++entry) {
        if (std::shared_ptr<EntityHandle> handle = entry->second.lock()) {
            handle->m_id.reset();
        }
    }
    m_handles.erase(id);
}

std::shared_ptr<EntityHandle> EntityManager::makeHandle(EntityId id)
{
    if (!isAlive(id)) {
        return std::make_shared<EntityHandle>(std::nullopt, this);
    }
    auto handle = std::make_shared<EntityHandle>(id, this);

    // Long-lived entities get handles made and dropped all the time; prune the
    // entries of handles that are gone so the registry stays the size of the live set.
    auto [first, last] = m_handles.equal_range(id);
    for (auto entry = first; entry != last;) {
        entry = entry->second.expired() ? m_handles.erase(entry) : std::next(entry);
    }
    m_handles.emplace(id, handle);
    if (id >= m_hadHandle.size()) {
        m_hadHandle.resize(static_cast<std::size_t>(id) + 1, false);
    }
    m_hadHandle[id] = true;
    return handle;
}

void EntityManager::clear()
{
    m_handles.clear();
    m_hadHandle.clear();

    // Detach first: component destructors that destroy entities must find no
    // container to sweep. Then empty the detached containers, so no component
    // (and no owning handle inside one) outlives into a manager that may be gone
    // by the time a system releases its container.
    TableMap detached = std::move(m_tables);
    m_tables.clear();
    m_tableOrder.clear();
    m_tablesBySlot.clear();
    m_denseBySlot.clear();
    for (auto& entry : detached) {
        entry.second->clear();
    }
}

std::shared_ptr<StaticComponentContainer> EntityManager::findTable(TypeHash hash) const
{
    auto found = m_tables.find(hash);
    return found == m_tables.end() ? nullptr : found->second;
}

std::shared_ptr<StaticComponentContainer> EntityManager::getTable(TypeHash hash) const
{
    std::shared_ptr<StaticComponentContainer> table = findTable(hash);
    if (!table) {
        throwMissingTable();
    }
    return table;
}

void EntityManager::throwMissingTable()
{
    throw std::runtime_error("Table could not be found! Use an auto table type");
}

void EntityManager::registerTable(TypeHash hash, std::size_t slot, std::shared_ptr<StaticComponentContainer> table,
                                  StaticComponentContainer* dense)
{
    m_tableOrder.push_back(table.get());
    if (slot >= m_tablesBySlot.size()) {
        m_tablesBySlot.resize(slot + 1);
        m_denseBySlot.resize(slot + 1, nullptr);
    }
    m_tablesBySlot[slot] = table;
    m_denseBySlot[slot] = dense;
    m_tables.emplace(hash, std::move(table));
}

std::size_t Detail::assignTableSlot(std::atomic<std::size_t>& slot)
{
    static std::atomic<std::size_t> next{0};
    std::size_t expected = UnassignedTableSlot;
    const std::size_t fresh = next++;
    // A lost race leaves `fresh` unused: slot numbers only index, so a gap is harmless.
    return slot.compare_exchange_strong(expected, fresh) ? fresh : expected;
}

// AliveIterator

EntityManager::AliveIterator::AliveIterator(const EntityManager& manager) : m_manager(&manager)
{
    settle();
}

EntityManager::AliveIterator::AliveIterator(const std::shared_ptr<EntityManager>& manager)
    : AliveIterator(*manager)
{
}

EntityManager::AliveIterator::AliveIterator(const EntityManager* manager) : AliveIterator(*manager)
{
}

EntityManager::AliveIterator EntityManager::AliveIterator::begin() const
{
    return AliveIterator(*m_manager);
}

EntityManager::AliveIterator EntityManager::AliveIterator::end() const
{
    AliveIterator finished = *this;
    finished.m_finished = true;
    return finished;
}

EntityManager::AliveIterator& EntityManager::AliveIterator::operator++()
{
    if (!m_finished) {
        ++m_current;
        settle();
    }
    return *this;
}

EntityManager::AliveIterator EntityManager::AliveIterator::operator++(int)
{
    AliveIterator before = *this;
    ++*this;
    return before;
}

bool EntityManager::AliveIterator::operator==(const AliveIterator& other) const
{
    if (m_finished || other.m_finished) {
        return m_finished == other.m_finished;
    }
    return m_current == other.m_current;
}

void EntityManager::AliveIterator::settle()
{
    // The manager is read afresh at every step: the loop body may create or destroy.
    // Dead ids are stepped over one by one, but at the start of a stretch of marks after
    // a whole stretch of dead ids the marks say where the next alive id is: a store whose
    // large scene was unloaded costs what is alive, one with short gaps a plain loop.
    const EntityManager& manager = *m_manager;
    const EntityId gapStart = m_current;
    while (m_current < manager.m_nextId) {
        if (manager.m_alive[m_current] == Liveness::Alive) {
            m_finished = false;
            return;
        }
        if (m_current % PresenceMarks::StretchIds == 0 && m_current - gapStart >= PresenceMarks::StretchIds) {
            const EntityId alive = manager.m_aliveMarks.next(
                m_current, manager.m_nextId, [&manager](EntityId id) { return manager.m_alive[id] == Liveness::Alive; });
            if (alive != PresenceMarks::None) {
                m_current = alive;
                m_finished = false;
                return;
            }
            m_current = manager.m_nextId;
            break;
        }
        ++m_current;
    }
    m_finished = true;
}

} // namespace Core
