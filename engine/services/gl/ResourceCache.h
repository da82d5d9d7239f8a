// Reference-counted sharing of resources (textures, shaders, programs, materials, fonts,
// pixel buffers): one process-wide cache per resource kind maps a key to an id and the
// id to {key, count, resource}. A resource is built the first time its key is acquired
// and destroyed when the last `ResourceHandle` to it goes. Ids start at 1 per kind and
// are never reused, so a key released and acquired again gets a new id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "engine/services/gl/Fnv1a.h"

using ResourceId = unsigned long long;

template <typename T, typename Key>
class ResourceCache {
public:
    // Makes the resource of a key on a cache miss. The default constructs T from the key;
    // tests swap it to count builds without a GL context.
    using Builder = std::function<std::unique_ptr<T>(const Key&)>;

    struct Entry {
        Key key;
        long long count = 0;
        std::unique_ptr<T> resource;
    };

    // The one cache of this kind. It is never destroyed: handles held by other static
    // objects may still release into it while the program exits.
    static ResourceCache& instance() {
        static ResourceCache* cache = new ResourceCache();
        return *cache;
    }

    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Takes one reference to the entry of the key, building the resource on a miss.
    // A build that throws leaves no entry behind, so a later acquire tries again.
    ResourceId acquire(const Key& key) {
        const auto found = m_ids.find(key);
        if (found != m_ids.end()) {
            ++m_entries.at(found->second).count;
            return found->second;
        }
        const ResourceId id = ++m_lastId;
        std::unique_ptr<T> resource = m_builder(key);
        Entry entry{key, 1, std::move(resource)};
        m_entries.emplace(id, std::move(entry));
        m_ids.emplace(key, id);
        return id;
    }

    // Records a resource made elsewhere under a key that must be new (the pixel buffers
    // registered by the font loader, keyed by a running number).
    ResourceId insert(const Key& key, std::unique_ptr<T> resource) {
        if (m_ids.count(key) != 0) throw std::runtime_error("Resource key inserted twice");
        const ResourceId id = ++m_lastId;
        m_entries.emplace(id, Entry{key, 1, std::move(resource)});
        m_ids.emplace(key, id);
        return id;
    }

    void addReference(ResourceId id) {
        if (id == 0) return;
        ++entry(id).count;
    }

    // Drops one reference; the last one erases the entry and destroys the resource. The
    // entry is unlinked before the resource goes, because destroying it may release
    // handles of other kinds (a material its texture and program).
    void release(ResourceId id) {
        if (id == 0) return;
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) return;
        if (--found->second.count > 0) return;
        std::unique_ptr<T> resource = std::move(found->second.resource);
        m_ids.erase(found->second.key);
        m_entries.erase(found);
        resource.reset();
    }

    T& get(ResourceId id) { return *entry(id).resource; }
    const Key& getKey(ResourceId id) { return entry(id).key; }

    bool contains(ResourceId id) const { return m_entries.count(id) != 0; }
    long long count(ResourceId id) const {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? 0 : found->second.count;
    }
    // The id a key is cached under, or 0.
    ResourceId find(const Key& key) const {
        const auto found = m_ids.find(key);
        return found == m_ids.end() ? 0 : found->second;
    }
    std::size_t size() const { return m_entries.size(); }
    ResourceId lastId() const { return m_lastId; }

    template <typename Visitor>
    void forEach(Visitor&& visit) {
        for (auto& [id, cached] : m_entries) visit(id, cached);
    }

    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    void resetBuilder() { m_builder = defaultBuilder(); }

private:
    struct IdHash {
        std::size_t operator()(ResourceId id) const { return static_cast<std::size_t>(GL::fnv1aOf(id)); }
    };

    ResourceCache() : m_builder(defaultBuilder()) {}

    static Builder defaultBuilder() {
        if constexpr (std::is_constructible_v<T, const Key&>) {
            return [](const Key& key) { return std::make_unique<T>(key); };
        } else {
            return [](const Key&) -> std::unique_ptr<T> {
                throw std::runtime_error("No builder for this resource kind");
            };
        }
    }

    Entry& entry(ResourceId id) {
        const auto found = m_entries.find(id);
        if (found == m_entries.end()) {
            throw std::runtime_error("Resource handle " + std::to_string(id) + " names no cached resource");
        }
        return found->second;
    }

    std::unordered_map<Key, ResourceId> m_ids;
    std::unordered_map<ResourceId, Entry, IdHash> m_entries;
    ResourceId m_lastId = 0;
    Builder m_builder;
};

// One counted reference to a cached resource. Every live handle object is one reference:
// copies raise the count, destruction lowers it. There is deliberately no move that
// transfers a reference: moving copies. A default handle (id 0) refers to nothing.
template <typename T, typename Key>
class ResourceHandle {
public:
    using Cache = ResourceCache<T, Key>;

    ResourceHandle() = default;
    ResourceHandle(const ResourceHandle& other) : m_id(other.m_id) { Cache::instance().addReference(m_id); }
    ResourceHandle& operator=(const ResourceHandle& other) {
        if (other.m_id == m_id) return *this;
        Cache::instance().addReference(other.m_id);
        const ResourceId old = m_id;
        m_id = other.m_id;
        Cache::instance().release(old);
        return *this;
    }
    ~ResourceHandle() { release(); }

    static ResourceHandle acquire(const Key& key) {
        ResourceHandle handle;
        handle.m_id = Cache::instance().acquire(key);
        return handle;
    }

    // A handle owning the one reference of a freshly inserted resource.
    static ResourceHandle insert(const Key& key, std::unique_ptr<T> resource) {
        ResourceHandle handle;
        handle.m_id = Cache::instance().insert(key, std::move(resource));
        return handle;
    }

    // Gives up this handle's reference; the handle is empty afterwards.
    void release() {
        const ResourceId old = m_id;
        m_id = 0;
        Cache::instance().release(old);
    }

    T& get() const { return Cache::instance().get(m_id); }
    const Key& getKey() const { return Cache::instance().getKey(m_id); }
    ResourceId id() const { return m_id; }
    bool empty() const { return m_id == 0; }

    bool operator==(const ResourceHandle& other) const { return m_id == other.m_id; }
    bool operator!=(const ResourceHandle& other) const { return m_id != other.m_id; }

private:
    ResourceId m_id = 0;
};
