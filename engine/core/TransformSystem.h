// World transforms through parent links. Each query walks the chain of parents
// afresh from the components as they stand (nothing is cached): a child's local
// position is turned by its parent's world rotation, scaled by its parent's world
// scale and moved by its parent's world position; rotations add, scales multiply.
// A DeriveComponent limits what a child takes from its parent.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>

#include <glm/vec2.hpp>

#include "engine/core/SubTexture.h"
#include "engine/core/System.h"
#include "engine/core/Transform.h"

class TransformSystem : public Core::System<ParentComponent, DeriveComponent, SubTexture, Transform> {
public:
    // A chain longer than this is taken for a cycle of parent links: the walk stops
    // there, as if that entity had no parent, and the query logs one Error line.
    static constexpr std::size_t maxParentLinks = 1024;

    explicit TransformSystem(std::shared_ptr<Core::EntityManager> manager);

    // Does nothing: the system is queried by others, not run.
    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Transform System"; }

    // Any id may be asked for; an entity without a Transform counts as rotation 0,
    // scale (1, 1) and position (0, 0). Throws the entity manager's lookup error
    // when the Transform or DeriveComponent container is missing.
    float getWorldRotation(Core::EntityId id) const;
    glm::vec2 getWorldScale(Core::EntityId id) const;
    glm::vec2 getWorldPosition(Core::EntityId id) const;

    // The three world values from one walk of the parent chain, each equal to what
    // its own query above returns.
    struct WorldTransform {
        float rotation;
        glm::vec2 scale;
        glm::vec2 position;
    };
    WorldTransform getWorldTransform(Core::EntityId id) const;

    struct Lookups {
        Core::ComponentLookup<Transform> transforms;
        Core::ComponentLookup<ParentComponent> parents;
        Core::ComponentLookup<DeriveComponent> derives;
    };

    // Many queries in a row (a frame's sprites): the containers are looked up once,
    // when the reader is made, and kept alive by it. Components may change between
    // queries; a container registered after the reader was made is not seen by it.
    class Reader {
    public:
        explicit Reader(const TransformSystem& system);
        // Inline for an entity without a parent (most sprites): its world values are
        // its own, so only a parent link is worth the walk.
        WorldTransform world(Core::EntityId id) const
        {
            if (m_lookups.parents.find(id) == nullptr) {
                return local(id);
            }
            return compose(id, allParts);
        }
        // The entity's own values, as if it had no parent.
        WorldTransform local(Core::EntityId id) const
        {
            if (const Transform* transform = m_lookups.transforms.find(id)) {
                return WorldTransform{transform->m_rotation, transform->m_scale, transform->m_pos};
            }
            return WorldTransform{0.0f, glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 0.0f)};
        }
        const Lookups& lookups() const { return m_lookups; }
        const Core::ComponentContainer<ParentComponent>& parents() const { return *m_parents; }

    private:
        friend class TransformSystem;
        static constexpr unsigned allParts = 7;
        // parts: a mask of the values wanted; the others are left as they come.
        WorldTransform compose(Core::EntityId id, unsigned parts) const;

        const TransformSystem* m_system;
        std::shared_ptr<Core::ComponentContainer<Transform>> m_transforms;
        std::shared_ptr<Core::ComponentContainer<ParentComponent>> m_parents;
        std::shared_ptr<Core::ComponentContainer<DeriveComponent>> m_derives;
        Lookups m_lookups;
    };
    Reader reader() const;

private:
    void reportOverlongChain(Core::EntityId id) const;

    // Entities whose overlong chain was already logged, so a cycle queried every
    // frame does not flood the log.
    mutable std::unordered_set<Core::EntityId> m_reportedChains;
};
